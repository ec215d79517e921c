/*
 * Cleans raw reference names and keeps two hash tables over text. FoldedIndex::find folds a name,
 * remembers the key and its hash in the object and probes the table; after a miss, insert_last
 * stores a position under that remembered key, so no other find may come between the two. Both
 * tables have power-of-two sizes, probe linearly and stay at most half full, which guarantees the
 * empty slot that ends a failed probe.
 */
#include "zmd/name_rules.h"

#include <algorithm>
#include <cstring>

#include "util/text.h"
#include "zmd/scan.h"

namespace zephol::zmdscan {

// Works backwards from the end, so only a final type counts. "Launch plan #goal" gives z = 17, r =
// 13 and cut = 12; the space before the "#" moves w to 11, so "Launch plan" is what precedes the
// returned cut.
std::optional<InlineType> find_inline_type(std::string_view s) {
  if (s.find('#') == std::string_view::npos) return std::nullopt;
  size_t z = s.size();  // end of the type word: strip trailing space
  while (z > 0) {
    size_t k = prev_start(s, z), len;
    if (!is_space_at(s, k, &len)) break;
    z = k;
  }
  size_t r = z;  // start of the run of word characters and hyphens before z
  while (r > 0) {
    size_t k = prev_start(s, r), len;
    if (s[k] != '-' && !is_word_at(s, k, &len)) break;
    r = k;
  }
  if (r == z || r == 0 || s[r - 1] != '#') return std::nullopt;
  const char first = s[r];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return std::nullopt;
  size_t cut = r - 1;  // the "#"; the space run before it must not be empty
  size_t w = cut;
  while (w > 0) {
    size_t k = prev_start(s, w), len;
    if (!is_space_at(s, k, &len)) break;
    w = k;
  }
  if (w == cut) return std::nullopt;
  return InlineType{w, s.substr(r, z - r)};
}

// The prefix is dropped before the type search, so a name that is only a type survives as a name:
// "#goal" becomes "goal" and not an empty text.
std::string_view normalize_name(std::string_view raw) {
  std::string_view t = trim_view(raw);
  size_t i = 0, len;
  while (i < t.size() && !is_word_at(t, i, &len)) i += len;
  if (i) t = trim_view(t.substr(i));
  if (auto it = find_inline_type(t)) t = trim_view(t.substr(0, it->cut));
  return t;
}

void append_lower(std::string_view s, std::string& out) {
  const size_t at = out.size();
  out.append(s);
  for (char* p = out.data() + at; p < out.data() + out.size(); ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      // One non-ASCII byte undoes the part lowered so far, and the whole text is folded again from
      // `s`.
      out.resize(at);
      out += lower_unicode(s);
      return;
    }
    if (static_cast<unsigned>(c - 'A') < 26u) *p = static_cast<char>(c + ('a' - 'A'));
  }
}

namespace {

uint64_t hash_bytes(std::string_view s) {
  // The length is part of the seed because the tail is padded with zeros; "a" and "a" plus a zero
  // byte would otherwise hash alike.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  if (i < s.size()) std::memcpy(&tail, s.data() + i, s.size() - i);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return h;
}

// True when lower-casing leaves `s` unchanged (ASCII without capitals).
bool already_folded(std::string_view s) {
  for (char c : s) {
    if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

constexpr size_t kBlock = 4096;

}  // namespace

void FoldedIndex::reserve(size_t n) {
  size_t cap = 16;
  while (cap < n * 2) cap <<= 1;
  if (cap > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(cap, Slot{});
    for (const Slot& s : old) {
      if (s.pos == npos) continue;
      size_t i = s.hash & (cap - 1);
      while (slots_[i].pos != npos) i = (i + 1) & (cap - 1);
      slots_[i] = s;
    }
  }
}

// Asking for as many entries as there are slots doubles the table, 16 to 32; an empty table gets
// 16.
void FoldedIndex::grow() { reserve(slots_.size()); }

void FoldedIndex::clear(size_t keep_slots) {
  if (slots_.size() > keep_slots) {
    std::vector<Slot>().swap(slots_);
  } else if (used_ > 0) {
    std::fill(slots_.begin(), slots_.end(), Slot{});
  }
  used_ = 0;
  if (blocks_.size() > 1) blocks_.resize(1);
  block_used_ = 0;
  // No block is smaller than kBlock, so this bound holds even if the first block was made larger
  // for a long key.
  block_size_ = blocks_.empty() ? 0 : kBlock;
}

std::string_view FoldedIndex::keep(std::string_view key) {
  if (key.empty()) return key;
  if (blocks_.empty() || block_used_ + key.size() > block_size_) {
    block_size_ = std::max(kBlock, key.size());
    // Older blocks stay where they are, so the views already stored in slots remain valid.
    blocks_.push_back(std::make_unique<char[]>(block_size_));
    block_used_ = 0;
  }
  char* at = blocks_.back().get() + block_used_;
  std::memcpy(at, key.data(), key.size());
  block_used_ += key.size();
  return std::string_view(at, key.size());
}

size_t FoldedIndex::find(std::string_view name) {
  if (already_folded(name)) {
    last_key_ = name;
  } else {
    scratch_.clear();
    append_lower(name, scratch_);
    last_key_ = scratch_;
  }
  last_hash_ = hash_bytes(last_key_);
  if (slots_.empty()) return npos;
  const size_t mask = slots_.size() - 1;
  for (size_t i = last_hash_ & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.pos == npos) return npos;
    if (s.hash == last_hash_ && s.key == last_key_) return s.pos;
  }
}

void FoldedIndex::insert_last(size_t pos) {
  if ((used_ + 1) * 2 > slots_.size()) grow();
  std::string_view key = last_key_;
  // The next find may overwrite scratch_, so a key held there needs its own copy before a slot can
  // view it.
  if (key.data() == scratch_.data()) key = keep(key);
  const size_t mask = slots_.size() - 1;
  size_t i = last_hash_ & mask;
  while (slots_[i].pos != npos) i = (i + 1) & mask;
  slots_[i] = Slot{last_hash_, key, pos};
  ++used_;
}

bool TextSet::insert(std::string_view text) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const uint64_t h = hash_bytes(text);
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  for (;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.used) break;
    if (s.hash == h && std::string_view(store_).substr(s.offset, s.size) == text) return false;
  }
  // Slots hold offsets because store_ may move as it grows, which would leave pointers dangling.
  slots_[i] =
      Slot{h, static_cast<uint32_t>(store_.size()), static_cast<uint32_t>(text.size()), true};
  store_.append(text);
  ++count_;
  return true;
}

void TextSet::grow() {
  const size_t cap = slots_.empty() ? 64 : slots_.size() * 2;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(cap, Slot{});
  for (const Slot& s : old) {
    if (!s.used) continue;
    size_t i = s.hash & (cap - 1);
    while (slots_[i].used) i = (i + 1) & (cap - 1);
    slots_[i] = s;
  }
}

}  // namespace zephol::zmdscan

/*
 * Decides whether a proposed entity name is already known, close to known ones, or new. The
 * constructor turns the graph index into a flat list of keys with a lookup table; match tries
 * exact keys first, then similar ones by ratio, then containment, and resolve and alias_exact put
 * the outcome into words for callers. Names and their romanised forms are compared as code points,
 * so a Hangul syllable counts as one character. Keys point into the index, which must outlive the
 * matcher.
 */
#include "mcp/name_match.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_set>

#include "identity/owner_identity.h"
#include "mcp/session.h"
#include "util/text.h"

namespace zephol::mcp {

namespace {

// Calls f with each code point of s; a byte that starts no complete sequence stands for
// itself.
template <typename F>
void each_code_point(const std::string& s, F&& f) {
  size_t i = 0;
  while (i < s.size()) {
    // The lead byte alone decides the length. Bytes EA B0 80 start from 0x0A, become 0x2B0 after
    // the second byte and 0xAC00 after the third.
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if (c >= 0xF0) { cp = c & 0x07; len = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; len = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; len = 2; }
    else { cp = c; len = 1; }
    // A sequence cut off by the end of the text counts byte by byte, so s is never read past its
    // end.
    if (i + len > s.size()) { cp = c; len = 1; }
    else for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    f(cp);
    i += len;
  }
}

std::u32string code_points(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  each_code_point(s, [&](char32_t cp) { out.push_back(cp); });
  return out;
}

size_t code_point_count(const std::string& s) {
  size_t n = 0;
  each_code_point(s, [&](char32_t) { ++n; });
  return n;
}

// Matched characters of a[alo,ahi) and b[blo,bhi): the longest common block (earliest in
// a, then in b), then the same on both sides of it.
size_t matched(const std::u32string& a, size_t alo, size_t ahi, const std::u32string& b, size_t blo,
               size_t bhi) {
  if (alo >= ahi || blo >= bhi) return 0;
  size_t best = 0, bi = alo, bj = blo;
  // run[j - blo + 1]: length of the common run ending at a[i], b[j].
  std::vector<size_t> prev(bhi - blo + 1, 0), cur(bhi - blo + 1, 0);
  for (size_t i = alo; i < ahi; ++i) {
    for (size_t j = blo; j < bhi; ++j) {
      // prev sits one column to the right, so prev[j - blo] is the run ending at a[i-1], b[j-1].
      // Column 0 stays 0, which spares a test at the left edge.
      size_t k = a[i] == b[j] ? prev[j - blo] + 1 : 0;
      cur[j - blo + 1] = k;
      if (k > best) {  // strictly longer: the earliest block in a, then in b, wins ties
        best = k;
        bi = i + 1 - k;
        bj = j + 1 - k;
      }
    }
    std::swap(prev, cur);
  }
  if (best == 0) return 0;
  // For "abcd" and "bcde" the block "bcd" gives 3 and both sides have an empty range, so the
  // result is 3. Each call removes a block of at least one character, so the recursion ends. Ties
  // depend on the order of a and b, so swapping them can change the result.
  return best + matched(a, alo, bi, b, blo, bj) + matched(a, bi + best, ahi, b, bj + best, bhi);
}

bool is_ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Characters two texts have in common as multisets: an upper bound of the characters any
// block matching can pair up, so a key whose bound falls short of the ratio wanted is
// dropped without matching it.
class CommonCount {
 public:
  // ASCII counts go in an array; other characters go in a short list searched in order, with one
  // entry for each.
  explicit CommonCount(const std::u32string& target) {
    for (char32_t c : target) {
      if (c < 128) {
        ++ascii_[c];
      } else {
        auto it = std::find_if(wide_.begin(), wide_.end(), [&](const auto& p) { return p.first == c; });
        if (it == wide_.end()) wide_.emplace_back(c, 1);
        else ++it->second;
      }
    }
  }
  // Works on fresh copies of the counts, so one object serves many keys. The copies are members,
  // so two threads must not share an object. Target "ab" and key "aab" give 2, as the second a
  // finds none left.
  size_t with(const std::string& key) {
    size_t common = 0;
    left_ = ascii_;
    wide_left_.resize(wide_.size());
    for (size_t i = 0; i < wide_.size(); ++i) wide_left_[i] = wide_[i].second;
    each_code_point(key, [&](char32_t c) {
      if (c < 128) {
        if (left_[c] > 0) {
          --left_[c];
          ++common;
        }
        return;
      }
      for (size_t i = 0; i < wide_.size(); ++i) {
        if (wide_[i].first != c) continue;
        if (wide_left_[i] > 0) {
          --wide_left_[i];
          ++common;
        }
        break;
      }
    });
    return common;
  }

 private:
  std::array<uint32_t, 128> ascii_{}, left_{};
  std::vector<std::pair<char32_t, uint32_t>> wide_;
  std::vector<uint32_t> wide_left_;
};

double ratio_of(const std::u32string& a, const std::u32string& b) {
  size_t total = a.size() + b.size();
  // Two empty texts count as equal, which also avoids dividing by zero.
  if (total == 0) return 1.0;
  return 2.0 * static_cast<double>(matched(a, 0, a.size(), b, 0, b.size())) /
         static_cast<double>(total);
}

}  // namespace

double similarity_ratio(const std::string& a8, const std::string& b8) {
  return ratio_of(code_points(a8), code_points(b8));
}

// A null entity leaves only the id and its romanisation. Duplicates may remain, for instance when
// the normalised name equals the id; the NameMatcher constructor marks them.
std::vector<std::string> entity_keys(const std::string& id, const ZMDEntity* e) {
  std::vector<std::string> base = {id};
  if (e) {
    base.push_back(norm(e->name));
    for (const auto& alias : e->aliases) base.push_back(norm(alias));
  }
  std::vector<std::string> keys;
  for (const auto& k : base) {
    if (!k.empty()) keys.push_back(k);
    if (is_ascii(k)) continue;  // romanisation changes Hangul syllables only
    std::string r = romanize(k);
    if (r != k && !r.empty()) keys.push_back(r);
  }
  return keys;
}

NameMatcher::NameMatcher(const GraphIndex& ix) : ix_(ix) {
  keys_.reserve(ix.entity_ids().size() * 2);
  for (const auto& id : ix.entity_ids()) {
    // entity_keys drops empty keys, so an empty id has to be remembered separately for match.
    if (id.empty()) empty_id_ = true;
    for (auto& k : entity_keys(id, ix.get(id))) {
      // Both values are taken before k is moved into the Key.
      const bool is_id = k == id;
      const size_t length = code_point_count(k);
      keys_.push_back(Key{std::move(k), &id, length, is_id, false});
    }
  }
  // keys_ no longer grows: its texts can be viewed.
  key_pos_.reserve(keys_.size());
  // The table views the strings inside keys_, so growing the vector after this would leave the
  // views dangling.
  for (size_t i = 0; i < keys_.size(); ++i) {
    auto [it, inserted] = key_pos_.emplace(keys_[i].text, i);
    if (inserted) continue;
    keys_[i].repeated = true;
    // A later entity's id may equal an earlier entity's alias. The first position keeps its owner
    // but is marked as an id, so match still reports the name as exact.
    if (keys_[i].is_id) keys_[it->second].is_id = true;
  }
}

const std::string* NameMatcher::lookup(const std::string& key) const {
  auto it = key_pos_.find(key);
  return it == key_pos_.end() ? nullptr : keys_[it->second].id;
}

std::string NameMatcher::display(const std::string& id) const {
  const ZMDEntity* e = ix_.get(id);
  return e && !e->name.empty() ? e->name : id;
}

NameMatch NameMatcher::match(const std::string& name) const {
  NameMatch result;
  std::string target = norm(name);
  std::string target_rom = romanize(target);
  const auto exact = key_pos_.find(target);
  if (target.empty() ? empty_id_ : exact != key_pos_.end() && keys_[exact->second].is_id) {
    result.exact = true;
    return result;
  }
  // Filled in order of preference: equal keys, then similar ones, then containment. Only the first
  // five ids are shown, and an id added twice keeps its first place.
  std::vector<std::string> close;
  auto add = [&](const std::string& id) {
    if (std::find(close.begin(), close.end(), id) == close.end()) close.push_back(id);
  };
  if (auto id = lookup(target)) add(*id);
  if (auto id = lookup(target_rom)) add(*id);
  auto similar = [&](const std::string& t) {
    std::vector<std::pair<double, std::string>> scored;
    const std::u32string tp = code_points(t);
    CommonCount common(tp);
    for (const Key& key : keys_) {
      if (key.repeated) continue;
      const double total = static_cast<double>(tp.size() + key.length);
      if (total > 0) {
        // The ratio is at most what the shorter text or the shared characters allow.
        if (2.0 * static_cast<double>(std::min(tp.size(), key.length)) / total < 0.6) continue;
        if (2.0 * static_cast<double>(common.with(key.text)) / total < 0.6) continue;
      }
      double r = ratio_of(tp, code_points(key.text));
      if (r >= 0.6) scored.emplace_back(r, key.text);
    }
    std::sort(scored.begin(), scored.end(), [](const auto& x, const auto& y) {
      return x.first != y.first ? x.first > y.first : x.second > y.second;
    });
    // Limits keys, not entities: several keys of one entity can leave fewer than five ids.
    if (scored.size() > 5) scored.resize(5);
    // lookup cannot return null here, because each k is the text of a key in the table.
    for (const auto& [r, k] : scored) add(*lookup(k));
  };
  similar(target);
  if (target_rom != target) similar(target_rom);
  for (const Key& key : keys_) {
    if (key.repeated) continue;
    const std::string& k = key.text;
    const std::string& id = *key.id;
    // Containment counts in both directions. The empty tests matter because an empty text is found
    // in every string and would relate all keys.
    bool related = (!target.empty() && (k.find(target) != std::string::npos || target.find(k) != std::string::npos)) ||
                   (!target_rom.empty() && (k.find(target_rom) != std::string::npos || target_rom.find(k) != std::string::npos));
    if (related) add(id);
  }
  for (size_t i = 0; i < close.size() && i < 5; ++i) result.candidates.push_back(display(close[i]));
  return result;
}

std::optional<std::string> NameMatcher::alias_exact(const std::string& name) const {
  std::string target = norm(name);
  for (const std::string& key : {target, romanize(target)}) {
    // An id equal to the target is skipped: the name then is that entity's own id, not an alias.
    if (const std::string* id = lookup(key); id && *id != target) return display(*id);
  }
  return std::nullopt;
}

Resolution NameMatcher::resolve(const std::string& name) const {
  NameMatch m = match(name);
  if (m.exact) {
    // The entity's own spelling is preferred; without one the name is returned as given. In all
    // three outcomes names has at least one element, which resolution_line needs for front().
    const ZMDEntity* e = ix_.get(norm(name));
    return {"exact", {e && !e->name.empty() ? e->name : name}};
  }
  if (!m.candidates.empty()) return {"similar", m.candidates};
  return {"new", {trim(name)}};
}

std::string resolution_line(const Resolution& r) {
  if (r.match == "exact") return "[exact]   " + r.names.front();
  if (r.match == "similar") return "[similar] " + join(r.names, ", ");
  return "[new]     " + r.names.front();
}

}  // namespace zephol::mcp

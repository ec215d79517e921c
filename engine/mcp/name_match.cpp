#include "mcp/name_match.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "identity/owner_identity.h"
#include "mcp/session.h"
#include "util/text.h"

namespace zephol::mcp {

namespace {

std::u32string code_points(const std::string& s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if (c >= 0xF0) { cp = c & 0x07; len = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; len = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; len = 2; }
    else { cp = c; len = 1; }
    if (i + len > s.size()) { cp = c; len = 1; }
    else for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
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
  return best + matched(a, alo, bi, b, blo, bj) + matched(a, bi + best, ahi, b, bj + best, bhi);
}

}  // namespace

double similarity_ratio(const std::string& a8, const std::string& b8) {
  std::u32string a = code_points(a8), b = code_points(b8);
  size_t total = a.size() + b.size();
  if (total == 0) return 1.0;
  return 2.0 * static_cast<double>(matched(a, 0, a.size(), b, 0, b.size())) /
         static_cast<double>(total);
}

std::vector<std::string> entity_keys(const std::string& id, const ZMDEntity* e) {
  std::vector<std::string> base = {id};
  if (e) {
    base.push_back(norm(e->name));
    for (const auto& alias : e->aliases) base.push_back(norm(alias));
  }
  std::vector<std::string> keys;
  for (const auto& k : base) {
    if (!k.empty()) keys.push_back(k);
    std::string r = romanize(k);
    if (r != k && !r.empty()) keys.push_back(r);
  }
  return keys;
}

NameMatcher::NameMatcher(const GraphIndex& ix) : ix_(ix) {
  std::unordered_set<std::string> seen;
  for (const auto& id : ix.entity_ids()) {
    for (const auto& k : entity_keys(id, ix.get(id))) {
      if (k.empty() || seen.count(k)) continue;
      seen.insert(k);
      keys_.emplace_back(k, id);
    }
  }
}

std::string NameMatcher::display(const std::string& id) const {
  const ZMDEntity* e = ix_.get(id);
  return e && !e->name.empty() ? e->name : id;
}

NameMatch NameMatcher::match(const std::string& name) const {
  NameMatch result;
  std::string target = norm(name);
  std::string target_rom = romanize(target);
  const auto& ids = ix_.entity_ids();
  if (std::find(ids.begin(), ids.end(), target) != ids.end()) {
    result.exact = true;
    return result;
  }
  std::vector<std::string> close;
  auto add = [&](const std::string& id) {
    if (std::find(close.begin(), close.end(), id) == close.end()) close.push_back(id);
  };
  auto lookup = [&](const std::string& key) -> const std::string* {
    for (const auto& [k, id] : keys_)
      if (k == key) return &id;
    return nullptr;
  };
  if (auto id = lookup(target)) add(*id);
  if (auto id = lookup(target_rom)) add(*id);
  auto similar = [&](const std::string& t) {
    std::vector<std::pair<double, std::string>> scored;
    for (const auto& [k, id] : keys_) {
      double r = similarity_ratio(t, k);
      if (r >= 0.6) scored.emplace_back(r, k);
    }
    std::sort(scored.begin(), scored.end(), [](const auto& x, const auto& y) {
      return x.first != y.first ? x.first > y.first : x.second > y.second;
    });
    if (scored.size() > 5) scored.resize(5);
    for (const auto& [r, k] : scored) add(*lookup(k));
  };
  similar(target);
  if (target_rom != target) similar(target_rom);
  for (const auto& [k, id] : keys_) {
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
    for (const auto& [k, id] : keys_)
      if (k == key && id != target) return display(id);
  }
  return std::nullopt;
}

std::string NameMatcher::resolve_line(const std::string& name) const {
  NameMatch m = match(name);
  if (m.exact) {
    const ZMDEntity* e = ix_.get(norm(name));
    return "[exact]   " + (e && !e->name.empty() ? e->name : name);
  }
  if (!m.candidates.empty()) return "[similar] " + join(m.candidates, ", ");
  return "[new]     " + trim(name);
}

}  // namespace zephol::mcp

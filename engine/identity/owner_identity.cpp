/*
 * Finds the entities of a merged document that denote the space's owner and points their names at
 * one canonical entity. Names, aliases and the configured identity are all reduced to sets of
 * lower-case keys, and two sets belong together when keys_overlap accepts some pair of them. The
 * fold then picks the canonical entity by reference count and writes only to the alias map. The
 * caller applies those aliases to the entities and edges afterwards.
 */
#include "identity/owner_identity.h"

#include "util/text.h"
#include "zmd/scan.h"

namespace zephol {

namespace {

// The three tables follow Unicode's order of initials, medials and finals, so an entry's position
// is its meaning and none may be moved. The empty initial is the silent consonant.
constexpr const char* kInitials[19] = {"g", "kk", "n", "d",  "tt", "r", "m", "b", "pp", "s",
                                       "ss", "",  "j", "jj", "ch", "k", "t", "p", "h"};
constexpr const char* kMedials[21] = {"a",  "ae", "ya", "yae", "eo", "e",  "yeo",
                                      "ye", "o",  "wa", "wae", "oe", "yo", "u",
                                      "wo", "we", "wi", "yu",  "eu", "ui", "i"};
// Entry 0 stands for a syllable without a final consonant.
constexpr const char* kFinals[28] = {"",  "k", "k", "k", "n", "n", "n", "t", "l", "k",
                                     "m", "l", "l", "l", "p", "l", "m", "p", "p", "t",
                                     "t", "ng", "t", "t", "k", "t", "p", "t"};

bool is_syllable(char32_t cp) { return cp >= 0xAC00 && cp <= 0xD7A3; }

}  // namespace

std::string romanize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0, len; i < text.size(); i += len) {
    const char32_t cp = zmdscan::decode_at(text, i, &len);
    if (!is_syllable(cp)) {
      out.append(text.substr(i, len));
      continue;
    }
    // A syllable's offset is (initial × 21 + medial) × 28 + final, and 588 is 21 × 28. For 김 the
    // offset is 576: initial 0 is "g", medial 576 / 28 = 20 is "i" and final 576 % 28 = 16 is "m",
    // giving "gim".
    const unsigned index = static_cast<unsigned>(cp - 0xAC00);
    out += kInitials[index / 588];
    out += kMedials[(index % 588) / 28];
    out += kFinals[index % 28];
  }
  return out;
}

bool is_hangul_name(std::string_view text) {
  const std::string t = trim(text);
  if (t.empty()) return false;
  for (size_t i = 0, len; i < t.size(); i += len) {
    if (!is_syllable(zmdscan::decode_at(t, i, &len))) return false;
  }
  return true;
}

std::set<std::string> name_keys(std::string_view name) {
  const std::string trimmed = trim(name);
  const std::string lowered = lower_unicode(trimmed);
  std::set<std::string> keys;
  if (lowered.empty()) return keys;
  keys.insert(lowered);
  keys.insert(romanize(lowered));
  // Drops exactly one leading syllable as the family name, so 김민수 also yields "minsu". A
  // two-syllable text may be a given name already and is left whole.
  if (is_hangul_name(trimmed) && utf8_length(trimmed) >= 3) {
    size_t first;
    zmdscan::decode_at(trimmed, 0, &first);
    keys.insert(romanize(trimmed.substr(first)));
  }
  keys.erase("");
  return keys;
}

bool keys_overlap(const std::set<std::string>& a, const std::set<std::string>& b) {
  for (const std::string& x : a) {
    const size_t lx = utf8_length(x);
    for (const std::string& y : b) {
      if (x == y) return true;
      const size_t ly = utf8_length(y);
      const std::string& shorter = lx <= ly ? x : y;
      const std::string& longer = lx <= ly ? y : x;
      // Lengths count characters, not bytes. "minsu" (5) matches inside "gimminsu", but the
      // three-syllable 김민수 can match only by equality, which keeps short keys from hitting
      // unrelated words.
      if (std::min(lx, ly) >= 4 && longer.find(shorter) != std::string::npos) return true;
    }
  }
  return false;
}

std::set<std::string> owner_keys(const UserIdentity& identity) {
  std::set<std::string> keys;
  const std::string name = trim(identity.user_name);
  if (!name.empty()) keys = name_keys(name);
  const std::string email = trim(identity.user_email);
  const size_t at = email.find('@');
  // Only the text before the first @ is used; an address without one adds no key.
  if (at != std::string::npos) keys.insert(lower_unicode(trim(email.substr(0, at))));
  const std::string id = trim(identity.user_id);
  if (!id.empty()) keys.insert(lower_unicode(id));
  // An address such as "@example.org" has an empty local part, and that key must not stay in the
  // set.
  keys.erase("");
  return keys;
}

std::vector<std::pair<std::string, std::string>> fold_owner_identity(
    ZMDDocument& doc, const UserIdentity& identity) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::set<std::string> owner;
  // A failure while building the keys leaves the set empty, so nothing is folded and the caller
  // sees no exception.
  try {
    owner = owner_keys(identity);
  } catch (...) {
    owner.clear();
  }
  if (owner.empty() || doc.entities.empty()) return pairs;

  std::vector<size_t> members;
  for (size_t i = 0; i < doc.entities.size(); ++i) {
    const ZMDEntity& e = doc.entities.entry(i).second;
    std::set<std::string> keys = name_keys(e.name);
    // Aliases count like the name itself, so an entity called "Me" with the alias 김민수 is
    // recognised.
    for (const std::string& alias : e.aliases) keys.merge(name_keys(alias));
    if (keys_overlap(keys, owner)) members.push_back(i);
  }
  // A single match is already the only owner node, so there is nothing to fold.
  if (members.size() < 2) return pairs;

  size_t canonical = members[0];
  for (size_t i : members) {
    const ZMDEntity& e = doc.entities.entry(i).second;
    const ZMDEntity& best = doc.entities.entry(canonical).second;
    // More references win. On a tie a Hangul name replaces a non-Hangul one; otherwise the earlier
    // entity stays, which keeps the choice stable for a given entity order.
    if (e.references > best.references ||
        (e.references == best.references && is_hangul_name(e.name) && !is_hangul_name(best.name))) {
      canonical = i;
    }
  }
  const std::string canonical_name = doc.entities.entry(canonical).first;
  for (size_t i : members) {
    if (i == canonical) continue;
    const std::string& name = doc.entities.entry(i).first;
    // Overwrites an alias already registered under this name, so the owner's canonical name takes
    // precedence.
    doc.alias_map.insert_or_assign(lower_unicode(name), canonical_name);
    pairs.emplace_back(name, canonical_name);
  }
  return pairs;
}

}  // namespace zephol

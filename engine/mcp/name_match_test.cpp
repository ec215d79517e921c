/*
 * Holds the matcher's candidate lists against a slow reference that scores every key of a small
 * mixed graph. by_brute_force rebuilds the procedure from entity_keys and similarity_ratio, so a
 * key the matcher wrongly skips shows up as a differing list. Both sides read the same index, and
 * order counts as well as content.
 */
#include "mcp/name_match.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "identity/owner_identity.h"
#include "mcp/session.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol::mcp {
namespace {

// Name matching scored against every key the slow way: each key's ratio computed in
// full, no key skipped. The matcher's shortcuts must give the same candidates.
std::vector<std::string> by_brute_force(const GraphIndex& ix, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> keys;
  // Keys stay in index order and a repeated key keeps its first entity, so a later duplicate
  // cannot change whom a text resolves to.
  for (const auto& id : ix.entity_ids())
    for (const auto& k : entity_keys(id, ix.get(id)))
      if (std::none_of(keys.begin(), keys.end(), [&](const auto& p) { return p.first == k; }))
        keys.emplace_back(k, id);
  auto lookup = [&](const std::string& k) -> const std::string* {
    for (const auto& [key, id] : keys)
      if (key == k) return &id;
    return nullptr;
  };
  std::string target = norm(name), rom = romanize(target);
  std::vector<std::string> close;
  auto add = [&](const std::string& id) {
    if (std::find(close.begin(), close.end(), id) == close.end()) close.push_back(id);
  };
  if (auto id = lookup(target)) add(*id);
  if (auto id = lookup(rom)) add(*id);
  // Ranks by ratio, ties by key text in descending order, and adds the entities of the best five
  // keys. "ann lea" against "ann lee" shares "ann le", so 2 * 6 / 14 = 0.86 passes the 0.6 limit.
  auto similar = [&](const std::string& t) {
    std::vector<std::pair<double, std::string>> scored;
    for (const auto& [k, id] : keys)
      if (double r = similarity_ratio(t, k); r >= 0.6) scored.emplace_back(r, k);
    std::sort(scored.begin(), scored.end(), [](const auto& x, const auto& y) {
      return x.first != y.first ? x.first > y.first : x.second > y.second;
    });
    for (size_t i = 0; i < scored.size() && i < 5; ++i) add(*lookup(scored[i].second));
  };
  similar(target);
  if (rom != target) similar(rom);
  // Containment comes last and only fills places the closer matches left. The empty checks matter:
  // an empty text is found in every string and would add every entity.
  for (const auto& [k, id] : keys)
    if ((!target.empty() && (k.find(target) != std::string::npos || target.find(k) != std::string::npos)) ||
        (!rom.empty() && (k.find(rom) != std::string::npos || rom.find(k) != std::string::npos)))
      add(id);
  std::vector<std::string> out;
  for (size_t i = 0; i < close.size() && i < 5; ++i) {
    const ZMDEntity* e = ix.get(close[i]);
    out.push_back(e && !e->name.empty() ? e->name : close[i]);
  }
  return out;
}

TEST(NameMatcher, CandidatesEqualAFullScanOfEveryKey) {
  GraphIndex ix(merge_documents({parse_zmd(
      "[[@Ann Lee]]\n>>alias: Annie, 애니\n\n[[@안나]]\n\n[[@Anna Lee]]\n\n[[Atlas]]\n\n"
      "[[Atlas Search]]\n\n[[Atlases]]\n\n[[*Use SQLite]]\n\n[[*Use SQL]]\n\n[[Café Olé]]\n\n"
      "[[aaaa]]\n\n[[a]]\n\n[[@Bob Stone]]\n")}));
  NameMatcher matcher(ix);
  for (const std::string name :
       {"Ann Lee", "ann lea", "Annie", "애니", "aeni", "안나", "anna", "Atlas", "atlass", "atl",
        "Use SQLit", "sqlite", "Cafe Ole", "café", "aaa", "a", "b", "", "zzzz", "Bob Ston",
        "Atlas Search Engine"}) {
    NameMatch m = matcher.match(name);
    if (m.exact) continue;
    EXPECT_EQ(m.candidates, by_brute_force(ix, name)) << name;
  }
  EXPECT_TRUE(matcher.match("Atlas").exact);
  EXPECT_TRUE(matcher.match("ann lee").exact);
  // An alias finds the entity without counting as exact; alias_exact is what reports it.
  EXPECT_FALSE(matcher.match("Annie").exact);
  EXPECT_EQ(matcher.alias_exact("Annie"), "Ann Lee");
  EXPECT_EQ(matcher.alias_exact("Ann Lee"), std::nullopt);
}

}  // namespace
}  // namespace zephol::mcp

/*
 * Checks the owner folding from the bottom up: romanisation, the keys of a name, the overlap rule,
 * the owner's keys and finally whole documents. The document tests parse short texts, merge them
 * and compare the returned pairs in entity order. One of them goes on to cross_doc_resolve, which
 * is what really removes the variants.
 */
#include "identity/owner_identity.h"

#include <gtest/gtest.h>

#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol {
namespace {

using Keys = std::set<std::string>;

TEST(Romanize, SyllablesOneByOne) {
  EXPECT_EQ(romanize("김민수"), "gimminsu");
  EXPECT_EQ(romanize("박지훈 Park"), "bakjihun Park");
  EXPECT_EQ(romanize("앉다"), "anda");  // finals reduce to their representative sound
  EXPECT_EQ(romanize("빨강"), "ppalgang");
}

TEST(NameKeys, KoreanRomanisedAndMixed) {
  EXPECT_EQ(name_keys("김민수"), (Keys{"김민수", "gimminsu", "minsu"}));
  EXPECT_EQ(name_keys(" 민수 "), (Keys{"민수", "minsu"}));
  // Mixed text is romanised where it can be, but it is not a Hangul name and so gets no given-name
  // key.
  EXPECT_EQ(name_keys("김 Min"), (Keys{"김 min", "gim min"}));
  EXPECT_EQ(name_keys("Ann"), (Keys{"ann"}));
  EXPECT_TRUE(name_keys("  ").empty());
}

// "an" lies inside "anne" but is shorter than 4 characters, so only an equal key matches it.
TEST(KeysOverlap, ShortKeysNeedEquality) {
  EXPECT_FALSE(keys_overlap({"an"}, {"anne"}));
  EXPECT_TRUE(keys_overlap({"minsu"}, {"gimminsu"}));
  EXPECT_TRUE(keys_overlap({"gimminsu"}, {"minsu"}));
  EXPECT_TRUE(keys_overlap({"an"}, {"an"}));
  EXPECT_FALSE(keys_overlap({}, {"an"}));
}

TEST(OwnerKeys, NameEmailAndId) {
  // The fields are user id, name, e-mail and one that the keys do not use.
  UserIdentity id{" ms-kim ", "김민수", "Minsu.Kim@example.org", "zephol/0.3"};
  EXPECT_EQ(owner_keys(id), (Keys{"김민수", "gimminsu", "minsu", "minsu.kim", "ms-kim"}));
  EXPECT_EQ(owner_keys(UserIdentity{"", "", "no-at-sign", ""}), Keys{});
}

std::string pairs_text(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [a, b] : pairs) out += a + "->" + b + ";";
  return out;
}

// 김민수 and gimminsu tie at 5 references and Minsu has 4, so the Hangul name becomes canonical.
TEST(FoldOwnerIdentity, HangulWinsTiesAndVariantsFold) {
  std::vector<ZMDDocument> docs;
  docs.push_back(parse_zmd("[[Minsu]] [[Minsu]]\n[[Minsu]] -> [[Team]]\n[[Ann Lee]]"));
  docs.push_back(parse_zmd(std::string(5, ' ') + "[[김민수]] [[김민수]] [[김민수]] [[김민수]] "
                                                 "[[김민수]]\n[[gimminsu]] [[gimminsu]] [[gimminsu]] "
                                                 "[[gimminsu]] [[gimminsu]]"));
  ZMDDocument merged = merge_documents(std::move(docs));
  ASSERT_EQ(merged.entities.at("Minsu").references, 4);
  UserIdentity owner{"user-1", "김민수", "", ""};
  auto pairs = fold_owner_identity(merged, owner);
  EXPECT_EQ(pairs_text(pairs), "Minsu->김민수;gimminsu->김민수;");
  EXPECT_EQ(merged.alias_map.get_or("minsu", ""), "김민수");
  EXPECT_TRUE(merged.entities.contains("Minsu"));  // folding itself is the caller's step
  cross_doc_resolve(merged);
  EXPECT_FALSE(merged.entities.contains("Minsu"));
  EXPECT_FALSE(merged.entities.contains("gimminsu"));
  // 4 + 5 + 5: resolving adds the variants' references to the canonical entity.
  EXPECT_EQ(merged.entities.at("김민수").references, 14);
  EXPECT_EQ(merged.edges[0].source, "김민수");
  EXPECT_TRUE(merged.entities.contains("Ann Lee"));
}

TEST(FoldOwnerIdentity, AliasesCountAndSingleMatchesStay) {
  ZMDDocument one = merge_documents({});
  one.entities.insert_or_assign("Minsu", ZMDEntity{"Minsu"});
  UserIdentity owner{"", "김민수", "", ""};
  EXPECT_TRUE(fold_owner_identity(one, owner).empty());
  EXPECT_TRUE(one.alias_map.empty());

  std::vector<ZMDDocument> docs;
  // Neither entity name matches the owner; both are found through their aliases. "Me" is canonical
  // because it is referenced more often.
  docs.push_back(parse_zmd("[[Me]]\n>>alias: 김민수\n[[Me]]\n[[M.S.]]\n>>aka: minsu"));
  ZMDDocument merged = merge_documents(std::move(docs));
  EXPECT_EQ(pairs_text(fold_owner_identity(merged, owner)), "M.S.->Me;");
}

// "user" has exactly the 4 characters needed for a match inside a longer key, so "User Research"
// is folded too, while "Other" is not.
TEST(FoldOwnerIdentity, DefaultUserIdMatchesUserNamedEntities) {
  std::vector<ZMDDocument> docs;
  docs.push_back(parse_zmd("[[User Research]]\n[[user]] [[user]]\n[[Other]]"));
  ZMDDocument merged = merge_documents(std::move(docs));
  EXPECT_EQ(pairs_text(fold_owner_identity(merged, UserIdentity{"user", "", "", ""})),
            "User Research->user;");
}

}  // namespace
}  // namespace zephol

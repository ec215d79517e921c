/*
 * Checks the in-memory ranker against SQLite itself: random rows go into a real FTS5 table, and
 * random queries must give the same rowids in the same order from both. The vocabulary is small,
 * so many rows share words and scores, which puts the idf floor and the tie order to the test as
 * well. A second test covers an index without rows.
 */
#include "store/fts_ranker.h"

#include <gtest/gtest.h>

#include <random>

#include "store/encoders.h"
#include "support/testutil.h"

namespace zephol {
namespace {

// Words as people write them: cases, accents the index folds away, Hangul, digits,
// punctuation, and words that repeat within a row.
const std::vector<std::string> kWords = {
    "Apollo", "apollo", "launch", "Launch-Review", "café", "Cafe", "naïve", "naive",
    "한국어",  "회의",    "회의록", "2024",    "v2",           "x",     "pricing", "seat",
    "seats",  "growth", "the",    "a",       "plan",         "ZEPHOL", "memory", "note"};

// May return an empty text, so some rows have an empty label or no tokens at all.
std::string random_text(std::mt19937& rng, int max_words) {
  std::uniform_int_distribution<int> count(0, max_words);
  std::uniform_int_distribution<size_t> pick(0, kWords.size() - 1);
  std::string text;
  for (int i = count(rng); i > 0; --i) text += kWords[pick(rng)] + (i % 3 ? " " : ", ");
  return text;
}

// The order FTS5 itself gives for an OR of the query's tokens.
std::vector<int64_t> sql_order(sqlite::Database& db, const std::vector<std::string>& tokens) {
  std::string expr;
  // Quoting makes each token a string to FTS5 and not query syntax: {"apollo", "x"} becomes
  // "apollo" OR "x", with the quotes included.
  for (const std::string& t : tokens) expr += (expr.empty() ? "\"" : " OR \"") + t + "\"";
  sqlite::Statement stmt =
      db.prepare("SELECT rowid FROM entities_fts WHERE entities_fts MATCH ?1 ORDER BY rank");
  stmt.bind(1, expr);
  std::vector<int64_t> out;
  while (stmt.step()) out.push_back(stmt.int64(0));
  return out;
}

TEST(FtsRanker, OrdersExactlyAsTheIndexRanks) {
  testing::TempDir dir;
  auto db = sqlite::Database::open((dir.path() / "rank.db").string());
  db->exec("CREATE VIRTUAL TABLE entities_fts USING fts5(id UNINDEXED, label, fields)");
  // A fixed seed repeats the same rows and queries, so a failure can be reproduced.
  std::mt19937 rng(7);
  sqlite::Statement insert =
      db->prepare("INSERT INTO entities_fts (id, label, fields) VALUES (?1, ?2, ?3)");
  for (int i = 0; i < 1500; ++i) {
    // A stepped statement must be reset before it can take new bindings.
    insert.reset();
    insert.bind(1, "e" + std::to_string(i)).bind(2, random_text(rng, 3)).bind(3, random_text(rng, 12));
    insert.run();
  }
  // A removed row leaves the totals as the index keeps them.
  db->exec("DELETE FROM entities_fts WHERE rowid IN (5, 6, 700)");

  // Loaded after the deletion, so both sides rank the same remaining rows.
  auto ranker = FtsRanker::load(*db, "entities_fts");
  std::uniform_int_distribution<size_t> pick(0, kWords.size() - 1);
  std::uniform_int_distribution<int> length(1, 4);
  int compared = 0;
  for (int q = 0; q < 300; ++q) {
    std::string query;
    for (int i = length(rng); i > 0; --i) query += kWords[pick(rng)] + " ";
    // Every tenth query carries a word found in no row, which must add nothing to the ranking.
    if (q % 10 == 0) query += "unheardof ";
    // Accented words split here but are folded in the index: "café" becomes the token "caf", while
    // the row holds "cafe". Such tokens give further terms without hits.
    std::vector<std::string> tokens = tokenize(query);
    if (tokens.empty()) continue;
    ASSERT_EQ(ranker->rank(tokens), sql_order(*db, tokens)) << "query: " << query;
    ++compared;
  }
  // Guards against a test that passes because nearly every query was skipped.
  EXPECT_GT(compared, 250);
}

TEST(FtsRanker, EmptyIndexAndUnknownWordsRankNothing) {
  testing::TempDir dir;
  auto db = sqlite::Database::open((dir.path() / "empty.db").string());
  db->exec("CREATE VIRTUAL TABLE entities_fts USING fts5(id UNINDEXED, label, fields)");
  auto ranker = FtsRanker::load(*db, "entities_fts");
  // No row can match, so the undefined average row length of an empty index must not matter.
  EXPECT_TRUE(ranker->rank({"apollo"}).empty());
}

}  // namespace
}  // namespace zephol

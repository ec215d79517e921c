/*
 * Covers the tokenizer, the two encoders that turn text into weighted terms, and the errors raised
 * when an optional model cannot be loaded.
 */
#include <gtest/gtest.h>

#include "retrieval/semantic.h"
#include "retrieval/sparse.h"
#include "store/encoders.h"
#include "util/error.h"

namespace zephol {
namespace {

using Tokens = std::vector<std::string>;

// Only ASCII letters and digits, lower-cased, and Hangul form tokens; everything else separates
// them, including other scripts and invalid UTF-8 bytes. A change between the two kinds also
// splits, so "abc가나다def" gives three tokens.
TEST(Tokenize, AsciiRunsAndHangulRuns) {
  const std::vector<std::pair<std::string, Tokens>> cases = {
      {"Pricing-Model v2 가격정책!", {"pricing", "model", "v2", "가격정책"}},
      {"Café", {"caf"}},
      {"abc가나다def", {"abc", "가나다", "def"}},
      {"日本語 ΑΒΓ x", {"x"}},
      {"   ", {}},
      {"", {}},
      {"NEAR(\"a\" OR b*)", {"near", "a", "or", "b"}},
      {"\xff\xfeok", {"ok"}},
  };
  for (const auto& [text, tokens] : cases) EXPECT_EQ(tokenize(text), tokens) << text;
}

TEST(Encoders, LexicalCountsOccurrences) {
  LexicalEncoder enc;
  EXPECT_EQ(enc.name(), "lexical");
  EXPECT_EQ(enc.encode("go go stop"), (TermWeights{{"go", 2.0}, {"stop", 1.0}}));
  EXPECT_TRUE(enc.encode("!!").empty());
}

// Synonyms get 0.7 and a term keeps its greatest weight, so "cost" stays at 1.0 when it is also in
// the text. Expansion goes one step: "price" brings in "cost" but not "expense". Keys match
// whatever their case, and a synonym is not itself a key.
TEST(Encoders, ThesaurusExpandsAndKeepsTheGreatestWeight) {
  ThesaurusEncoder enc({{"Price", "cost"}, {"cost", "expense", "two words"}});
  EXPECT_EQ(enc.name(), "thesaurus");
  EXPECT_EQ(enc.encode("price"), (TermWeights{{"price", 1.0}, {"cost", 0.7}}));
  EXPECT_EQ(enc.encode("price cost"),
            (TermWeights{{"price", 1.0}, {"cost", 1.0}, {"expense", 0.7}, {"two words", 0.7}}));
  EXPECT_EQ(enc.encode("words"), (TermWeights{{"words", 1.0}}));
}

TEST(Encoders, OptionalModelsFailCleanly) {
  try {
    load_splade("/nowhere");
    FAIL() << "load_splade must fail";
  } catch (const Error& e) {
    // The message is matched by a fragment here and by its beginning below, where rfind from
    // position 0 can only match at the start.
    EXPECT_NE(std::string(e.what()).find("neural sparse encoder needs"), std::string::npos);
  }
  try {
    load_dense("no-such/model");
    FAIL() << "load_dense must fail for an unknown model";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "dense semantic search needs the optional semantic component and a downloaded "
                  "model",
                  0),
              0u)
        << e.what();
  }
}

}  // namespace
}  // namespace zephol

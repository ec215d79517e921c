#include "retrieval/word_encoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace zephol {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(WordEncoder, TermsOfATableOfTexts) {
  struct Case {
    const char* text;
    std::vector<std::string> terms;
  };
  const Case cases[] = {
      // English inflections meet their stem; stop words are left out.
      {"What did she research?", {"research"}},
      {"She was researching the bats", {"research", "bat"}},
      {"decided decisions deciding", {"decid", "decis", "decid"}},
      {"wrote written writing", {"write", "write", "write"}},
      // Case and accents fold away.
      {"Café", {"cafe"}},
      {"CAFE cafe", {"cafe", "cafe"}},
      {"Ångström naïve", {"angstrom", "naiv"}},
      // Hangul: the word, without its particle, and its syllable bigrams.
      {"가격정책은", {"가격정책은", "가격정책", "가격", "격정", "정책"}},
      {"가격정책", {"가격정책", "가격", "격정", "정책"}},
      {"회의를 했다", {"회의를", "회의", "회의", "했다", "했다"}},
      // A one-syllable word stays whole; question words are stop words.
      {"집 무엇을", {"집"}},
      // Mixed scripts split into runs; digits stay with their letters.
      {"Pricing-Model v2 가격정책!", {"price", "model", "v2", "가격정책", "가격", "격정", "정책"}},
      {"2024년", {"2024", "년"}},
      // Han and Kana as bigrams; other scripts stemmed by the language their letters name.
      {"東京タワー", {"東京", "タワ", "ワー"}},
      {"книги", {"книг"}},
      // Nothing to find.
      {"", {}},
      {"?! -- ...", {}},
      {"the of and", {}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(WordEncoder::terms(c.text), ElementsAreArray(c.terms)) << c.text;
  }
}

TEST(WordEncoder, QueryWeightsAreOnePerDistinctTerm) {
  WordEncoder enc;
  EXPECT_EQ(enc.encode("research researching, the Research"),
            (TermWeights{{"research", 1.0}}));
  EXPECT_THAT(enc.encode("the and of"), IsEmpty());
  EXPECT_EQ(enc.name(), "words-v2");
}

std::map<std::string, double> as_map(const TermWeights& w) { return {w.begin(), w.end()}; }

TEST(WordEncoder, CorpusWeightsBehaveLikeBm25) {
  WordEncoder enc;
  const std::vector<std::string> texts = {
      "apollo launch",                                  // 0
      "apollo apollo apollo apollo apollo apollo review",  // 1: repeats
      "apollo budget",                                  // 2
      "apollo budget meeting notes with many other words in a long text",  // 3: long
      ""};                                              // 4: empty
  std::vector<TermWeights> w = enc.encode_corpus(texts);
  ASSERT_EQ(w.size(), texts.size());
  auto t0 = as_map(w[0]), t1 = as_map(w[1]), t2 = as_map(w[2]), t3 = as_map(w[3]);
  // Rarer terms weigh more: launch (1 text) over budget (2) over apollo (4, yet above 0).
  EXPECT_GT(t0["launch"], t2["budget"]);
  EXPECT_GT(t2["budget"], t2["apollo"]);
  EXPECT_GT(t0["apollo"], 0.0);
  // Term frequency saturates: six occurrences weigh more than one, far less than six times.
  EXPECT_GT(t1["apollo"], t0["apollo"] * 0.9);
  EXPECT_LT(t1["apollo"], t0["apollo"] * 3);
  // A longer text gives the same term less weight.
  EXPECT_LT(t3["budget"], t2["budget"]);
  EXPECT_THAT(w[4], IsEmpty());
  for (const TermWeights& doc : w)
    for (const auto& [term, weight] : doc) EXPECT_GT(weight, 0.0) << term;
}

TEST(WordEncoder, TermsInMostOfManyTextsGetNoPostings) {
  WordEncoder enc;
  std::vector<std::string> texts;
  for (size_t i = 0; i < WordEncoder::kPruneMinTexts; ++i)
    texts.push_back("session turn " + std::string(i % 3 == 0 ? "apollo" : "budget"));
  std::vector<TermWeights> w = enc.encode_corpus(texts);
  // "session" and "turn" are in every text, "budget" in two thirds: none is posted.
  EXPECT_EQ(as_map(w[0]).count("session"), 0u);
  EXPECT_EQ(as_map(w[1]).count("budget"), 0u);
  EXPECT_EQ(as_map(w[0]).count("apollo"), 1u);
  // A few texts keep every term: there each one still tells texts apart.
  texts.resize(3);
  EXPECT_EQ(as_map(enc.encode_corpus(texts)[0]).count("session"), 1u);
}

}  // namespace
}  // namespace zephol

// Question sets of the semantic recall benchmark whose answers are memories of the
// benchmark's corpora (corpus.h) but whose words are not: Korean questions about the
// English memories, English questions about the Korean ones, and questions in either
// language that share no word with the memory that answers them. Each set is written by
// hand per activity and per note aspect, and split into tuning and checking halves the
// way the corpora are (by activity, and by note topic).
#pragma once

#include <string>
#include <vector>

#include "corpus.h"

namespace recall_bench {

// Korean questions over english_corpus(...) memories.
std::vector<Question> korean_over_english(const Corpus& english);
// English questions over korean_corpus(...) memories.
std::vector<Question> english_over_korean(const Corpus& korean);
// English questions over english_corpus(...) notes, none sharing a word with its answer.
std::vector<Question> english_no_shared_word(const Corpus& english);
// Korean questions over korean_corpus(...) notes, none sharing a word with its answer.
std::vector<Question> korean_no_shared_word(const Corpus& korean);

// The words (lower-cased) that `question` shares with `answer_text`, counting inflections
// of one stem as one word ("lost" and "loss", "month" and "months"; in Korean, two
// characters in a row) and ignoring a short list of English function words. Empty for a
// question that shares nothing.
std::vector<std::string> shared_words(const std::string& question, const std::string& answer_text);

}  // namespace recall_bench

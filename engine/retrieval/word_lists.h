// The word lists of the WordEncoder: stop words and the Korean particles and verb endings
// that a Hangul word sheds. All entries are in search form (case-folded, no accents).
#pragma once

#include <string_view>

namespace zephol {

// English function words and the pieces contractions leave ("s", "t", "ll").
bool is_english_stop_word(std::string_view word);
// The base form of an irregular English past tense or participle ("wrote", "written" →
// "write"), which no suffix stemmer reaches; empty for every other word. Forms that are
// common words of their own ("left", "found", "saw", "rose") are not mapped.
std::string_view english_irregular_base(std::string_view word);
// Korean words that carry no subject: question words, pronouns, conjunctions.
bool is_korean_stop_word(std::string_view word);
// The longest particle or 하다-ending at the end of a Hangul word that leaves at least two
// syllables, in bytes; 0 when none.
size_t korean_suffix_length(std::string_view word);

}  // namespace zephol

// Small text helpers over UTF-8 std::string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zephol {

// Strips Unicode white space at both ends (ASCII white space and the common Unicode spaces).
std::string trim(std::string_view s);
// Strips trailing ASCII white space (space, tab, line feed, carriage return, form feed, vertical
// tab).
std::string rstrip(std::string_view text);
// The text as one line: control characters (line breaks, tab, NUL, DEL) become blanks, and
// the ends are trimmed. For outside values that end up in a commit's subject or headers,
// where a line break would forge a header and a NUL would end the message.
std::string one_line_text(std::string_view s);
// ASCII-only lower-casing (keeps every other byte).
std::string lower_ascii(std::string_view s);
// Full Unicode lower-casing (utf8proc); invalid UTF-8 bytes are kept as they are.
std::string lower_unicode(std::string_view s);
bool is_valid_utf8(std::string_view s);
// Replaces invalid UTF-8 sequences by U+FFFD.
std::string sanitize_utf8(std::string_view s);
// The code points of a UTF-8 text; each invalid byte becomes U+FFFD.
std::u32string to_code_points(std::string_view s);
// Number of Unicode code points (invalid bytes count one each).
size_t utf8_length(std::string_view s);
// The first `n` code points of a UTF-8 text, as its own bytes (invalid bytes count one each).
std::string first_chars(std::string_view s, size_t n);
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string replace_all(std::string s, std::string_view from, std::string_view to);
// "true", "1", "yes", "y" after trimming and lower-casing.
bool is_truthy(std::string_view s);

// ----- Search folding -------------------------------------------------------------------

// The search form of a text as code points: compatibility forms unified, case-folded,
// and the combining accents of alphabetic scripts (U+0300 block and its extensions)
// removed, so that "Café", "CAFE" and "café" meet. Marks that spell a vowel (Indic vowel
// signs) are kept; Hangul syllables come back composed. Invalid bytes become U+FFFD.
std::u32string fold_for_search(std::string_view s);
// A letter, mark or digit of any script: what a search word is made of.
bool is_word_code_point(char32_t cp);
// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string& out, char32_t cp);

}  // namespace zephol

// Unicode properties of single code points, for the scanners that walk text themselves.
// Part of the text module: implemented in util/text.cpp, the one caller of utf8proc.
#pragma once

#include <cstddef>
#include <string_view>

namespace zephol {

// Decodes the code point at s[i]; its length in bytes, or -1 for an invalid sequence.
int decode_utf8_at(std::string_view s, size_t i, char32_t* cp);
// Space, line or paragraph separator (categories Zs, Zl, Zp).
bool is_space_separator(char32_t cp);
// A letter or a number of any script (categories L*, Nd, Nl, No); marks are not.
bool is_letter_or_number(char32_t cp);
// A decimal digit of any script (category Nd).
bool is_decimal_digit(char32_t cp);
// Simple one-to-one case mappings; the code point itself when it has none.
char32_t upper_code_point(char32_t cp);
char32_t lower_code_point(char32_t cp);
// Terminal cells of the code point: 2 for East Asian wide and full-width, else 1.
int display_cells(char32_t cp);

}  // namespace zephol

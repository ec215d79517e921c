/*
 * Trims, lower-cases, splits, validates and folds UTF-8 text held in plain byte strings, and
 * answers questions about single code points from utf8proc's Unicode tables. The walkers that
 * validate, sanitise, count and cut share one decoding step, so they agree on where characters
 * begin even in broken input. Search folding chains several pieces: sanitise, decompose, drop
 * accents, recompose. No function keeps state between calls.
 */
#include "util/text.h"
#include "util/unicode.h"

#include <utf8proc.h>

#include <cstdlib>
#include <vector>

namespace zephol {

namespace {
// Decodes one code point at s[i]; returns its length, or -1 for an invalid byte.
int decode(std::string_view s, size_t i, int32_t* cp) {
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                        static_cast<utf8proc_ssize_t>(s.size() - i), cp);
  // utf8proc gives 0 when no bytes are left and a negative code for a bad sequence; both become
  // -1, so a caller needs one test and never advances by zero.
  return n > 0 ? static_cast<int>(n) : -1;
}

// One step of a walk over UTF-8: the code point at s[i] and its length in bytes. An invalid
// byte is a step of its own, read as U+FFFD: the rule every walker below shares.
struct Utf8Step {
  size_t len;
  char32_t cp;
  // Tells a bad byte from a real U+FFFD in the text, which has the same cp but a len of 3.
  bool valid;
};

// Needs i < s.size(), as s[i] is read at once. len is at least 1 on every return, which is what
// lets the walkers' loops end.
Utf8Step step_at(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {1, c, true};
  int32_t cp;
  int n = decode(s, i, &cp);
  if (n < 0) return {1, 0xFFFD, false};
  return {static_cast<size_t>(n), static_cast<char32_t>(cp), true};
}

// Control characters are listed by hand because their Unicode category is not a separator one; the
// category test adds the rest, such as U+2003 and U+3000.
bool is_space_cp(int32_t cp) {
  if (cp == ' ' || (cp >= 0x09 && cp <= 0x0d) || cp == 0x1c || cp == 0x1d || cp == 0x1e ||
      cp == 0x1f || cp == 0x85 || cp == 0xa0)
    return true;
  auto cat = utf8proc_category(cp);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

void append_cp(std::string& out, int32_t cp) {
  // Four bytes is the longest UTF-8 sequence.
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}
}  // namespace

std::string one_line_text(std::string_view s) {
  std::string text(s);
  // Working byte by byte cannot damage a multi-byte character, whose bytes are all 0x80 or above.
  // Each control becomes its own space, so "a\r\nb" keeps two spaces between the letters.
  for (char& ch : text)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
  return trim(text);
}

std::string trim(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    int32_t cp;
    int n = decode(s, start, &cp);
    if (n < 0 || !is_space_cp(cp)) break;
    start += static_cast<size_t>(n);
  }
  size_t end = s.size();
  while (end > start) {
    // Walks back over continuation bytes (10xxxxxx) to the lead byte of the last character: for
    // "a\xC2\xA0", k goes from 2 to 1, U+00A0 is decoded there and end becomes 1.
    size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    int32_t cp;
    int n = decode(s, k, &cp);
    // The decoded character must reach exactly to end. In "a \x80" the walk back lands on the
    // space, whose length of 1 stops short of the stray byte; without this test both would be cut
    // off.
    if (n < 0 || k + static_cast<size_t>(n) != end || !is_space_cp(cp)) break;
    end = k;
  }
  return std::string(s.substr(start, end - start));
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string lower_unicode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
      ++i;
      continue;
    }
    int32_t cp;
    int n = decode(s, i, &cp);
    if (n < 0) {
      // An invalid byte is copied unchanged, so the result is valid UTF-8 only if the input was.
      out.push_back(s[i]);
      ++i;
      continue;
    }
    if (cp == 0x130) {  // İ lower-cases to i + combining dot, as Python does
      out += "i\xCC\x87";
    } else {
      append_cp(out, utf8proc_tolower(cp));
    }
    i += static_cast<size_t>(n);
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    Utf8Step step = step_at(s, i);
    if (!step.valid) return false;
    i += step.len;
  }
  return true;
}

// Valid text comes back unchanged. Each invalid byte grows to the three bytes of U+FFFD, so the
// result can be longer than the input.
std::string sanitize_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    Utf8Step step = step_at(s, i);
    if (step.valid)
      out.append(s.substr(i, step.len));
    else
      out += "\xEF\xBF\xBD";
    i += step.len;
  }
  return out;
}

std::u32string to_code_points(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    Utf8Step step = step_at(s, i);
    out.push_back(step.cp);
    i += step.len;
  }
  return out;
}

// Counts code points, not bytes or visible characters: "e" followed by U+0301 counts as 2. The
// result equals to_code_points(s).size().
size_t utf8_length(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++count) i += step_at(s, i).len;
  return count;
}

// Cuts only between steps, so a multi-byte character is never split; invalid bytes count as one
// each and are kept as they are.
std::string first_chars(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t count = 0; i < s.size() && count < n; ++count) i += step_at(s, i).len;
  return std::string(s.substr(0, i));
}

// Gives one piece more than there are separators: "a,,b" yields "a", "" and "b", and an empty
// input yields one empty piece.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

// Strips these six ASCII characters only; a trailing U+00A0 stays, though trim would remove it.
std::string rstrip(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' ||
                     text[end - 1] == '\r' || text[end - 1] == '\f' || text[end - 1] == '\v'))
    --end;
  return std::string(text.substr(0, end));
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // An empty pattern matches at every position, so the loop below would not end.
  if (from.empty()) return s;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Skips the inserted text, so a replacement that contains the pattern is not replaced again:
    // "a" to "aa" turns "aa" into "aaaa" and stops.
    pos += to.size();
  }
  return s;
}

// Ignores case and surrounding whitespace: " Yes " is true, while "on" and an empty string are
// false.
bool is_truthy(std::string_view s) {
  std::string v = lower_unicode(trim(s));
  return v == "true" || v == "1" || v == "yes" || v == "y";
}

// ----- Search folding -------------------------------------------------------------------

namespace {

// Accents that decorate a letter rather than spell one.
bool is_accent(int32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
         (cp >= 0xFE20 && cp <= 0xFE2F);
}

}  // namespace

// Text and query must both be folded to match. "É" becomes "e" and the ligature "ﬁ" becomes "fi",
// so positions in the result do not map directly to positions in s.
std::u32string fold_for_search(std::string_view s) {
  std::u32string out;
  bool ascii = true;
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {  // the common case needs no normalisation
    out.reserve(s.size());
    for (char c : s) out.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
  }
  const std::string clean = sanitize_utf8(s);
  utf8proc_uint8_t* decomposed = nullptr;
  utf8proc_ssize_t n = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(clean.data()),
      static_cast<utf8proc_ssize_t>(clean.size()), &decomposed,
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE |
                                     UTF8PROC_CASEFOLD));
  if (n < 0) {  // cannot happen on sanitised text; fall back to plain lower-casing
    for (char32_t cp : to_code_points(lower_unicode(clean))) out.push_back(cp);
    return out;
  }
  std::vector<utf8proc_int32_t> cps;
  cps.reserve(static_cast<size_t>(n));
  std::string_view bytes(reinterpret_cast<const char*>(decomposed), static_cast<size_t>(n));
  for (size_t i = 0; i < bytes.size();) {
    int32_t cp;
    int len = decode(bytes, i, &cp);
    if (len < 0) {
      cp = 0xFFFD;
      len = 1;
    }
    i += static_cast<size_t>(len);
    // Accents can be dropped here because decomposition has made them code points of their own:
    // "é" arrives as "e" and U+0301.
    if (!is_accent(cp)) cps.push_back(cp);
  }
  // utf8proc_map allocated this buffer with malloc; bytes points into it and must not be read from
  // here on.
  std::free(decomposed);
  if (cps.empty()) return out;
  // Joins in place what decomposition split and the accent filter kept, such as the jamo of a
  // Hangul syllable; m is the new, possibly smaller, length.
  utf8proc_ssize_t m = utf8proc_normalize_utf32(
      cps.data(), static_cast<utf8proc_ssize_t>(cps.size()),
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (m < 0) m = static_cast<utf8proc_ssize_t>(cps.size());
  out.assign(cps.begin(), cps.begin() + m);
  return out;
}

// Combining marks count as part of a word, unlike in is_letter_or_number; an underscore does not.
bool is_word_code_point(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

void append_utf8(std::string& out, char32_t cp) { append_cp(out, static_cast<int32_t>(cp)); }

// ----- Code point properties (util/unicode.h) -------------------------------------------

int decode_utf8_at(std::string_view s, size_t i, char32_t* cp) {
  int32_t c = 0;
  int n = decode(s, i, &c);
  // On failure the caller's *cp is left untouched.
  if (n > 0) *cp = static_cast<char32_t>(c);
  return n;
}

// Tab and line feed are controls, so they give false here although trim strips them.
bool is_space_separator(char32_t cp) {
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

bool is_letter_or_number(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

// Decimal digits of any script qualify, but "²" does not, as its category is other number.
bool is_decimal_digit(char32_t cp) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_ND;
}

char32_t upper_code_point(char32_t cp) {
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
}

// Returns a single code point, so U+0130 cannot get the two-code-point form that lower_unicode
// writes.
char32_t lower_code_point(char32_t cp) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

// Zero-width characters such as combining marks also count as one cell.
int display_cells(char32_t cp) {
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) == 2 ? 2 : 1;
}

}  // namespace zephol

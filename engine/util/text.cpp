#include "util/text.h"

#include <utf8proc.h>

namespace zephol {

namespace {
// Decodes one code point at s[i]; returns its length, or -1 for an invalid byte.
int decode(std::string_view s, size_t i, int32_t* cp) {
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                        static_cast<utf8proc_ssize_t>(s.size() - i), cp);
  return n > 0 ? static_cast<int>(n) : -1;
}

bool is_space_cp(int32_t cp) {
  if (cp == ' ' || (cp >= 0x09 && cp <= 0x0d) || cp == 0x1c || cp == 0x1d || cp == 0x1e ||
      cp == 0x1f || cp == 0x85 || cp == 0xa0)
    return true;
  auto cat = utf8proc_category(cp);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

void append_cp(std::string& out, int32_t cp) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}
}  // namespace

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
    size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    int32_t cp;
    int n = decode(s, k, &cp);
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
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) { ++i; continue; }
    int32_t cp;
    int n = decode(s, i, &cp);
    if (n < 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

std::string sanitize_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) { out.push_back(s[i++]); continue; }
    int32_t cp;
    int n = decode(s, i, &cp);
    if (n < 0) { out += "\xEF\xBF\xBD"; ++i; continue; }
    out.append(s.substr(i, static_cast<size_t>(n)));
    i += static_cast<size_t>(n);
  }
  return out;
}

std::u32string to_code_points(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    int32_t cp;
    int n = decode(s, i, &cp);
    if (n < 0) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(static_cast<char32_t>(cp));
      i += static_cast<size_t>(n);
    }
  }
  return out;
}

size_t utf8_length(std::string_view s) {
  size_t count = 0, i = 0;
  while (i < s.size()) {
    int32_t cp;
    int n = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : decode(s, i, &cp);
    i += n < 0 ? 1 : static_cast<size_t>(n);
    ++count;
  }
  return count;
}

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

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  if (from.empty()) return s;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

bool is_truthy(std::string_view s) {
  std::string v = lower_unicode(trim(s));
  return v == "true" || v == "1" || v == "yes" || v == "y";
}

}  // namespace zephol

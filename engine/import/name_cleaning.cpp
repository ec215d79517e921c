#include "import/name_cleaning.h"

#include <array>

#include "util/text.h"
#include "zmd/models.h"
#include "zmd/name_rules.h"
#include "zmd/scan.h"

namespace zephol {

namespace {

// One line: every line break, tab and other ASCII control character becomes a space, and
// runs of spaces made that way collapse.
std::string one_line(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  bool last_space = false;
  for (char c : raw) {
    bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    if (control) {
      if (!last_space) out.push_back(' ');
      last_space = true;
      continue;
    }
    out.push_back(c);
    last_space = c == ' ';
  }
  return out;
}

// "[[" -> "[", "]]" -> "]", ">>" -> ">" until none is left.
std::string undouble(std::string s) {
  for (bool changed = true; changed;) {
    changed = false;
    for (std::string_view pair : {"[[", "]]", ">>"}) {
      size_t at;
      while ((at = s.find(pair)) != std::string::npos) {
        s.erase(at, 1);
        changed = true;
      }
    }
  }
  return s;
}

// A name ending in "]" would let the reference close one bracket early.
std::string brackets_to_parentheses(std::string s) {
  for (char& c : s) {
    if (c == '[') c = '(';
    if (c == ']') c = ')';
  }
  return s;
}

}  // namespace

std::string clean_entity_name(std::string_view raw) {
  std::string s = undouble(one_line(raw));
  if (!s.empty() && s.back() == ']') s = brackets_to_parentheses(s);
  // What the reader does to a raw name; repeated because dropping an inline type can
  // leave a name that again ends in one.
  for (;;) {
    std::string next(zmdscan::normalize_name(s));
    if (next == s) break;
    s = std::move(next);
  }
  if (!s.empty() && s.back() == ']') s = brackets_to_parentheses(s);
  return s;
}

std::string clean_label(std::string_view raw) { return trim(undouble(one_line(raw))); }

std::string clean_field_key(std::string_view raw) {
  std::string s = undouble(trim(one_line(raw)));
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == ':') {
      out.push_back('_');
    } else if (c != '[' && c != ']') {
      out.push_back(c);
    }
  }
  while (!out.empty() && out[0] == '>') out.erase(0, 1);
  return out;
}

std::string clean_value(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  bool in_space = false;
  for (size_t i = 0, len; i < raw.size(); i += len) {
    if (zmdscan::is_space_at(raw, i, &len)) {
      in_space = true;
      continue;
    }
    if (in_space && !out.empty()) out.push_back(' ');
    in_space = false;
    out.append(raw.substr(i, len));
  }
  return out;
}

std::string map_entity_type(std::string_view raw) {
  std::string type = lower_unicode(clean_label(raw));
  static const std::array<std::pair<std::string_view, std::string_view>, 5> kSpellings = {{
      {"people", "person"},
      {"human", "person"},
      {"organisation", "organization"},
      {"todo", "task"},
      {"to-do", "task"},
  }};
  for (const auto& [spelling, ours] : kSpellings)
    if (type == spelling) return std::string(ours);
  return type;
}

std::string NameCleaner::operator()(const std::string& raw) {
  std::string name = clean_entity_name(raw);
  std::string plain = trim(raw);
  if (name != plain && reported_.insert(plain).second) report_.push_back({plain, name});
  return name;
}

}  // namespace zephol

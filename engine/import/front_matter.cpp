/*
 * Cuts a note into the "---" block at its top and the body below it, and turns the block into
 * ordered key/value entries. split_front_matter works on line views that point into the input,
 * with a single index that moves past continuation lines as a value consumes them. The raw pieces
 * go through scalar or inline_list, which return owned strings, so the result doesn't depend on
 * the input buffer. Lines that fit no known shape are passed over without an error.
 */
#include "import/front_matter.h"

#include "util/text.h"

namespace zephol {

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  // The <= lets text ending in '\n' yield a final empty line: "a\n" gives "a" and "". Rejoining
  // the body with '\n' between lines depends on that to restore the last newline.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    pos = end + 1;
  }
  return out;
}

bool is_indented(std::string_view line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// A plain scalar loses a trailing " # comment"; quoted ones lose their quotes.
std::string scalar(std::string_view raw) {
  std::string s = trim(raw);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      // The bound keeps a backslash just before the closing quote literal. Escaped n and t turn
      // into spaces, so the value stays on one line.
      if (s[i] == '\\' && i + 2 < s.size()) {
        char n = s[++i];
        out.push_back(n == 'n' ? ' ' : n == 't' ? ' ' : n);
      } else {
        out.push_back(s[i]);
      }
    }
    return out;
  }
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'')
    return replace_all(s.substr(1, s.size() - 2), "''", "'");
  // The space is required, so "C#" stays whole while "true # comment" becomes "true".
  size_t comment = s.find(" #");
  if (comment != std::string::npos) s = trim(s.substr(0, comment));
  return s;
}

// "[a, 'b, c', d]" -> a | b, c | d
std::vector<std::string> inline_list(std::string_view raw) {
  std::vector<std::string> items;
  // The caller has checked for '[' in front and ']' at the back, so there are at least two
  // characters and the subtraction can't wrap.
  std::string_view inner = raw.substr(1, raw.size() - 2);
  std::string current;
  char quote = 0;
  for (char c : inner) {
    if (quote) {
      // Quotes stay in the item, because scalar needs them to recognise and unquote it.
      current.push_back(c);
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
      current.push_back(c);
    } else if (c == ',') {
      if (!trim(current).empty()) items.push_back(scalar(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!trim(current).empty()) items.push_back(scalar(current));
  return items;
}

}  // namespace

FrontMatter split_front_matter(std::string_view text) {
  FrontMatter out;
  std::vector<std::string_view> lines = lines_of(text);
  if (lines.empty() || trim(lines[0]) != "---") {
    out.body = std::string(text);
    return out;
  }
  size_t close = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string t = trim(lines[i]);
    if (t == "---" || t == "...") {
      close = i;
      break;
    }
  }
  if (close == 0) {  // never closed: not front matter
    out.body = std::string(text);
    return out;
  }
  for (size_t i = close + 1; i < lines.size(); ++i) {
    out.body += lines[i];
    if (i + 1 < lines.size()) out.body += '\n';
  }

  auto set = [&](const std::string& key, FrontMatterValue value) {
    // A repeated key keeps its first position and takes the later value.
    for (auto& [k, v] : out.entries) {
      if (k == key) {
        v = std::move(value);
        return;
      }
    }
    out.entries.emplace_back(key, std::move(value));
  };
  for (size_t i = 1; i < close; ++i) {
    std::string_view line = lines[i];
    if (line.empty() || is_indented(line) || line[0] == '#' || line[0] == '-') continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    if (colon + 1 < line.size() && line[colon + 1] != ' ' && line[colon + 1] != '\t') continue;
    std::string key = scalar(line.substr(0, colon));
    std::string rest = trim(line.substr(colon + 1));
    FrontMatterValue value;
    if (!rest.empty() && rest.front() == '[' && rest.back() == ']') {
      value.is_list = true;
      value.items = inline_list(rest);
    } else if (rest == "|" || rest == ">" || rest == "|-" || rest == ">-") {
      std::vector<std::string> parts;
      while (i + 1 < close && (is_indented(lines[i + 1]) || trim(lines[i + 1]).empty()))
        parts.push_back(trim(lines[++i]));
      value.scalar = trim(join(parts, " "));
    } else if (rest.empty()) {
      // "- item" lines make a list; an indented mapping is passed over.
      bool nested = false;
      while (i + 1 < close && (is_indented(lines[i + 1]) || lines[i + 1].rfind("- ", 0) == 0 ||
                               trim(lines[i + 1]) == "-")) {
        std::string t = trim(lines[++i]);
        if (t.rfind("-", 0) == 0) {
          std::string item = scalar(t.substr(1));
          if (!item.empty()) value.items.push_back(item);
        } else {
          nested = true;
        }
      }
      // Skipping set leaves out a key that holds just a mapping; a key with nothing below it is
      // still recorded, with an empty scalar.
      if (nested && value.items.empty()) continue;
      value.is_list = !value.items.empty();
    } else {
      value.scalar = scalar(rest);
    }
    set(key, std::move(value));
  }
  return out;
}

}  // namespace zephol

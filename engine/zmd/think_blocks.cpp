/*
 * Strips code fences and lifts think blocks out of a text in single left-to-right passes.
 * capture_thinks finds a header line and its closing line, hands the type, attribute text and body
 * to build_think, and copies what lies between blocks to the output. build_think reads the
 * attributes into a map, then scans the trimmed body for soft tags and then-lines. Both the tags
 * and the host attribute go through host_id, so they come out in the same form and can be
 * compared.
 */
#include "zmd/think_blocks.h"

#include <algorithm>
#include <unordered_map>

#include "util/text.h"
#include "zmd/patterns.h"
#include "zmd/scan.h"

namespace zephol::zmdscan {

std::string remove_fences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    size_t open = text.find("```", pos);
    if (open == std::string_view::npos) break;
    size_t close = text.find("```", open + 3);
    // A fence that is never closed is kept, with all the text after it. "a```b```c```d" becomes
    // "ac```d".
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    pos = close + 3;
  }
  out.append(text.substr(pos));
  return out;
}

namespace {

// `(\w+)=("(?:[^"\\]|\\.)*"|\S+)` over the attribute text; later keys replace earlier.
std::unordered_map<std::string, std::string> parse_attributes(std::string_view s) {
  std::unordered_map<std::string, std::string> out;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    size_t len;
    if (!is_word_at(s, i, &len)) {
      i += len;
      continue;
    }
    size_t key_begin = i;
    while (i < n && is_word_at(s, i, &len)) i += len;
    if (i >= n || s[i] != '=') continue;  // a word not followed by "=": go on after it
    std::string_view key = s.substr(key_begin, i - key_begin);
    size_t v = i + 1;
    if (v >= n) break;
    // Stays npos until a closing quote is found; an unclosed quoted value is then read again as a
    // plain run up to the next white space.
    size_t value_end = std::string_view::npos;
    if (s[v] == '"') {
      size_t k = v + 1;
      while (k < n) {
        if (s[k] == '"') {
          value_end = k + 1;
          break;
        }
        if (s[k] == '\\') {
          if (k + 1 >= n || s[k + 1] == '\n') break;
          size_t l2;
          decode_at(s, k + 1, &l2);
          // Steps over the backslash and the whole code point after it, so an escaped quote does
          // not end the value.
          k += 1 + l2;
          continue;
        }
        ++k;
      }
    }
    if (value_end == std::string_view::npos) {  // \S+
      size_t k = v;
      while (k < n && !is_space_at(s, k, &len)) k += len;
      // White space right after "=" means no value: nothing is stored for the key and the scan
      // goes on from there.
      if (k == v) {
        i = v;
        continue;
      }
      value_end = k;
    }
    std::string value(s.substr(v, value_end - v));
    // The size test keeps a lone quote mark as it is. The quoted value "a \"b\"" is stored as a
    // "b".
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
      value = replace_all(std::move(value), "\\\"", "\"");
      value = replace_all(std::move(value), "\\\\", "\\");
    }
    out.insert_or_assign(std::string(key), std::move(value));
    i = value_end;
  }
  return out;
}

// The id of the `on` attribute and of a soft tag: trimmed; the name inside the first
// reference when there is one; trimmed, lower-cased, spaces made underscores.
std::string host_id(std::string_view value) {
  // " [[@Ada Lee]] " gives "ada_lee": the scanner splits off the sigil, and the name alone is
  // used. When "[[" opens no complete reference, the whole trimmed value is used.
  std::string_view v = trim_view(value);
  if (v.find("[[") != std::string_view::npos) {
    RefScanner scanner(v);
    size_t pos = 0;
    RefMatch m;
    if (scanner.next(pos, m)) v = m.name;
  }
  std::string id = lower(trim_view(v));
  for (char& c : id) {
    // Only the plain space is replaced; a tab or other white space inside the name stays.
    if (c == ' ') c = '_';
  }
  return id;
}

ZMDThink build_think(std::string_view type, std::string_view attr_text, std::string_view body) {
  ZMDThink think;
  think.type = std::string(type);
  auto attrs = parse_attributes(attr_text);
  std::string_view b = trim_view(body);
  think.body = std::string(b);
  // Soft tags: @[[sigil? name-without-brackets]].
  size_t pos = 0;
  while ((pos = b.find("@[[", pos)) != std::string_view::npos) {
    const size_t start = pos + 3;
    size_t k = start;
    while (k < b.size() && b[k] != '[' && b[k] != ']') ++k;
    const bool closed = k + 1 < b.size() && b[k] == ']' && b[k + 1] == ']';
    size_t name_begin = std::string_view::npos;
    if (closed) {
      // The sigil is dropped only when a name follows it: "@[[!Ada]]" gives "ada", while "@[[!]]"
      // gives "!".
      if (start < b.size() && is_sigil(b[start]) && k > start + 1) {
        name_begin = start + 1;
      } else if (k > start) {
        name_begin = start;
      }
    }
    if (name_begin == std::string_view::npos) {
      // Moves on by one byte only, so a tag that starts inside a failed one is still found:
      // "@[[a@[[b]]" yields "b".
      pos += 1;
      continue;
    }
    std::string id = host_id(b.substr(name_begin, k - name_begin));
    // A name of white space alone gives an empty id and is dropped. Repeats are dropped too, so
    // mentions keep the order of first appearance.
    if (!id.empty() &&
        std::find(think.mentions.begin(), think.mentions.end(), id) == think.mentions.end()) {
      think.mentions.push_back(std::move(id));
    }
    pos = k + 2;
  }
  // then-lines: "then>" and one token alone on its line.
  size_t line_start = 0;
  // With "<=" an empty last line still gets its turn; the npos test at the bottom ends the loop.
  while (line_start <= b.size()) {
    size_t nl = b.find('\n', line_start);
    std::string_view line = b.substr(
        line_start, nl == std::string_view::npos ? std::string_view::npos : nl - line_start);
    std::string_view t = trim_view(line);
    if (t.substr(0, 5) == "then>") {
      std::string_view token = trim_view(t.substr(5));
      // "then> go" records "go"; "then> go home" records nothing, because of the space inside.
      bool single = !token.empty();
      for (size_t i = 0, len; single && i < token.size(); i += len) {
        if (is_space_at(token, i, &len)) single = false;
      }
      if (single) think.then.emplace_back(token);
    }
    if (nl == std::string_view::npos) break;
    line_start = nl + 1;
  }
  // A missing key reads as empty text. The views point into attrs, which must not change while
  // they are in use.
  auto get = [&](const char* key) -> std::string_view {
    auto it = attrs.find(key);
    return it == attrs.end() ? std::string_view() : std::string_view(it->second);
  };
  think.host = host_id(get("on"));
  std::string_view by = get("by");
  while (!by.empty() && by.front() == '@') by.remove_prefix(1);
  think.author = std::string(trim_view(by));
  think.at = std::string(trim_view(get("at")));
  think.think_id = std::string(trim_view(get("id")));
  if (think.type == "todo") {
    think.status = lower(trim_view(get("status")));
    think.due = std::string(trim_view(get("due")));
  }
  std::string deleted = lower(trim_view(get("deleted")));
  think.deleted = deleted == "true" || deleted == "1" || deleted == "yes";
  return think;
}

}  // namespace

bool capture_thinks(std::string_view s, std::vector<ZMDThink>& thinks, std::string& out) {
  if (find_text(s, "@@") == std::string_view::npos) return false;
  const size_t n = s.size();
  out.clear();
  // End of the input already dealt with, copied or captured. A closing line cannot end at 0, so 0
  // also means that no block was found.
  size_t copied = 0;
  size_t ls = 0;  // a line start
  while (ls < n) {
    // The next line at or after ls that starts with "@@".
    if (s.compare(ls, 2, "@@") != 0) {
      const size_t q = find_text(s, "\n@@", ls);
      if (q == std::string_view::npos) break;
      ls = q + 1;
    }
    size_t next_line = s.find('\n', ls);
    std::string_view type;
    for (std::string_view t : THINK_TYPES) {
      if (s.compare(ls + 2, t.size(), t) == 0) {
        type = t;
        break;
      }
    }
    const size_t after_type = ls + 2 + type.size();
    size_t len;
    // The type must end at a word boundary, so a longer word that merely begins with a type opens
    // no block. A header on the last line cannot open one either, having no line feed.
    if (!type.empty() && (after_type >= n || !is_word_at(s, after_type, &len)) &&
        next_line != std::string_view::npos) {
      // The closing line: the first later line holding only "@@" and spaces or tabs,
      // preceded by a line feed that comes after the header's own.
      size_t close_end = std::string_view::npos, body_end = 0;
      size_t j = find_text(s, "\n@@", next_line + 1);
      while (j != std::string_view::npos) {
        size_t k = j + 3;
        while (k < n && (s[k] == ' ' || s[k] == '\t')) ++k;
        if (k >= n || s[k] == '\n') {
          body_end = j;
          close_end = k;
          break;
        }
        j = find_text(s, "\n@@", j + 1);
      }
      if (close_end == std::string_view::npos) break;  // no later block can close either
      thinks.push_back(build_think(type, s.substr(after_type, next_line - after_type),
                                   s.substr(next_line + 1, body_end - (next_line + 1))));
      out.append(s.substr(copied, ls - copied));
      copied = close_end;
      next_line = s.find('\n', close_end);
    }
    if (next_line == std::string_view::npos) break;
    ls = next_line + 1;
  }
  if (copied == 0) return false;
  out.append(s.substr(copied));
  return true;
}

}  // namespace zephol::zmdscan

// The ZMD reader. The passes run in a fixed order because that order decides canonical
// spellings, reference counts and which type wins; each pass reads the masked body once.
#include "zmd/parser.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "util/text.h"
#include "util/time.h"
#include "zmd/patterns.h"
#include "zmd/regex.h"
#include "zmd/scan.h"

namespace zephol {

using namespace zmdscan;

std::optional<std::string_view> edge_field_role(std::string_view name) {
  for (const auto& [field, role] : DAG_EDGE_FIELDS) {
    if (field == name) return role;
  }
  for (const auto& [field, role] : CONTAINMENT_EDGE_FIELDS) {
    if (field == name) return role;
  }
  return std::nullopt;
}

bool is_dag_edge_field(std::string_view name) {
  for (const auto& entry : DAG_EDGE_FIELDS) {
    if (entry.first == name) return true;
  }
  return false;
}

bool is_containment_edge_field(std::string_view name) {
  for (const auto& entry : CONTAINMENT_EDGE_FIELDS) {
    if (entry.first == name) return true;
  }
  return false;
}

namespace {

constexpr std::string_view kRightArrow = "\xE2\x86\x92";  // U+2192
constexpr std::string_view kLeftArrow = "\xE2\x86\x90";   // U+2190

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string spaces_to_underscores(std::string s) {
  for (char& c : s) {
    if (c == ' ') c = '_';
  }
  return s;
}

// ------------------------------------------------------------------------------------
// Names
// ------------------------------------------------------------------------------------

// The type word of a trailing inline type (`\s+#([A-Za-z][\w-]*)\s*$`) and where the
// match starts, or nullopt.
struct InlineType {
  size_t cut;
  std::string_view word;
};
std::optional<InlineType> find_inline_type(std::string_view s) {
  if (s.find('#') == std::string_view::npos) return std::nullopt;
  size_t z = s.size();  // end of the type word: strip trailing space
  while (z > 0) {
    size_t k = prev_start(s, z), len;
    if (!is_space_at(s, k, &len)) break;
    z = k;
  }
  size_t r = z;  // start of the run of word characters and hyphens before z
  while (r > 0) {
    size_t k = prev_start(s, r), len;
    if (s[k] != '-' && !is_word_at(s, k, &len)) break;
    r = k;
  }
  if (r == z || r == 0 || s[r - 1] != '#') return std::nullopt;
  const char first = s[r];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return std::nullopt;
  size_t cut = r - 1;  // the "#"; the space run before it must not be empty
  size_t w = cut;
  while (w > 0) {
    size_t k = prev_start(s, w), len;
    if (!is_space_at(s, k, &len)) break;
    w = k;
  }
  if (w == cut) return std::nullopt;
  return InlineType{w, s.substr(r, z - r)};
}

// Name normalisation: trim; drop a leading run of non-word characters (with the space
// after it); trim; drop one trailing inline type; trim. The result is a view into `raw`.
std::string_view normalize_name(std::string_view raw) {
  std::string_view t = trim_view(raw);
  size_t i = 0, len;
  while (i < t.size() && !is_word_at(t, i, &len)) i += len;
  if (i) t = trim_view(t.substr(i));
  if (auto it = find_inline_type(t)) t = trim_view(t.substr(0, it->cut));
  return t;
}

// ------------------------------------------------------------------------------------
// Lines
// ------------------------------------------------------------------------------------

struct Line {
  std::string_view text;  // trimmed
  size_t ref_begin = 0;   // this line's references in the body's reference list
  size_t ref_end = 0;
  int8_t relation = -1;  // unknown until asked
  bool has_ref() const { return ref_end > ref_begin; }
  bool starts_gg() const { return text.size() >= 2 && text[0] == '>' && text[1] == '>'; }
};

// The per-line field pattern `^>>(\S+?):\s*(.+)` on a trimmed line.
struct FieldLine {
  std::string_view name;
  std::string_view value;  // trimmed, non-empty
};
std::optional<FieldLine> match_field_line(std::string_view t) {
  if (t.size() < 4 || t[0] != '>' || t[1] != '>') return std::nullopt;
  size_t i = 2, len;
  if (is_space_at(t, i, &len)) return std::nullopt;
  i += len;
  while (i < t.size()) {
    if (t[i] == ':') {
      if (i + 1 >= t.size()) return std::nullopt;
      std::string_view value = trim_view(t.substr(i + 1));
      if (value.empty()) return std::nullopt;
      return FieldLine{t.substr(2, i - 2), value};
    }
    if (is_space_at(t, i, &len)) return std::nullopt;
    i += len;
  }
  return std::nullopt;
}

// Reads up to `count` decimal digits of any script at s[i]; returns false when fewer.
bool read_digits(std::string_view s, size_t& i, int count, int* value) {
  int v = 0;
  for (int k = 0; k < count; ++k) {
    if (i >= s.size()) return false;
    size_t len;
    char32_t cp = decode_at(s, i, &len);
    int d;
    if (!is_digit_cp(cp, &d)) return false;
    v = v * 10 + d;
    i += len;
  }
  *value = v;
  return true;
}

// A block timestamp line `^_(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}):(\d{2}))?`:
// seconds since the epoch, or nullopt when the line is none or names an impossible time.
std::optional<double> match_timestamp(std::string_view t) {
  if (t.empty() || t[0] != '_') return std::nullopt;
  size_t i = 1;
  int y, mo, d;
  if (!read_digits(t, i, 4, &y) || i >= t.size() || t[i++] != '-') return std::nullopt;
  if (!read_digits(t, i, 2, &mo) || i >= t.size() || t[i++] != '-') return std::nullopt;
  if (!read_digits(t, i, 2, &d)) return std::nullopt;
  int hh = 0, mm = 0, ss = 0;
  if (i < t.size() && (t[i] == ' ' || t[i] == 'T')) {
    size_t j = i + 1;
    int h2, m2, s2;
    if (read_digits(t, j, 2, &h2) && j < t.size() && t[j++] == ':' && read_digits(t, j, 2, &m2) &&
        j < t.size() && t[j++] == ':' && read_digits(t, j, 2, &s2)) {
      hh = h2;
      mm = m2;
      ss = s2;
    }
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return std::nullopt;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int month_days = kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
  if (d > month_days || hh > 23 || mm > 59 || ss > 59) return std::nullopt;
  const int64_t days = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  return static_cast<double>(days * 86400 + hh * 3600 + mm * 60 + ss);
}

// ------------------------------------------------------------------------------------
// Fences, thinks and the meta section
// ------------------------------------------------------------------------------------

// Removes every span from "```" to the next "```" (shortest, left to right).
std::string remove_fences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    size_t open = text.find("```", pos);
    if (open == std::string_view::npos) break;
    size_t close = text.find("```", open + 3);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    pos = close + 3;
  }
  out.append(text.substr(pos));
  return out;
}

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
          k += 1 + l2;
          continue;
        }
        ++k;
      }
    }
    if (value_end == std::string_view::npos) {  // \S+
      size_t k = v;
      while (k < n && !is_space_at(s, k, &len)) k += len;
      if (k == v) {
        i = v;
        continue;
      }
      value_end = k;
    }
    std::string value(s.substr(v, value_end - v));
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
  std::string_view v = trim_view(value);
  if (v.find("[[") != std::string_view::npos) {
    RefScanner scanner(v);
    size_t pos = 0;
    RefMatch m;
    if (scanner.next(pos, m)) v = m.name;
  }
  return spaces_to_underscores(lower(trim_view(v)));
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
      if (start < b.size() && is_sigil(b[start]) && k > start + 1) {
        name_begin = start + 1;
      } else if (k > start) {
        name_begin = start;
      }
    }
    if (name_begin == std::string_view::npos) {
      pos += 1;
      continue;
    }
    std::string id = host_id(b.substr(name_begin, k - name_begin));
    if (!id.empty() && std::find(think.mentions.begin(), think.mentions.end(), id) ==
                           think.mentions.end()) {
      think.mentions.push_back(std::move(id));
    }
    pos = k + 2;
  }
  // then-lines: "then>" and one token alone on its line.
  size_t line_start = 0;
  while (line_start <= b.size()) {
    size_t nl = b.find('\n', line_start);
    std::string_view line = b.substr(line_start, nl == std::string_view::npos
                                                     ? std::string_view::npos
                                                     : nl - line_start);
    std::string_view t = trim_view(line);
    if (starts_with(t, "then>")) {
      std::string_view token = trim_view(t.substr(5));
      bool single = !token.empty();
      for (size_t i = 0, len; single && i < token.size(); i += len) {
        if (is_space_at(token, i, &len)) single = false;
      }
      if (single) think.then.emplace_back(token);
    }
    if (nl == std::string_view::npos) break;
    line_start = nl + 1;
  }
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

// Captures the think blocks; when any was found, `out` receives the text without them and
// the result is true.
bool capture_thinks(std::string_view s, std::vector<ZMDThink>& thinks, std::string& out) {
  if (s.find("@@") == std::string_view::npos) return false;
  const size_t n = s.size();
  out.clear();
  size_t copied = 0;
  size_t ls = 0;  // a line start
  while (ls < n) {
    size_t next_line = s.find('\n', ls);
    if (s.compare(ls, 2, "@@") == 0) {
      std::string_view type;
      for (std::string_view t : THINK_TYPES) {
        if (s.compare(ls + 2, t.size(), t) == 0) {
          type = t;
          break;
        }
      }
      size_t after_type = ls + 2 + type.size();
      size_t len;
      if (!type.empty() && (after_type >= n || !is_word_at(s, after_type, &len)) &&
          next_line != std::string_view::npos) {
        // The closing line: the first later line holding only "@@" and spaces or tabs,
        // preceded by a line feed that comes after the header's own.
        size_t close_end = std::string_view::npos, body_end = 0;
        size_t j = s.find('\n', next_line + 1);
        while (j != std::string_view::npos) {
          if (s.compare(j + 1, 2, "@@") == 0) {
            size_t k = j + 3;
            while (k < n && (s[k] == ' ' || s[k] == '\t')) ++k;
            if (k >= n || s[k] == '\n') {
              body_end = j;
              close_end = k;
              break;
            }
          }
          j = s.find('\n', j + 1);
        }
        if (close_end == std::string_view::npos) break;  // no later block can close either
        thinks.push_back(build_think(type, s.substr(after_type, next_line - after_type),
                                     s.substr(next_line + 1, body_end - (next_line + 1))));
        out.append(s.substr(copied, ls - copied));
        copied = close_end;
        next_line = s.find('\n', close_end);
      }
    }
    if (next_line == std::string_view::npos) break;
    ls = next_line + 1;
  }
  if (copied == 0) return false;
  out.append(s.substr(copied));
  return true;
}

// Marks `@(\w+)`, `#(\w+)` and `!(\d+\.?\d*)`, in text order.
template <class Fn>
void for_each_word_mark(std::string_view s, char sign, Fn fn) {
  size_t pos = 0;
  while ((pos = s.find(sign, pos)) != std::string_view::npos) {
    size_t i = pos + 1, len;
    while (i < s.size() && is_word_at(s, i, &len)) i += len;
    if (i > pos + 1) {
      fn(s.substr(pos + 1, i - pos - 1));
      pos = i;
    } else {
      pos += 1;
    }
  }
}
template <class Fn>
void for_each_confidence_mark(std::string_view s, Fn fn) {
  size_t pos = 0;
  while ((pos = s.find('!', pos)) != std::string_view::npos) {
    size_t i = pos + 1, len;
    std::string number;
    auto digits = [&] {
      size_t count = 0;
      while (i < s.size()) {
        int d;
        char32_t cp = decode_at(s, i, &len);
        if (!is_digit_cp(cp, &d)) break;
        number.push_back(static_cast<char>('0' + d));
        i += len;
        ++count;
      }
      return count;
    };
    if (digits() == 0) {
      pos += 1;
      continue;
    }
    if (i < s.size() && s[i] == '.') {
      number.push_back('.');
      ++i;
      digits();
    }
    fn(std::strtod(number.c_str(), nullptr));
    pos = i;
  }
}
bool has_word_mark(std::string_view s, char sign) {
  bool found = false;
  for_each_word_mark(s, sign, [&](std::string_view) { found = true; });
  return found;
}

// ------------------------------------------------------------------------------------
// The parse
// ------------------------------------------------------------------------------------

class Parser {
 public:
  explicit Parser(ZMDDocument& doc) : doc_(doc) {}
  void run(std::string_view input);

 private:
  // Registration: returns the entity's position, or npos for a name that normalises to "".
  size_t register_name(std::string_view raw, std::string_view sigil);
  // The first registered spelling equal to `name` ignoring case, or `name` itself.
  std::string canonical(std::string_view name) const;
  size_t find_entity(std::string_view key) const { return doc_.entities.index_of(key); }
  bool is_relation(Line& line) const {
    if (line.relation < 0) line.relation = has_arrow_edge(line.text) ? 1 : 0;
    return line.relation == 1;
  }
  const RefMatch& first_ref(const Line& line) const { return refs_[line.ref_begin]; }
  const RefMatch& last_ref(const Line& line) const { return refs_[line.ref_end - 1]; }

  void split_lines();
  void arrow_edges(bool backward);
  void loose_edges();
  void document_fields();
  void field_ownership();
  void edge_fields();
  void inline_types();
  void state_changes();
  void meta_and_agents(std::string_view meta);
  void aliases();
  void semantic_groups();
  void prose();

  ZMDDocument& doc_;
  std::string_view body_;
  std::vector<RefMatch> refs_;  // every reference of the body, in order
  std::vector<Line> lines_;
  std::unordered_map<std::string, size_t> folded_keys_;  // lower-cased key → entity position
  // Lower-cases `name` into folded_, a buffer reused across look-ups.
  void fold(std::string_view name) const;
  mutable std::string folded_;
  struct FieldSpan {
    size_t begin, end;
  };
  std::vector<FieldSpan> field_spans_;
};

void Parser::fold(std::string_view name) const {
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) {
    folded_ = lower(name);
    return;
  }
  folded_.assign(name);
  for (char& c : folded_) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::string Parser::canonical(std::string_view name) const {
  fold(name);
  auto it = folded_keys_.find(folded_);
  if (it == folded_keys_.end()) return std::string(name);
  return doc_.entities.entry(it->second).first;
}

size_t Parser::register_name(std::string_view raw, std::string_view sigil) {
  std::string_view name = normalize_name(raw);
  if (name.empty()) return OrderedMap<ZMDEntity>::npos;
  fold(name);
  auto it = folded_keys_.find(folded_);
  if (it != folded_keys_.end()) {
    ZMDEntity& e = doc_.entities.entry(it->second).second;
    e.references += 1;
    if (!sigil.empty() && e.sigil.empty()) {
      e.sigil = std::string(sigil);
      e.type = std::string(sigil_type(sigil));
    }
    return it->second;
  }
  ZMDEntity e;
  e.name = std::string(name);
  e.type = std::string(sigil_type(sigil));
  e.sigil = std::string(sigil);
  e.references = 1;
  const size_t pos = doc_.entities.size();
  std::string key = e.name;
  doc_.entities.insert_or_assign(std::move(key), std::move(e));
  folded_keys_.emplace(folded_, pos);
  return pos;
}

void Parser::split_lines() {
  size_t r = 0;
  size_t start = 0;
  const size_t n = body_.size();
  lines_.reserve(static_cast<size_t>(std::count(body_.begin(), body_.end(), '\n')) + 1);
  while (true) {
    size_t nl = body_.find('\n', start);
    size_t end = nl == std::string_view::npos ? n : nl;
    Line line;
    line.text = trim_view(body_.substr(start, end - start));
    line.ref_begin = r;
    while (r < refs_.size() && refs_[r].begin < end) ++r;
    line.ref_end = r;
    lines_.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

void Parser::arrow_edges(bool backward) {
  for (const ArrowMatch& m : find_arrows(body_, backward)) {
    const RefMatch& src = backward ? m.second : m.first;
    const RefMatch& dst = backward ? m.first : m.second;
    if (normalize_name(src.name).empty() || normalize_name(dst.name).empty()) continue;
    size_t s = register_name(src.name, src.sigil);
    size_t t = register_name(dst.name, dst.sigil);
    ZMDEdge edge;
    edge.source = doc_.entities.entry(s).first;
    edge.target = doc_.entities.entry(t).first;
    edge.label = std::string(trim_view(m.label));
    edge.direction = backward ? "backward" : "forward";
    doc_.edges.push_back(std::move(edge));
  }
}

void Parser::loose_edges() {
  if (body_.find(kRightArrow) == std::string_view::npos) return;
  std::unordered_set<std::string> pairs;
  for (const ZMDEdge& e : doc_.edges) pairs.insert(lower(e.source) + '\n' + lower(e.target));
  bool have_last = false;
  std::string last_name, last_sigil;
  for (const Line& line : lines_) {
    const std::string_view t = line.text;
    const bool has_arrow_char = t.find(kRightArrow) != std::string_view::npos ||
                                t.find(kLeftArrow) != std::string_view::npos;
    if (line.has_ref() && !has_arrow_char) {
      const RefMatch& r = first_ref(line);
      last_name = std::string(trim_view(r.name));
      last_sigil = std::string(r.sigil);
      have_last = true;
      continue;
    }
    if (!have_last || !starts_with(t, kRightArrow)) continue;
    // →(?:\((.+?)\))?\s*.*?\[\[([!?*>@~]?)(.+?)\]\]
    RefScanner scanner(t);
    RefMatch target;
    std::string_view label;
    bool found = false;
    const size_t after = kRightArrow.size();
    if (t.size() > after + 1 && t[after] == '(') {
      size_t close = t.find(')', after + 2);
      if (close != std::string_view::npos) {
        size_t pos = close + 1;
        if (scanner.next(pos, target)) {
          label = t.substr(after + 1, close - after - 1);
          found = true;
        }
      }
    }
    if (!found) {
      RefScanner plain(t);
      size_t pos = after;
      found = plain.next(pos, target);
    }
    if (!found) continue;
    std::string target_name(trim_view(target.name));
    std::string pair = lower(last_name) + '\n' + lower(target_name);
    if (lower(last_name) == lower(target_name) || pairs.count(pair)) continue;
    ZMDEdge edge;
    edge.source = last_name;
    edge.target = target_name;
    edge.label = std::string(trim_view(label));
    doc_.edges.push_back(std::move(edge));
    pairs.insert(std::move(pair));
    register_name(last_name, last_sigil);
    register_name(target.name, target.sigil);
  }
}

void Parser::document_fields() {
  const std::string_view s = body_;
  const size_t n = s.size();
  size_t ls = 0;
  while (ls < n) {
    size_t match_end = std::string_view::npos;
    if (s.compare(ls, 2, ">>") == 0 && ls + 2 < n) {
      size_t i = ls + 2, len;
      bool ok = !is_space_at(s, i, &len);
      size_t colon = std::string_view::npos;
      if (ok) {
        i += len;
        while (i < n) {
          if (s[i] == ':') {
            colon = i;
            break;
          }
          if (is_space_at(s, i, &len)) break;
          i += len;
        }
      }
      if (colon != std::string_view::npos) {
        size_t content = skip_space(s, colon + 1);
        bool matched = true;
        if (content >= n) {
          if (content > colon + 1) {
            content = prev_start(s, n);
          } else {
            matched = false;
          }
        }
        if (matched) {
          size_t first_len;
          decode_at(s, content, &first_len);
          size_t p = content + first_len;
          while (true) {
            p = s.find('\n', p);
            if (p == std::string_view::npos) {
              p = n;
              break;
            }
            if (p + 1 < n && (s[p + 1] == '\n' || (s[p + 1] == '>' && p + 2 < n && s[p + 2] == '>')))
              break;
            ++p;
          }
          // Clean the content: trimmed; first line as is, later lines trimmed, empty ones
          // dropped.
          std::string_view raw = trim_view(s.substr(content, p - content));
          std::string cleaned;
          size_t start = 0;
          bool first = true;
          while (true) {
            size_t nl = raw.find('\n', start);
            std::string_view part =
                raw.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
            if (first) {
              cleaned.append(part);
              first = false;
            } else {
              std::string_view tp = trim_view(part);
              if (!tp.empty()) {
                cleaned.push_back('\n');
                cleaned.append(tp);
              }
            }
            if (nl == std::string_view::npos) break;
            start = nl + 1;
          }
          doc_.fields.insert_or_assign(std::string(s.substr(ls + 2, colon - ls - 2)),
                                       std::move(cleaned));
          field_spans_.push_back({ls, p});
          match_end = p;
        }
      }
    }
    size_t from = match_end == std::string_view::npos ? ls : match_end;
    size_t nl = s.find('\n', from);
    if (nl == std::string_view::npos) break;
    ls = nl + 1;
  }
}

void Parser::field_ownership() {
  double ts = 0.0;
  std::string_view owner;
  bool owner_set = false;
  size_t owner_entity = OrderedMap<ZMDEntity>::npos;
  for (Line& line : lines_) {
    const std::string_view t = line.text;
    if (t.empty()) continue;
    if (t[0] == '_') {
      if (auto stamp = match_timestamp(t)) ts = *stamp;
    }
    if (!line.starts_gg()) {
      if (line.has_ref() && !is_relation(line)) {
        owner = normalize_name(first_ref(line).name);
        owner_set = !owner.empty();
        owner_entity = OrderedMap<ZMDEntity>::npos;
        if (owner_set) {
          owner_entity = find_entity(owner);
          if (owner_entity == OrderedMap<ZMDEntity>::npos) owner_entity = find_entity(canonical(owner));
        }
      }
      continue;
    }
    if (!owner_set || owner_entity == OrderedMap<ZMDEntity>::npos) continue;
    auto field = match_field_line(t);
    if (!field) continue;
    ZMDEntity& e = doc_.entities.entry(owner_entity).second;
    if (starts_with(field->name, "_visibility_")) {
      e.field_visibility.insert_or_assign(std::string(field->name.substr(12)),
                                          std::string(field->value));
    } else {
      e.fields.insert_or_assign(std::string(field->name), std::string(field->value));
      e.field_ts.insert_or_assign(std::string(field->name), ts);
    }
  }
}

void Parser::edge_fields() {
  std::unordered_set<std::string> known;
  auto key_of = [](std::string_view a, std::string_view b, std::string_view c) {
    std::string k = lower(a);
    k.push_back('\n');
    k += lower(b);
    k.push_back('\n');
    k += lower(c);
    return k;
  };
  bool known_built = false;
  std::string_view owner;
  for (Line& line : lines_) {
    const std::string_view t = line.text;
    if (!line.starts_gg()) {
      if (line.has_ref() && !is_relation(line)) owner = normalize_name(first_ref(line).name);
      continue;
    }
    if (owner.empty()) continue;
    auto field = match_field_line(t);
    if (!field) continue;
    auto role = edge_field_role(lower(trim_view(field->name)));
    if (!role) continue;
    if (!known_built) {
      for (const ZMDEdge& e : doc_.edges) known.insert(key_of(e.source, e.target, e.label));
      known_built = true;
    }
    RefScanner scanner(field->value);
    size_t pos = 0;
    RefMatch r;
    while (scanner.next(pos, r)) {
      std::string_view target = normalize_name(r.name);
      if (target.empty()) continue;
      register_name(r.name, r.sigil);
      std::string o = canonical(owner);
      std::string tg = canonical(target);
      if (lower(o) == lower(tg)) continue;
      std::string key = key_of(o, tg, *role);
      if (!known.insert(key).second) continue;
      ZMDEdge edge;
      edge.source = std::move(o);
      edge.target = std::move(tg);
      edge.label = std::string(*role);
      doc_.edges.push_back(std::move(edge));
    }
  }
}

void Parser::inline_types() {
  for (const RefMatch& r : refs_) {
    if (r.name.find('#') == std::string_view::npos) continue;
    auto it = find_inline_type(r.name);
    if (!it) continue;
    std::string_view name = normalize_name(r.name);
    if (name.empty()) continue;
    size_t pos = find_entity(canonical(name));
    if (pos == OrderedMap<ZMDEntity>::npos) continue;
    doc_.entities.entry(pos).second.type = lower(it->word);
  }
  for (auto& [key, e] : doc_.entities) {
    const std::string* declared = e.fields.find("type");
    if (!declared) continue;
    std::string_view t = trim_view(*declared);
    if (!t.empty()) e.type = lower(t);
  }
}

void Parser::state_changes() {
  if (body_.find("]]:") == std::string_view::npos || body_.find("--") == std::string_view::npos)
    return;
  static const Regex re(
      "(*LF)\\[\\[([!?*>@~]?)(.+?)\\]\\]:[\\t-\\r\\x{1c}-\\x{20}\\x{85}\\p{Z}]*(.+?)"
      "[\\t-\\r\\x{1c}-\\x{20}\\x{85}\\p{Z}]*--[\\t-\\r\\x{1c}-\\x{20}\\x{85}\\p{Z}]*(.+?)$",
      PCRE2_MULTILINE);
  std::vector<Span> g;
  size_t pos = 0;
  while (pos <= body_.size() && re.search(body_, pos, g)) {
    ZMDStateChange sc;
    sc.entity = std::string(trim_view(g[2].of(body_)));
    sc.from_state = std::string(trim_view(g[3].of(body_)));
    sc.to_state = std::string(trim_view(g[4].of(body_)));
    doc_.state_changes.push_back(std::move(sc));
    register_name(g[2].of(body_), g[1].of(body_));
    pos = g[0].end > g[0].begin ? g[0].end : g[0].end + 1;
  }
}

void Parser::meta_and_agents(std::string_view meta) {
  bool meta_confidence = false;
  for_each_word_mark(meta, '@', [&](std::string_view a) { doc_.agents.emplace_back(a); });
  for_each_confidence_mark(meta, [&](double c) {
    doc_.confidence = c;
    meta_confidence = true;
  });
  for_each_word_mark(meta, '#', [&](std::string_view t) { doc_.tags.emplace_back(t); });
  for_each_word_mark(body_, '@', [&](std::string_view a) {
    if (std::find(doc_.agents.begin(), doc_.agents.end(), a) == doc_.agents.end())
      doc_.agents.emplace_back(a);
  });
  if (!doc_.confidence) {
    bool first = true;
    for_each_confidence_mark(body_, [&](double c) {
      if (first) doc_.confidence = c;
      first = false;
    });
  }
  (void)meta_confidence;
}

void Parser::aliases() {
  static constexpr std::string_view kPrefixes[] = {">>alias:", ">>\xEB\xB3\x84\xEC\xB9\xAD:",
                                                   ">>aliases:", ">>aka:"};
  OrderedMap<std::string> map;
  std::string_view owner;
  for (const Line& line : lines_) {
    const std::string_view t = line.text;
    if (line.has_ref()) owner = trim_view(last_ref(line).name);
    if (owner.empty() || !line.starts_gg()) continue;
    std::string_view rest;
    bool is_alias = false;
    for (std::string_view p : kPrefixes) {
      if (istarts_with_ascii(t, p)) {
        rest = t.substr(p.size());
        is_alias = true;
        break;
      }
    }
    if (!is_alias) continue;
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
      size_t comma = rest.find(',', start);
      std::string_view part = trim_view(
          rest.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (!part.empty()) names.emplace_back(part);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (ZMDEntity* e = doc_.entities.find(owner)) {
      for (const std::string& a : names) e->aliases.push_back(a);
    }
    for (const std::string& a : names) {
      std::string la = lower(a);
      map.insert_or_assign(la, std::string(owner));
      map.insert_or_assign(spaces_to_underscores(la), std::string(owner));
    }
  }
  if (map.empty()) return;
  doc_.alias_map = std::move(map);
  const auto& amap = doc_.alias_map;
  std::vector<bool> remove(doc_.entities.size(), false);
  bool any = false;
  for (size_t i = 0; i < doc_.entities.size(); ++i) {
    const std::string& key = doc_.entities.entry(i).first;
    const std::string* target = amap.find(lower(key));
    if (!target || *target == key) continue;
    size_t c = find_entity(*target);
    if (c == OrderedMap<ZMDEntity>::npos) continue;
    ZMDEntity& from = doc_.entities.entry(i).second;
    ZMDEntity& into = doc_.entities.entry(c).second;
    into.references += from.references;
    if (!from.sigil.empty() && into.sigil.empty()) {
      into.sigil = from.sigil;
      into.type = std::string(sigil_type(from.sigil));
    }
    for (const std::string& a : from.aliases) {
      if (std::find(into.aliases.begin(), into.aliases.end(), a) == into.aliases.end())
        into.aliases.push_back(a);
    }
    remove[i] = true;
    any = true;
  }
  if (any) {
    size_t index = 0;
    doc_.entities.erase_if([&](const auto&) { return remove[index++]; });
    folded_keys_.clear();  // positions moved; no registration follows
  }
  auto repoint = [&](std::string& name, bool need_entity) {
    const std::string* target = amap.find(lower(name));
    if (!target) return;
    if (need_entity && !doc_.entities.contains(*target)) return;
    name = *target;
  };
  for (ZMDEdge& e : doc_.edges) {
    repoint(e.source, true);
    repoint(e.target, true);
  }
  for (ZMDStateChange& sc : doc_.state_changes) repoint(sc.entity, false);
}

void Parser::semantic_groups() {
  static constexpr std::string_view kSkipped[] = {
      "alias",
      "aliases",
      "\xEB\xB3\x84\xEC\xB9\xAD",                          // 별칭
      "aka",
      "type",
      "id",
      "\xEB\xB3\x84\xEC\xB9\xAD\xEC\xB2\x98\xEB\xA6\xAC",  // 별칭처리
      "\xEC\xA0\x95\xEA\xB7\x9C\xEB\xAC\xB8\xEC\x84\x9C",  // 정규문서
      "\xEC\xA0\x95\xEA\xB7\x9C" "id",                     // 정규id
      "\xEB\xB3\x91\xED\x95\xA9\xEC\x9D\xB4\xEC\x9C\xA0",  // 병합이유
  };
  std::string_view current;
  for (const Line& line : lines_) {
    const std::string_view t = line.text;
    if (!line.starts_gg()) {
      if (line.has_ref()) current = trim_view(last_ref(line).name);
      continue;
    }
    if (current.empty()) continue;
    size_t colon = t.find(':', 2);
    if (colon == std::string_view::npos || colon == 2) continue;
    std::string_view group = trim_view(t.substr(2, colon - 2));
    std::string lg = lower(group);
    bool skip = false;
    for (std::string_view k : kSkipped) skip = skip || lg == k;
    if (skip) continue;
    std::string_view rest = t.substr(colon + 1);
    if (rest.find("[[") == std::string_view::npos) continue;
    std::vector<std::string> names;
    RefScanner scanner(rest);
    size_t pos = 0;
    RefMatch r;
    while (scanner.next(pos, r)) names.emplace_back(trim_view(r.name));
    if (names.empty()) continue;
    auto& list = doc_.semantic_groups[current][group];
    list.insert(list.end(), std::make_move_iterator(names.begin()),
                std::make_move_iterator(names.end()));
  }
}

void Parser::prose() {
  // Remove the document-level field matches.
  std::string stripped;
  stripped.reserve(body_.size());
  size_t pos = 0;
  for (const FieldSpan& f : field_spans_) {
    stripped.append(body_.substr(pos, f.begin - pos));
    pos = f.end;
  }
  stripped.append(body_.substr(pos));
  // References become their raw names.
  std::string named;
  named.reserve(stripped.size());
  {
    RefScanner scanner(stripped);
    size_t at = 0, copied = 0;
    RefMatch r;
    std::string_view sv = stripped;
    while (scanner.next(at, r)) {
      named.append(sv.substr(copied, r.begin - copied));
      named.append(r.name);
      copied = r.end;
    }
    named.append(sv.substr(copied));
  }
  // Arrow labels are dropped from the Unicode arrows.
  std::string arrows;
  arrows.reserve(named.size());
  {
    std::string_view sv = named;
    size_t i = 0;
    while (i < sv.size()) {
      size_t a = sv.find("\xE2\x86", i);
      if (a == std::string_view::npos) break;
      arrows.append(sv.substr(i, a - i));
      if (a + 3 <= sv.size() && (sv[a + 2] == '\x92' || sv[a + 2] == '\x90')) {
        arrows.append(sv.substr(a, 3));
        size_t p = a + 3;
        if (p + 1 < sv.size() && sv[p] == '(' && sv[p + 1] != '\n') {
          size_t close = p + 2;
          while (close < sv.size() && sv[close] != ')' && sv[close] != '\n') ++close;
          if (close < sv.size() && sv[close] == ')') p = close + 1;
        }
        i = p;
      } else {
        arrows.append(sv.substr(a, 2));
        i = a + 2;
      }
    }
    arrows.append(sv.substr(i));
  }
  // Runs of three or more line feeds become two.
  std::string out;
  out.reserve(arrows.size());
  {
    std::string_view sv = arrows;
    size_t i = 0;
    while (i < sv.size()) {
      const size_t run = sv.find("\n\n\n", i);
      if (run == std::string_view::npos) {
        out.append(sv.substr(i));
        break;
      }
      out.append(sv.substr(i, run + 2 - i));
      i = run + 2;
      while (i < sv.size() && sv[i] == '\n') ++i;
    }
  }
  const std::string_view trimmed = trim_view(out);
  if (trimmed.size() == out.size()) {
    doc_.prose = std::move(out);
  } else {
    doc_.prose = std::string(trimmed);
  }
}

void Parser::run(std::string_view input) {
  doc_.raw = std::string(input);
  // The working text is the input itself unless it has to change: invalid UTF-8 repaired,
  // fences removed, think blocks taken out.
  std::string text;
  std::string_view all = doc_.raw;
  if (!is_valid_utf8(all)) {
    text = sanitize_utf8(all);
    all = text;
  }
  if (all.find("```") != std::string_view::npos) {
    std::string without = remove_fences(all);
    text = std::move(without);
    all = text;
  }
  {
    std::string without;
    if (capture_thinks(all, doc_.thinks, without)) {
      text = std::move(without);
      all = text;
    }
  }

  // The meta section: after the last "\n---", when it holds a mark.
  std::string_view meta;
  body_ = all;
  size_t dash = all.rfind("\n---");
  if (dash != std::string_view::npos) {
    std::string_view candidate = all.substr(dash + 4);
    bool has_confidence = false;
    for_each_confidence_mark(candidate, [&](double) { has_confidence = true; });
    if (has_word_mark(candidate, '@') || has_confidence || has_word_mark(candidate, '#')) {
      meta = candidate;
      body_ = all.substr(0, dash);
    }
  }

  refs_ = find_refs(body_);
  split_lines();
  folded_keys_.reserve(refs_.size());
  arrow_edges(false);
  arrow_edges(true);
  loose_edges();
  for (const RefMatch& r : refs_) register_name(r.name, r.sigil);
  if (body_.find(">>") != std::string_view::npos) {
    document_fields();
    field_ownership();
    edge_fields();
  }
  inline_types();
  state_changes();
  meta_and_agents(meta);
  aliases();
  semantic_groups();
  prose();
}

}  // namespace

ZMDDocument parse_zmd(std::string_view text) {
  ZMDDocument doc;
  Parser parser(doc);
  parser.run(text);
  return doc;
}

}  // namespace zephol

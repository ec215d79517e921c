#include "zmd/patterns.h"

#include <algorithm>
#include <string>

#include "zmd/regex.h"
#include "zmd/scan.h"

namespace zephol::zmdscan {

namespace {

constexpr size_t kNone = std::string_view::npos;

// The reference whose "[[" is at s (with text[s+2] on the same line), given `closing(k)`:
// the first "]]" at or after k on k's line, or kNone. With a sigil the name starts at
// s+3, otherwise at s+2; it needs one character and ends at the first "]]" after that.
// The sigil form is tried first, as the pattern's greedy `[!?*>@~]?` does.
template <class Closing>
bool ref_at(std::string_view text, size_t s, const Closing& closing, RefMatch& m) {
  const size_t plain = closing(s + 3);
  if (plain == kNone) return false;
  if (is_sigil(text[s + 2]) && text[s + 3] != '\n') {
    const size_t with_sigil = plain >= s + 4 ? plain : closing(s + 4);
    if (with_sigil != kNone) {
      m.begin = s;
      m.end = with_sigil + 2;
      m.sigil = text.substr(s + 2, 1);
      m.name = text.substr(s + 3, with_sigil - (s + 3));
      return true;
    }
  }
  m.begin = s;
  m.end = plain + 2;
  m.sigil = std::string_view();
  m.name = text.substr(s + 2, plain - (s + 2));
  return true;
}

}  // namespace

// ------------------------------------------------------------------------------------
// References
// ------------------------------------------------------------------------------------

size_t RefScanner::closing_in_line(size_t k) {
  if (memo_from_ != SIZE_MAX && k >= memo_from_) {
    if (memo_found_ != SIZE_MAX && k <= memo_found_) return memo_found_;
    if (memo_found_ == SIZE_MAX && k <= memo_eol_) return SIZE_MAX;
  }
  const size_t n = text_.size();
  size_t i = k;
  size_t found = SIZE_MAX;
  while (i < n) {
    const char c = text_[i];
    if (c == '\n') break;
    if (c == ']' && i + 1 < n && text_[i + 1] == ']') {
      found = i;
      break;
    }
    ++i;
  }
  memo_from_ = k;
  memo_found_ = found;
  memo_eol_ = i;
  return found;
}

bool RefScanner::next(size_t& pos, RefMatch& m) {
  const size_t n = text_.size();
  const auto closing = [this](size_t k) { return closing_in_line(k); };
  while (pos < n) {
    const size_t s = text_.find("[[", pos);
    if (s == std::string_view::npos) {
      pos = n;
      return false;
    }
    if (s + 2 >= n || text_[s + 2] == '\n' || !ref_at(text_, s, closing, m)) {
      pos = s + 1;
      continue;
    }
    pos = m.end;
    return true;
  }
  return false;
}

void find_refs(std::string_view text, std::vector<RefMatch>& out) {
  out.clear();
  RefScanner scanner(text);
  size_t pos = 0;
  RefMatch m;
  while (scanner.next(pos, m)) out.push_back(m);
}

std::vector<RefMatch> find_refs(std::string_view text) {
  std::vector<RefMatch> out;
  find_refs(text, out);
  return out;
}

bool has_ref(std::string_view text) {
  if (text.find("[[") == std::string_view::npos) return false;
  RefScanner scanner(text);
  size_t pos = 0;
  RefMatch m;
  return scanner.next(pos, m);
}

// ------------------------------------------------------------------------------------
// Arrow edges
// ------------------------------------------------------------------------------------

namespace {
constexpr const char kRightArrow[] = "\xE2\x86\x92";  // U+2192
constexpr const char kLeftArrow[] = "\xE2\x86\x90";   // U+2190
}  // namespace

bool may_hold_arrow(std::string_view text, bool backward) {
  if (backward) {
    return find_text(text, kLeftArrow) != std::string_view::npos ||
           find_text(text, "<-") != std::string_view::npos;
  }
  return find_text(text, kRightArrow) != std::string_view::npos ||
         find_text(text, "->") != std::string_view::npos;
}

namespace {

// The arrow-edge grammar of one direction over one text, written once for two ways of
// answering its four look-ups (each kNone when there is no answer):
//   next_nonspace(i)  the first byte at or after i that is not white space;
//   closing(k)        the first "]]" at or after k on k's line;
//   label_close(k)    the first ")" at or after k on k's line after which (past white
//                     space) a reference follows;
//   edge_close(k)     the first "]]" at or after k on k's line that an edge continues from.
// TableArrows fills tables in a few passes and is linear on any text; DirectArrows scans
// on demand, which is cheaper on ordinary text, and gives up on text that makes it work
// too hard.
template <class Lookups>
class ArrowGrammar {
 public:
  ArrowGrammar(std::string_view text, bool backward) : text_(text), backward_(backward) {}

  // The reference whose "[[" is at p, if one starts there.
  bool second_ref(size_t p, RefMatch& m) const {
    const size_t n = text_.size();
    if (p + 2 >= n || text_[p] != '[' || text_[p + 1] != '[' || text_[p + 2] == '\n') return false;
    return ref_at(
        text_, p, [this](size_t k) { return self().closing(k); }, m);
  }

  // The arrow, label and second reference after the first reference's "]]" at e.
  bool edge_after(size_t e, ArrowMatch& m) const {
    const size_t n = text_.size();
    const size_t a = self().next_nonspace(e + 2);
    if (a >= n) return false;
    size_t after;  // first byte after the arrow
    if (text_.compare(a, 3, backward_ ? kLeftArrow : kRightArrow) == 0) {
      after = a + 3;
    } else if (!backward_ && text_[a] == '-') {
      size_t k = a;
      while (k < n && text_[k] == '-') ++k;
      if (k >= n || text_[k] != '>') return false;
      after = k + 1;
    } else if (backward_ && text_[a] == '<' && a + 1 < n && text_[a + 1] == '-') {
      size_t k = a + 1;
      while (k < n && text_[k] == '-') ++k;
      after = k;
    } else {
      return false;
    }
    if (after < n && text_[after] == '(') {
      // A label needs one character or more and a ")" after which the second reference
      // follows; without one the "(" cannot be skipped, so there is no edge.
      if (after + 1 >= n || text_[after + 1] == '\n') return false;
      const size_t q = self().label_close(after + 2);
      if (q == kNone) return false;
      m.has_label = true;
      m.label = text_.substr(after + 1, q - (after + 1));
      return second_ref(self().next_nonspace(q + 1), m.second);
    }
    m.has_label = false;
    m.label = std::string_view();
    return second_ref(self().next_nonspace(after), m.second);
  }

  // The next edge starting at or after pos; moves pos past it.
  bool next(size_t& pos, ArrowMatch& m) const {
    const size_t n = text_.size();
    const auto edge_close = [this](size_t k) { return self().edge_close(k); };
    while (pos < n) {
      const size_t s = text_.find("[[", pos);
      if (s == std::string_view::npos) {
        pos = n;
        return false;
      }
      if (s + 2 >= n || text_[s + 2] == '\n') {
        pos = s + 1;
        continue;
      }
      if (!ref_at(text_, s, edge_close, m.first)) {
        // No later start on this line can find an edge either.
        const size_t nl = text_.find('\n', s);
        if (nl == std::string_view::npos) {
          pos = n;
          return false;
        }
        pos = nl + 1;
        continue;
      }
      edge_after(m.first.end - 2, m);
      m.begin = s;
      m.end = m.second.end;
      pos = m.end;
      return true;
    }
    return false;
  }

 protected:
  const Lookups& self() const { return static_cast<const Lookups&>(*this); }
  std::string_view text_;
  bool backward_;
};

// The tables are reused across scanners of one thread: a fresh allocation per document
// costs more (page faults on large blocks) than filling the tables.
std::vector<std::vector<int32_t>>& table_pool() {
  thread_local std::vector<std::vector<int32_t>> pool;
  return pool;
}
std::vector<int32_t> take_table(size_t size, int32_t fill) {
  auto& pool = table_pool();
  std::vector<int32_t> table;
  if (!pool.empty()) {
    table = std::move(pool.back());
    pool.pop_back();
  }
  table.assign(size, fill);
  return table;
}
void give_back(std::vector<int32_t>& table) {
  if (table.capacity() > 0 && table.capacity() <= (64u << 20)) {
    table_pool().push_back(std::move(table));
  }
}

class TableArrows : public ArrowGrammar<TableArrows> {
 public:
  TableArrows(std::string_view text, bool backward);
  ~TableArrows() {
    give_back(next_nonspace_);
    give_back(closing_);
    give_back(label_close_);
    give_back(edge_close_);
  }
  TableArrows(const TableArrows&) = delete;
  TableArrows& operator=(const TableArrows&) = delete;

  size_t next_nonspace(size_t i) const { return static_cast<size_t>(next_nonspace_[i]); }
  size_t closing(size_t k) const { return at(closing_, k); }
  size_t label_close(size_t k) const { return at(label_close_, k); }
  size_t edge_close(size_t k) const { return at(edge_close_, k); }

 private:
  static size_t at(const std::vector<int32_t>& table, size_t k) {
    return table[k] < 0 ? kNone : static_cast<size_t>(table[k]);
  }
  std::vector<int32_t> next_nonspace_;
  std::vector<int32_t> closing_;
  std::vector<int32_t> label_close_;
  std::vector<int32_t> edge_close_;
};

TableArrows::TableArrows(std::string_view text, bool backward) : ArrowGrammar(text, backward) {
  const size_t n = text.size();
  next_nonspace_ = take_table(n + 1, static_cast<int32_t>(n));
  for (size_t i = n; i-- > 0;) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
      next_nonspace_[i] = static_cast<int32_t>(i);  // never asked: not a character start
      continue;
    }
    size_t len;
    next_nonspace_[i] =
        is_space_at(text, i, &len) ? next_nonspace_[std::min(n, i + len)] : static_cast<int32_t>(i);
  }
  closing_ = take_table(n + 2, -1);
  for (size_t i = n; i-- > 0;) {
    const char c = text[i];
    if (c == '\n') {
      closing_[i] = -1;
    } else if (c == ']' && i + 1 < n && text[i + 1] == ']') {
      closing_[i] = static_cast<int32_t>(i);
    } else {
      closing_[i] = closing_[i + 1];
    }
  }
  RefMatch scratch;
  label_close_ = take_table(n + 2, -1);
  for (size_t i = n; i-- > 0;) {
    const char c = text[i];
    if (c == '\n') {
      label_close_[i] = -1;
    } else if (c == ')' && second_ref(next_nonspace(i + 1), scratch)) {
      label_close_[i] = static_cast<int32_t>(i);
    } else {
      label_close_[i] = label_close_[i + 1];
    }
  }
  ArrowMatch probe;
  edge_close_ = take_table(n + 2, -1);
  for (size_t i = n; i-- > 0;) {
    const char c = text[i];
    if (c == '\n') {
      edge_close_[i] = -1;
    } else if (c == ']' && i + 1 < n && text[i + 1] == ']' && edge_after(i, probe)) {
      edge_close_[i] = static_cast<int32_t>(i);
    } else {
      edge_close_[i] = edge_close_[i + 1];
    }
  }
}

class DirectArrows : public ArrowGrammar<DirectArrows> {
 public:
  DirectArrows(std::string_view text, bool backward)
      : ArrowGrammar(text, backward), budget_(16 * text.size() + 256) {}

  // True when the text cost more than the budget. From then on every look-up answers
  // "none", so the scan ends quickly; its results are then to be thrown away.
  bool gave_up() const { return budget_ == 0; }

  size_t next_nonspace(size_t i) const {
    size_t len;
    while (i < text_.size() && is_space_at(text_, i, &len)) {
      i += len;
      if (!spend()) return text_.size();
    }
    return i;
  }
  size_t closing(size_t k) const {
    const size_t n = text_.size();
    for (size_t i = k; i < n; ++i) {
      if (!spend()) return kNone;
      const char c = text_[i];
      if (c == '\n') return kNone;
      if (c == ']' && i + 1 < n && text_[i + 1] == ']') return i;
    }
    return kNone;
  }
  size_t label_close(size_t k) const {
    const size_t n = text_.size();
    RefMatch scratch;
    for (size_t i = k; i < n; ++i) {
      if (!spend()) return kNone;
      const char c = text_[i];
      if (c == '\n') return kNone;
      if (c == ')' && second_ref(next_nonspace(i + 1), scratch)) return i;
    }
    return kNone;
  }
  size_t edge_close(size_t k) const {
    ArrowMatch probe;
    for (size_t i = closing(k); i != kNone; i = closing(i + 1)) {
      if (edge_after(i, probe)) return i;
    }
    return kNone;
  }

 private:
  bool spend() const {
    if (budget_ == 0) return false;
    --budget_;
    return budget_ != 0;
  }
  mutable size_t budget_;
};

// Runs `fn` with the direct look-ups, and again with the tables if those gave up.
template <class Fn>
void with_arrow_grammar(std::string_view text, bool backward, const Fn& fn) {
  DirectArrows direct(text, backward);
  fn(direct);
  if (!direct.gave_up()) return;
  TableArrows tables(text, backward);
  fn(tables);
}

bool is_blank_line(std::string_view line) {
  size_t len;
  for (size_t i = 0; i < line.size(); i += len) {
    if (!is_space_at(line, i, &len)) return false;
  }
  return true;
}

// Line-aligned stretches [begin, end) of the text that together hold every arrow edge of
// one direction. An edge is two references around an arrow, with only white space (line
// feeds included) between them and it, and names and labels never cross a line; so each
// edge lies between the line before its arrow's line that holds more than white space
// and the first such line after it. Overlapping stretches are joined; the scanner gives
// the same matches on a stretch as on the whole text.
std::vector<std::pair<size_t, size_t>> arrow_stretches(std::string_view text, bool backward) {
  const std::string_view unicode_arrow = backward ? kLeftArrow : kRightArrow;
  const std::string_view ascii_arrow = backward ? "<-" : "->";
  const size_t n = text.size();
  std::vector<std::pair<size_t, size_t>> out;
  size_t pos = 0;
  // The next occurrence of each arrow form, searched again only once passed.
  size_t next_unicode = 0, next_ascii = 0;
  bool unicode_known = false, ascii_known = false;
  while (pos < n) {
    if (!unicode_known || (next_unicode != std::string_view::npos && next_unicode < pos)) {
      next_unicode = find_text(text, unicode_arrow, pos);
      unicode_known = true;
    }
    if (!ascii_known || (next_ascii != std::string_view::npos && next_ascii < pos)) {
      next_ascii = find_text(text, ascii_arrow, pos);
      ascii_known = true;
    }
    const size_t a = std::min(next_unicode, next_ascii);
    if (a == std::string_view::npos) break;
    const size_t nl_before = a == 0 ? std::string_view::npos : text.rfind('\n', a - 1);
    size_t begin = nl_before == std::string_view::npos ? 0 : nl_before + 1;
    while (begin > 0) {
      const size_t line_end = begin - 1;  // the line feed ending the line before
      const size_t nl = line_end == 0 ? std::string_view::npos : text.rfind('\n', line_end - 1);
      begin = nl == std::string_view::npos ? 0 : nl + 1;
      if (!is_blank_line(text.substr(begin, line_end - begin))) break;
    }
    size_t end = text.find('\n', a);
    if (end == std::string_view::npos) end = n;
    const size_t arrow_line_end = end;
    while (end < n) {
      size_t next = text.find('\n', end + 1);
      if (next == std::string_view::npos) next = n;
      const bool blank = is_blank_line(text.substr(end + 1, next - (end + 1)));
      end = next;
      if (!blank) break;
    }
    if (!out.empty() && begin <= out.back().second) {
      out.back().second = std::max(out.back().second, end);
    } else {
      out.emplace_back(begin, end);
    }
    pos = arrow_line_end < n ? arrow_line_end + 1 : n;
  }
  return out;
}

void shift(RefMatch& r, size_t by) {
  r.begin += by;
  r.end += by;
}

}  // namespace

std::vector<ArrowMatch> find_arrows(std::string_view text, bool backward) {
  std::vector<ArrowMatch> out;
  if (!may_hold_arrow(text, backward)) return out;
  // Only the stretches around arrows are scanned.
  for (const auto& stretch : arrow_stretches(text, backward)) {
    const size_t begin = stretch.first, end = stretch.second;
    const size_t first = out.size();
    with_arrow_grammar(text.substr(begin, end - begin), backward, [&](const auto& grammar) {
      out.resize(first);  // what a scan that gave up found is found again
      size_t pos = 0;
      ArrowMatch m;
      while (grammar.next(pos, m)) {
        m.begin += begin;
        m.end += begin;
        shift(m.first, begin);
        shift(m.second, begin);
        out.push_back(m);
      }
    });
  }
  return out;
}

bool has_arrow_edge(std::string_view text) {
  for (bool backward : {false, true}) {
    if (!may_hold_arrow(text, backward)) continue;
    bool found = false;
    with_arrow_grammar(text, backward, [&](const auto& grammar) {
      size_t pos = 0;
      ArrowMatch m;
      found = grammar.next(pos, m);
    });
    if (found) return true;
  }
  return false;
}

// ------------------------------------------------------------------------------------
// PCRE2 forms
// ------------------------------------------------------------------------------------

namespace {
#define ZMD_WS "[\\t-\\r\\x{1c}-\\x{20}\\x{85}\\p{Z}]"
#define ZMD_REF "\\[\\[([!?*>@~]?)(.+?)\\]\\]"

const Regex& ref_regex() {
  static const Regex re("(*LF)" ZMD_REF);
  return re;
}
const Regex& arrow_regex(bool backward) {
  static const Regex fwd("(*LF)" ZMD_REF ZMD_WS "*(?:\xE2\x86\x92|-+>)(?:\\((.+?)\\))?" ZMD_WS
                         "*" ZMD_REF);
  static const Regex bwd("(*LF)" ZMD_REF ZMD_WS "*(?:\xE2\x86\x90|<-+)(?:\\((.+?)\\))?" ZMD_WS
                         "*" ZMD_REF);
  return backward ? bwd : fwd;
}

RefMatch ref_from(std::string_view text, const Span& whole_begin, const Span& sigil,
                  const Span& name, size_t end) {
  RefMatch r;
  r.begin = whole_begin.begin;
  r.end = end;
  r.sigil = sigil.of(text);
  r.name = name.of(text);
  return r;
}
}  // namespace

std::vector<RefMatch> find_refs_pcre(std::string_view text) {
  std::vector<RefMatch> out;
  std::vector<Span> g;
  size_t pos = 0;
  while (pos <= text.size() && ref_regex().search(text, pos, g)) {
    out.push_back(ref_from(text, g[0], g[1], g[2], g[0].end));
    pos = g[0].end;
  }
  return out;
}

std::vector<ArrowMatch> find_arrows_pcre(std::string_view text, bool backward) {
  std::vector<ArrowMatch> out;
  std::vector<Span> g;
  size_t pos = 0;
  while (pos <= text.size() && arrow_regex(backward).search(text, pos, g)) {
    ArrowMatch m;
    m.begin = g[0].begin;
    m.end = g[0].end;
    m.first = ref_from(text, g[0], g[1], g[2], g[2].end + 2);
    m.has_label = g[3].matched;
    m.label = g[3].of(text);
    Span second_begin{g[4].begin - 2, g[4].begin, true};
    if (!g[4].matched || g[4].begin == g[4].end) second_begin.begin = g[5].begin - 2;
    m.second = ref_from(text, second_begin, g[4], g[5], g[0].end);
    out.push_back(m);
    pos = g[0].end;
  }
  return out;
}

}  // namespace zephol::zmdscan

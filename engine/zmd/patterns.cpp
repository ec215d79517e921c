#include "zmd/patterns.h"

#include <algorithm>
#include <string>

#include "zmd/regex.h"
#include "zmd/scan.h"

namespace zephol::zmdscan {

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
    // Without a sigil the name starts at s+2; with one it starts at s+3. Both names are
    // lazy: they end at the first "]]" that leaves them at least one character.
    const size_t plain = closing_in_line(s + 3);
    if (plain == SIZE_MAX) {
      pos = s + 1;
      continue;
    }
    if (is_sigil(text_[s + 2]) && text_[s + 3] != '\n') {
      const size_t with_sigil = plain >= s + 4 ? plain : closing_in_line(s + 4);
      if (with_sigil != SIZE_MAX) {
        m.begin = s;
        m.end = with_sigil + 2;
        m.sigil = text_.substr(s + 2, 1);
        m.name = text_.substr(s + 3, with_sigil - (s + 3));
        pos = m.end;
        return true;
      }
    }
    m.begin = s;
    m.end = plain + 2;
    m.sigil = std::string_view();
    m.name = text_.substr(s + 2, plain - (s + 2));
    pos = m.end;
    return true;
  }
  return false;
}

std::vector<RefMatch> find_refs(std::string_view text) {
  std::vector<RefMatch> out;
  RefScanner scanner(text);
  size_t pos = 0;
  RefMatch m;
  while (scanner.next(pos, m)) out.push_back(m);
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
// The scanner's tables are reused across scanners of one thread: a fresh allocation per
// document costs more (page faults on large blocks) than filling the tables.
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
}  // namespace

ArrowScanner::~ArrowScanner() {
  give_back(next_nonspace_);
  give_back(closing_);
  give_back(label_close_);
  give_back(edge_close_);
}

ArrowScanner::ArrowScanner(std::string_view text, bool backward)
    : text_(text), backward_(backward) {
  const size_t n = text.size();
  next_nonspace_ = take_table(n + 1, static_cast<int32_t>(n));
  for (size_t i = n; i-- > 0;) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
      next_nonspace_[i] = static_cast<int32_t>(i);  // never asked: not a character start
      continue;
    }
    size_t len;
    next_nonspace_[i] = is_space_at(text, i, &len) ? next_nonspace_[std::min(n, i + len)]
                                                   : static_cast<int32_t>(i);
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
    } else if (c == ')' && second_ref(static_cast<size_t>(next_nonspace_[i + 1]), scratch)) {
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

bool ArrowScanner::second_ref(size_t p, RefMatch& m) const {
  const size_t n = text_.size();
  if (p + 2 >= n || text_[p] != '[' || text_[p + 1] != '[' || text_[p + 2] == '\n') return false;
  const int32_t plain = closing_[p + 3];
  if (plain < 0) return false;
  if (is_sigil(text_[p + 2]) && text_[p + 3] != '\n') {
    const int32_t with_sigil = static_cast<size_t>(plain) >= p + 4 ? plain : closing_[p + 4];
    if (with_sigil >= 0) {
      m.begin = p;
      m.end = static_cast<size_t>(with_sigil) + 2;
      m.sigil = text_.substr(p + 2, 1);
      m.name = text_.substr(p + 3, static_cast<size_t>(with_sigil) - (p + 3));
      return true;
    }
  }
  m.begin = p;
  m.end = static_cast<size_t>(plain) + 2;
  m.sigil = std::string_view();
  m.name = text_.substr(p + 2, static_cast<size_t>(plain) - (p + 2));
  return true;
}

bool ArrowScanner::edge_after(size_t e, ArrowMatch& m) const {
  const size_t n = text_.size();
  const size_t a = static_cast<size_t>(next_nonspace_[e + 2]);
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
    const int32_t q = label_close_[after + 2];
    if (q < 0) return false;
    m.has_label = true;
    m.label = text_.substr(after + 1, static_cast<size_t>(q) - (after + 1));
    return second_ref(static_cast<size_t>(next_nonspace_[static_cast<size_t>(q) + 1]), m.second);
  }
  m.has_label = false;
  m.label = std::string_view();
  return second_ref(static_cast<size_t>(next_nonspace_[after]), m.second);
}

bool ArrowScanner::next(size_t& pos, ArrowMatch& m) {
  const size_t n = text_.size();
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
    const int32_t plain = edge_close_[s + 3];
    if (plain < 0) {
      // No later start on this line can find an edge either.
      const size_t nl = text_.find('\n', s);
      if (nl == std::string_view::npos) {
        pos = n;
        return false;
      }
      pos = nl + 1;
      continue;
    }
    size_t e = static_cast<size_t>(plain);
    m.first.sigil = std::string_view();
    size_t name_begin = s + 2;
    if (is_sigil(text_[s + 2]) && text_[s + 3] != '\n') {
      const int32_t with_sigil = e >= s + 4 ? plain : edge_close_[s + 4];
      if (with_sigil >= 0) {
        e = static_cast<size_t>(with_sigil);
        m.first.sigil = text_.substr(s + 2, 1);
        name_begin = s + 3;
      }
    }
    m.first.begin = s;
    m.first.end = e + 2;
    m.first.name = text_.substr(name_begin, e - name_begin);
    edge_after(e, m);
    m.begin = s;
    m.end = m.second.end;
    pos = m.end;
    return true;
  }
  return false;
}

namespace {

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
  // Only the stretches around arrows are scanned: the scanner's tables cost several
  // passes over what it is given.
  for (const auto& [begin, end] : arrow_stretches(text, backward)) {
    ArrowScanner scanner(text.substr(begin, end - begin), backward);
    size_t pos = 0;
    ArrowMatch m;
    while (scanner.next(pos, m)) {
      m.begin += begin;
      m.end += begin;
      shift(m.first, begin);
      shift(m.second, begin);
      out.push_back(m);
    }
  }
  return out;
}

bool has_arrow_edge(std::string_view text) {
  for (bool backward : {false, true}) {
    if (!may_hold_arrow(text, backward)) continue;
    ArrowScanner scanner(text, backward);
    size_t pos = 0;
    ArrowMatch m;
    if (scanner.next(pos, m)) return true;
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

// Linear-time matchers for the ZMD grammar's bracket patterns:
//   reference      \[\[([!?*>@~]?)(.+?)\]\]
//   forward edge   REF \s*(?:→|-+>)(?:\((.+?)\))?\s* REF
//   backward edge  REF \s*(?:←|<-+)(?:\((.+?)\))?\s* REF
// They give exactly the matches (left to right, non-overlapping, with the lazy names that
// span inner brackets) that a backtracking engine gives for these patterns, but in time
// linear in the text, so one long line cannot stall a parse. The PCRE2 forms of the same
// patterns are kept beside them for the tests and the fuzzer to compare against.
// A scanner holds its position: one per walk, on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zephol::zmdscan {

inline bool is_sigil(char c) {
  return c == '!' || c == '?' || c == '*' || c == '>' || c == '@' || c == '~';
}

struct RefMatch {
  size_t begin = 0;  // the first "["
  size_t end = 0;    // after the closing "]]"
  std::string_view sigil;
  std::string_view name;  // raw, untrimmed
};

// Iterates the references of a text left to right.
class RefScanner {
 public:
  explicit RefScanner(std::string_view text) : text_(text) {}
  // Finds the next reference starting at or after `pos`; on success sets `m` and moves
  // `pos` past it.
  bool next(size_t& pos, RefMatch& m);

 private:
  size_t closing_in_line(size_t k);  // first "]]" at >= k with no line feed before it
  std::string_view text_;
  size_t memo_from_ = SIZE_MAX;
  size_t memo_found_ = 0;  // position of "]]", or SIZE_MAX when none before memo_eol_
  size_t memo_eol_ = 0;
};

// All references of a text, in order.
std::vector<RefMatch> find_refs(std::string_view text);
// The same into `out`, which is emptied first.
void find_refs(std::string_view text, std::vector<RefMatch>& out);
// True when the text holds at least one reference.
bool has_ref(std::string_view text);

struct ArrowMatch {
  size_t begin = 0, end = 0;
  RefMatch first;   // the reference before the arrow
  RefMatch second;  // the reference after it
  bool has_label = false;
  std::string_view label;  // raw, untrimmed
};

// True when the text may hold an arrow of the direction (a cheap pre-test).
bool may_hold_arrow(std::string_view text, bool backward);
// All arrow edges of one direction, in order.
std::vector<ArrowMatch> find_arrows(std::string_view text, bool backward);
// True when a forward or backward arrow edge matches anywhere in the text.
bool has_arrow_edge(std::string_view text);

// The same three patterns run by PCRE2, for comparison in tests and fuzzing.
std::vector<RefMatch> find_refs_pcre(std::string_view text);
std::vector<ArrowMatch> find_arrows_pcre(std::string_view text, bool backward);

}  // namespace zephol::zmdscan

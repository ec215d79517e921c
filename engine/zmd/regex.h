// A small owner of one compiled PCRE2 pattern (UTF + UCP, JIT when available) used by the
// ZMD reader. Patterns are compiled once and shared; matching is thread-safe because each
// thread uses its own match data and match context. Every match runs under match and
// depth limits, so no subject can make a match run away: a match that hits a limit counts
// as no match.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace zephol::zmdscan {

struct Span {
  size_t begin = 0;
  size_t end = 0;
  bool matched = false;  // false for a group that did not take part
  std::string_view of(std::string_view subject) const {
    return matched ? subject.substr(begin, end - begin) : std::string_view();
  }
};

class Regex {
 public:
  // `options` adds PCRE2_MULTILINE / PCRE2_DOTALL etc. to PCRE2_UTF | PCRE2_UCP.
  // Aborts the process on a pattern that does not compile (a programming error).
  Regex(const char* pattern, uint32_t options = 0);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Searches `subject` (valid UTF-8) from byte `offset`. On a match fills `groups` with the
  // whole match at [0] and each capture group after it, and returns true.
  bool search(std::string_view subject, size_t offset, std::vector<Span>& groups) const;
  // True when the pattern matches anywhere in `subject`.
  bool contains(std::string_view subject) const;

 private:
  pcre2_code* code_ = nullptr;
  uint32_t captures_ = 0;
};

}  // namespace zephol::zmdscan

// A small owner of one compiled PCRE2 pattern (UTF + UCP, JIT when available) used by the
// ZMD reader. Patterns are compiled once and shared; matching is thread-safe because each
// thread uses its own match data and match context. Every match runs under match and
// depth limits, so no subject can make a match run away: a match that hits a limit counts
// as no match. This is the only owner of PCRE2 in the engine; callers never see pcre2.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// PCRE2's compiled pattern (8-bit code units), opaque here.
struct pcre2_real_code_8;

namespace zephol::zmdscan {

// Option bits for Regex: "^" and "$" at every line, and "." matching a line feed
// (PCRE2's own values; regex.cpp checks them).
inline constexpr uint32_t kMultiline = 0x00000400u;
inline constexpr uint32_t kDotAll = 0x00000020u;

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
  // `options` adds kMultiline / kDotAll to Unicode matching (UTF and UCP).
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
  pcre2_real_code_8* code_ = nullptr;
  uint32_t captures_ = 0;
};

}  // namespace zephol::zmdscan

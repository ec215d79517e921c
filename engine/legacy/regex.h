// The legacy module's view of a PCRE2 pattern: compiled once with UTF and UCP (so \w, \d,
// \s and \b are Unicode), JIT when available, and match limits on every match so that no
// input can hang a reader. A failed or over-limit match, or a subject that is not UTF-8,
// counts as no match.
// Compiled patterns are immutable and may be shared by threads; each match uses its own
// match data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zmd/regex.h"

namespace zephol::legacy {

struct Match {
  // Start and end offsets of group 0..n; a group that did not take part has start npos.
  std::vector<std::pair<size_t, size_t>> groups;
  static constexpr size_t npos = static_cast<size_t>(-1);

  size_t begin() const { return groups[0].first; }
  size_t end() const { return groups[0].second; }
  bool has(size_t g) const { return g < groups.size() && groups[g].first != npos; }
  std::string_view view(std::string_view subject, size_t g) const {
    if (!has(g)) return {};
    return subject.substr(groups[g].first, groups[g].second - groups[g].first);
  }
  std::string str(std::string_view subject, size_t g) const { return std::string(view(subject, g)); }
};

class Regex {
 public:
  // flags: kMultiline / kDotAll added to Unicode matching.
  explicit Regex(const char* pattern, uint32_t flags = 0);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // First match at or after `start`; the subject must be valid UTF-8.
  bool search(std::string_view subject, size_t start, Match* m) const;
  bool search(std::string_view subject, Match* m) const { return search(subject, 0, m); }
  bool contains(std::string_view subject) const {
    Match m;
    return search(subject, 0, &m);
  }
  // Every non-overlapping match, left to right.
  std::vector<Match> find_all(std::string_view subject) const;

 private:
  // search() for a subject already known to be valid UTF-8.
  bool search_valid(std::string_view subject, size_t start, Match* m) const;

  struct Compiled;
  std::unique_ptr<Compiled> code_;
};

// Python-style multi-line flag and dot-all flag (the ZMD reader's).
inline constexpr uint32_t kMultiline = zmdscan::kMultiline;
inline constexpr uint32_t kDotAll = zmdscan::kDotAll;

}  // namespace zephol::legacy

#include "legacy/regex.h"

#include "util/text.h"
#include "zmd/regex.h"

namespace zephol::legacy {

// The compiled pattern, its limits and per-thread match state live in the ZMD reader's
// PCRE2 owner; this class only adds the legacy reader's match shape.
struct Regex::Compiled : zmdscan::Regex {
  using zmdscan::Regex::Regex;
};

Regex::Regex(const char* pattern, uint32_t flags)
    : code_(std::make_unique<Compiled>(pattern, flags)) {}

Regex::~Regex() = default;

bool Regex::search(std::string_view subject, size_t start, Match* m) const {
  // Commit messages may hold any bytes; the shared matcher trusts its subject to be UTF-8.
  if (start > subject.size() || !is_valid_utf8(subject)) return false;
  return search_valid(subject, start, m);
}

bool Regex::search_valid(std::string_view subject, size_t start, Match* m) const {
  std::vector<zmdscan::Span> groups;
  if (!code_->search(subject, start, groups)) return false;
  m->groups.assign(groups.size(), {Match::npos, Match::npos});
  for (size_t g = 0; g < groups.size(); ++g)
    if (groups[g].matched) m->groups[g] = {groups[g].begin, groups[g].end};
  return true;
}

std::vector<Match> Regex::find_all(std::string_view subject) const {
  std::vector<Match> out;
  // Checked once here, not once per match: a per-match check made long subjects quadratic.
  if (!is_valid_utf8(subject)) return out;
  size_t pos = 0;
  Match m;
  while (pos <= subject.size() && search_valid(subject, pos, &m)) {
    size_t next = m.end();
    if (next == m.begin()) {
      // Empty match: step over one whole code point.
      next = m.begin() + 1;
      while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80)
        ++next;
    }
    out.push_back(m);
    pos = next;
  }
  return out;
}

}  // namespace zephol::legacy

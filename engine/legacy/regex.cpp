#define PCRE2_CODE_UNIT_WIDTH 8
#include "legacy/regex.h"

#include <pcre2.h>

#include "util/error.h"

namespace zephol::legacy {

const uint32_t kMultiline = PCRE2_MULTILINE;
const uint32_t kDotAll = PCRE2_DOTALL;

namespace {

constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 10'000;

// Per-thread match context with limits and a JIT stack large enough for long lines.
struct ThreadContext {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;
  ThreadContext() {
    context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    jit_stack = pcre2_jit_stack_create(64 * 1024, 4 * 1024 * 1024, nullptr);
    if (jit_stack) pcre2_jit_stack_assign(context, nullptr, jit_stack);
  }
  ~ThreadContext() {
    pcre2_match_context_free(context);
    if (jit_stack) pcre2_jit_stack_free(jit_stack);
  }
};

pcre2_match_context* thread_context() {
  thread_local ThreadContext tc;
  return tc.context;
}

}  // namespace

Regex::Regex(const char* pattern, uint32_t flags) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                        PCRE2_UTF | PCRE2_UCP | flags, &error, &offset, nullptr);
  if (!code_) throw Error(std::string("bad pattern: ") + pattern);
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
}

Regex::~Regex() { pcre2_code_free(code_); }

bool Regex::search(std::string_view subject, size_t start, Match* m) const {
  if (start > subject.size()) return false;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_, nullptr);
  int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                       0, data, thread_context());
  bool ok = rc > 0;
  if (ok) {
    uint32_t count = pcre2_get_ovector_count(data);
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    m->groups.assign(count, {Match::npos, Match::npos});
    for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(rc); ++i) {
      if (ov[2 * i] != PCRE2_UNSET) m->groups[i] = {ov[2 * i], ov[2 * i + 1]};
    }
  }
  pcre2_match_data_free(data);
  return ok;
}

std::vector<Match> Regex::find_all(std::string_view subject) const {
  std::vector<Match> out;
  size_t pos = 0;
  Match m;
  while (pos <= subject.size() && search(subject, pos, &m)) {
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

/*
 * Compiles one PCRE2 pattern per object and runs it over a subject, turning PCRE2's offset table
 * into Span values. The constructor compiles the pattern and notes its group count. search matches
 * with the calling thread's own context, JIT stack and match data, and copies the offsets out
 * before that thread's next match overwrites them. contains is a search from offset 0 whose groups
 * are thrown away.
 */
#include "zmd/regex.h"

// Must come before pcre2.h: it maps the generic names to the 8-bit library, so pcre2_code is the
// pcre2_real_code_8 that regex.h declares.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

namespace zephol::zmdscan {

static_assert(kMultiline == PCRE2_MULTILINE && kDotAll == PCRE2_DOTALL);

namespace {

constexpr uint32_t kMatchLimit = 2'000'000;
constexpr uint32_t kDepthLimit = 10'000;

// One match context (with its JIT stack) and one match data block per thread, sized for
// the largest pattern of the reader.
struct ThreadMatchState {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;
  pcre2_match_data* data = nullptr;
  ThreadMatchState() {
    context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    pcre2_set_heap_limit(context, 64 * 1024);  // KiB
    jit_stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (jit_stack) pcre2_jit_stack_assign(context, nullptr, jit_stack);
    // Room for the whole match and 15 groups. When a match sets a higher group, PCRE2 returns 0,
    // which search reports as no match.
    data = pcre2_match_data_create(16, nullptr);
  }
  ~ThreadMatchState() {
    pcre2_match_data_free(data);
    if (jit_stack) pcre2_jit_stack_free(jit_stack);
    pcre2_match_context_free(context);
  }
};

ThreadMatchState& state() {
  thread_local ThreadMatchState s;
  return s;
}

}  // namespace

Regex::Regex(const char* pattern, uint32_t options) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                        PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C | options, &error,
                        &offset, nullptr);
  if (!code_) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    std::fprintf(stderr, "[sidecar] pattern does not compile at %zu: %s\n",
                 static_cast<size_t>(offset), reinterpret_cast<char*>(message));
    std::abort();
  }
  pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &captures_);
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // falls back to the interpreter on failure
}

Regex::~Regex() { pcre2_code_free(code_); }

bool Regex::search(std::string_view subject, size_t offset, std::vector<Span>& groups) const {
  ThreadMatchState& st = state();
  if (offset > subject.size()) return false;
  // The UTF check is skipped, so the subject must be valid UTF-8 and offset must lie on a
  // character start.
  int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset,
                       PCRE2_NO_UTF_CHECK, st.data, st.context);
  if (rc <= 0) return false;  // no match, or a limit was reached
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(st.data);
  uint32_t count = pcre2_get_ovector_count(st.data);
  const uint32_t groups_in_pattern = captures_;
  // Groups that took no part keep the default Span, so matched tells them from groups that matched
  // empty text.
  groups.assign(groups_in_pattern + 1, Span{});
  for (uint32_t g = 0; g <= groups_in_pattern && g < count; ++g) {
    if (ov[2 * g] == PCRE2_UNSET) continue;
    groups[g] = Span{ov[2 * g], ov[2 * g + 1], true};
  }
  return true;
}

bool Regex::contains(std::string_view subject) const {
  std::vector<Span> groups;
  return search(subject, 0, groups);
}

}  // namespace zephol::zmdscan

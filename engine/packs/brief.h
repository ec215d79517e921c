// The AI key file and the one language-model request the engine makes: a briefing
// paragraph from a memory snapshot. The key is never logged, returned or put into an
// error text.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace zephol {

// The key file (~/.zephol/anthropic_key, mode 0600). Empty key removes it.
bool set_ai_key(const std::string& key);  // returns whether a key is now present
bool ai_key_present();

struct BriefOptions {
  std::string base_url;  // empty: $ZEPHOL_ANTHROPIC_BASE_URL, else the vendor's public API
  std::chrono::milliseconds timeout{30000};
};

// The configured API base address, checked: https, or http only to a loopback address.
std::string messages_api_base_url();

// Sends the snapshot to the Messages API and returns the trimmed briefing.
std::string generate_brief(const std::string& context, const BriefOptions& options = {});

inline constexpr const char* kBriefSystemPrompt =
    "You are the quiet morning voice of ZEPHOL, a person's own memory. You are given a snapshot "
    "of their working memory: today's focus items, project states, open blockers, recent "
    "activity. Write their morning briefing as ONE warm, concrete paragraph (2-4 short "
    "sentences). Name the actual projects and tasks. Mention what moved yesterday only if it "
    "matters today. If something is blocked, say so plainly and suggest the smallest next step. "
    "WRITE IN THE SAME LANGUAGE the memory items are written in (Korean memory → Korean "
    "briefing). No greetings, no bullet points, no preamble — begin with the substance.";

}  // namespace zephol

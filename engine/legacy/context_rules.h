// The legacy rule context of one space: a deterministic, rule-based reader that combines
// the space's head documents (read with legacy/reader.h), its commit log with the ZCP
// headers, and the conversation logs kept beside commits in _log/. It answers memory
// quality, active blockers and the decision chain, and assembles a Markdown context report
// for a query within a token budget, ranked with a small BM25 scorer, a keyword intent
// detector and structural boosts.
//
// A DAGContextRules object reads its repository lazily and keeps what it has read (the
// newest commits, the head documents), so one object answers several questions with one
// log walk. It is meant for one request on one thread; it does not notice later commits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/memory_repository.h"
#include "util/json.h"

namespace zephol::legacy {

// Lower-cased runs of Hangul syllables and ASCII letters and digits, each stripped of one
// Korean particle, without stop words and one-character tokens. Repeats kept, in order.
std::vector<std::string> tokenize(std::string_view text);
// Rough token count of a text (Hangul syllables, ASCII words, digit runs, characters).
int estimate_tokens(std::string_view text);

class BM25 {
 public:
  static constexpr double kK1 = 1.5;
  static constexpr double kB = 0.75;
  void index(const std::vector<std::string>& texts);
  // One score per indexed text, in index order.
  std::vector<double> score(std::string_view query) const;

 private:
  std::vector<std::unordered_map<std::string, int>> term_freqs_;
  std::vector<size_t> lengths_;
  std::unordered_map<std::string, int> doc_freq_;
  double average_ = 0;
};

// "why_decision", "blocker_status", "current_progress", "causal_chain", "recent_activity"
// or "general".
std::string detect_intent(std::string_view query);

// The ZCP headers of one commit, flattened (ZCP-<Key>, else the legacy ACP-<Key>).
struct ZcpRecord {
  std::string type = "unknown";
  std::string object;
  std::string agent;
  double confidence = 0.5;
  std::string decision;
  std::string decision_why;
  std::string decision_alt;
  std::string blocker;
  std::string new_state;
  long long progress = 0;
  std::string space;
};
ZcpRecord parse_zcp(const CommitRecord& commit);
ZcpRecord parse_zcp(const std::vector<std::pair<std::string, std::string>>& headers);

struct DecisionRecord {
  std::string sha, when, what, why, alternatives, context_before, agent;
  double confidence = 0.5;
  ojson to_json() const;  // sha, when, what, why, alternatives, context_before, agent, confidence
};

struct BlockerRecord {
  std::string state = "added";
  std::string sha, when, description, caused_by, agent;
  ojson to_json() const;  // state, sha, when, description, caused_by, agent
};

// Unix seconds of an ISO 8601 time ("2025-01-05T10:00:00+00:00", "...Z", fractions
// allowed); nullopt when it cannot be read.
std::optional<int64_t> parse_iso_time(std::string_view text);

// Two blocker texts name the same blocker (equal first 40 characters, or key-set Jaccard
// similarity of at least 0.4).
bool blockers_match(std::string_view a, std::string_view b);

class DAGContextRules {
 public:
  explicit DAGContextRules(MemoryRepository repo);

  // Fixes "now" for the time-dependent terms (tests); the wall clock otherwise.
  void set_now(int64_t unix_seconds) { now_ = unix_seconds; }

  // Path → text of every head document, each cut to `max_chars` characters.
  std::map<std::string, std::string> head_documents(size_t max_chars = 4000);
  std::vector<DecisionRecord> decision_chain(int limit = 5);
  std::vector<BlockerRecord> active_blockers();
  double memory_quality();
  std::string build_context_for_ai(std::string_view query = "");

  // The newest `limit` commits (read once, then served from memory). The view stays valid
  // until a later call asks for more commits than were read.
  std::span<const CommitRecord> commits(int limit);

 private:
  struct Scored {
    size_t index;  // into commits()
    double score;
  };
  std::vector<Scored> score_commits(std::string_view query, int limit);
  int64_t now() const;

  MemoryRepository repo_;
  std::vector<CommitRecord> commits_;
  int commits_read_ = 0;  // the limit the cached commits were read with
  std::optional<int64_t> now_;
};

}  // namespace zephol::legacy

/*
 * Reads the commit log of one space through a cache and answers questions from the ZCP headers of
 * each commit. The log runs newest first, so the commit at index i + 1 is the one before commit i,
 * and the blocker walk goes backwards to replay events in time order. Every answer takes its own
 * window of the log through commits() and parses the headers again, so only the raw commits are
 * shared state. Times are measured against now(), which a fixed value can replace.
 */
#include "legacy/context_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "legacy/reader.h"
#include "legacy/regex.h"
#include "legacy/rule_text.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol::legacy {

using namespace rule_text;

// ---------------------------------------------------------------------------------------
// DAGContextRules

DAGContextRules::DAGContextRules(MemoryRepository repo) : repo_(std::move(repo)) {}

int64_t DAGContextRules::now() const { return now_ ? *now_ : now_unix(); }

std::span<const CommitRecord> DAGContextRules::commits(int limit) {
  // A read with a larger limit that came back short holds the whole history.
  bool exhausted = static_cast<int>(commits_.size()) < commits_read_;
  // A short read means there is nothing older to fetch: 150 commits read with limit 200 also serve
  // a limit of 300. Before the first read both sides are 0, which does not count as short, so the
  // repository is asked.
  if (limit > commits_read_ && !exhausted) {
    commits_ = repo_.log(limit);
    commits_read_ = limit;
  }
  std::span<const CommitRecord> all(commits_);
  // A negative limit becomes 0 here; cast straight to size_t it would turn into a huge count.
  return all.first(std::min(all.size(), static_cast<size_t>(std::max(limit, 0))));
}

std::map<std::string, std::string> DAGContextRules::head_documents(size_t max_chars) {
  std::map<std::string, std::string> out;
  for (auto& [path, text] : repo_.head_documents()) {
    bool cut = false;
    std::string kept = prefix_chars(text, max_chars, &cut);
    // The marker comes on top of max_chars, so a cut text is slightly longer than the limit.
    if (cut) kept += "\n… (truncated)";
    out.emplace(path, std::move(kept));
  }
  return out;
}

std::vector<DecisionRecord> DAGContextRules::decision_chain(int limit) {
  std::vector<DecisionRecord> out;
  if (limit <= 0) return out;
  // Decisions are looked for in the newest 100 commits only, so fewer than `limit` may come back.
  std::span<const CommitRecord> log = commits(100);
  for (size_t i = 0; i < log.size(); ++i) {
    ZcpRecord z = parse_zcp(log[i]);
    if (z.type != "decision" || z.decision.empty()) continue;
    DecisionRecord d;
    d.sha = log[i].sha;
    d.when = log[i].time;
    d.what = z.decision;
    d.why = z.decision_why;
    d.alternatives = z.decision_alt;
    d.context_before = i + 1 < log.size() ? log[i + 1].subject : "project start";
    d.agent = z.agent;
    d.confidence = z.confidence;
    out.push_back(std::move(d));
    if (static_cast<int>(out.size()) >= limit) break;
  }
  return out;
}

std::vector<BlockerRecord> DAGContextRules::active_blockers() {
  std::span<const CommitRecord> log = commits(200);
  std::vector<std::pair<std::string, BlockerRecord>> records;  // key text → record, in order
  // Oldest to newest, so a later commit overrides an earlier one. With 3 commits k takes 2, 1, 0;
  // an empty log skips the loop.
  for (size_t k = log.size(); k-- > 0;) {
    const CommitRecord& c = log[k];
    ZcpRecord z = parse_zcp(c);
    if (z.blocker.empty()) continue;
    if (z.type == "blocker_added") {
      BlockerRecord r;
      r.sha = c.sha;
      r.when = c.time;
      r.description = z.blocker;
      r.caused_by = k + 1 < log.size() ? log[k + 1].subject : "project start";
      r.agent = z.agent;
      bool placed = false;
      for (auto& [key, rec] : records) {
        if (blockers_match(key, z.blocker)) {
          // The record is replaced but its key text stays, so a reopened blocker keeps its place,
          // and the default state "added" makes it active again.
          rec = r;
          placed = true;
          break;
        }
      }
      if (!placed) records.emplace_back(z.blocker, r);
    } else if (z.type == "blocker_resolved") {
      // Resolved records stay in the list for a later reopening; a resolution that matches no key
      // changes nothing.
      for (auto& [key, rec] : records) {
        if (blockers_match(key, z.blocker)) {
          rec.state = "resolved";
          break;
        }
      }
    }
  }
  std::vector<BlockerRecord> out;
  for (auto& [_, rec] : records)
    if (rec.state == "added") out.push_back(rec);
  return out;
}

// The weights add up to 1, so the result lies on a 0 to 100 scale. Ten commits, the newest 15 days
// old, seven types and a mean confidence of 0.5 give 0.15 + 0.1 + 0.3 + 0.1, that is 65.0.
double DAGContextRules::memory_quality() {
  std::span<const CommitRecord> log = commits(100);
  if (log.empty()) return 0.0;
  double richness = std::min(static_cast<double>(log.size()) / 20.0, 1.0);
  double recency = 0.5;
  if (auto t = parse_iso_time(log.front().time)) {
    // A commit dated in the future (clock skew) counts as today, not as fresher than now.
    int64_t d = std::max<int64_t>(0, whole_days(now(), *t));
    recency = std::max(0.0, 1.0 - static_cast<double>(d) / 30.0);
  }
  std::set<std::string> types;
  double conf_sum = 0;
  int conf_n = 0;
  for (const CommitRecord& c : log) {
    ZcpRecord z = parse_zcp(c);
    if (z.type != "unknown") types.insert(z.type);
    // A confidence of 0 counts as not given and stays out of the mean.
    if (z.confidence > 0) {
      conf_sum += z.confidence;
      ++conf_n;
    }
  }
  double diversity = std::min(static_cast<double>(types.size()) / 7.0, 1.0);
  double confidence = conf_n ? conf_sum / conf_n : 0.5;
  return round1((0.3 * richness + 0.2 * recency + 0.3 * diversity + 0.2 * confidence) * 100.0);
}

// zs, texts and text_scores all share the index of the log, and Scored keeps that index because
// the final sort breaks the order.
std::vector<DAGContextRules::Scored> DAGContextRules::score_commits(std::string_view query,
                                                                     int limit) {
  std::span<const CommitRecord> log = commits(limit);
  std::vector<ZcpRecord> zs;
  std::vector<std::string> texts;
  for (const CommitRecord& c : log) {
    ZcpRecord z = parse_zcp(c);
    std::vector<std::string> parts;
    for (const std::string* p : std::initializer_list<const std::string*>{
             &c.subject, &c.body, &z.decision, &z.decision_why, &z.blocker, &z.object})
      if (!p->empty()) parts.push_back(*p);
    texts.push_back(join(parts, " "));
    zs.push_back(std::move(z));
  }
  bool has_query = !trim(query).empty();
  std::vector<double> text_scores(log.size(), 0.0);
  if (has_query) {
    BM25 bm;
    bm.index(texts);
    std::vector<double> raw = bm.score(query);
    double top = raw.empty() ? 0.0 : *std::max_element(raw.begin(), raw.end());
    // Scales the best match to 1. When no text holds a query term the top is 0, and skipping the
    // division leaves all scores at 0.
    if (top > 0)
      for (size_t i = 0; i < raw.size(); ++i) text_scores[i] = raw[i] / top;
  }
  std::string intent = detect_intent(query);
  const int64_t t_now = now();
  std::vector<Scored> out;
  for (size_t i = 0; i < log.size(); ++i) {
    const ZcpRecord& z = zs[i];
    // A decision with confidence 0.5 and a parent gets 0.15 + 0.1 + 0.2 = 0.45 on top of its
    // intent share, and the sum is capped at 1.
    double structure = intent_boost(intent, z.type) / 3.0 + 0.3 * z.confidence;
    if (!log[i].parents.empty()) structure += 0.1;
    if (z.type == "decision" || z.type == "blocker_added" || z.type == "goal_set") structure += 0.2;
    structure = std::min(structure, 1.0);
    double recency = 0.5;
    if (auto t = parse_iso_time(log[i].time)) {
      int64_t a = std::max<int64_t>(0, whole_days(t_now, *t));
      recency = std::exp(-static_cast<double>(a) / 30.0);
    }
    double final_score = has_query ? 0.5 * text_scores[i] + 0.3 * structure + 0.2 * recency
                                   : 0.4 * structure + 0.6 * recency;
    out.push_back({i, final_score});
  }
  // Stable, so commits with equal scores stay newest first.
  std::stable_sort(out.begin(), out.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  return out;
}

}  // namespace zephol::legacy

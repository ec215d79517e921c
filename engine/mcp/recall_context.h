// The context record of one briefing: the space's recent history, which names it touched
// and when, the decisions with their rationales, how woven the reasoning graph is and
// whether the space is synced. Every source is optional: a failing one leaves its part
// empty.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/memory_repository.h"
#include "retrieval/cards.h"
#include "retrieval/retriever.h"

namespace zephol::mcp::briefing {

// The commits of the last 200 that touched one name.
struct TouchEntry {
  std::string newest, oldest;  // commit times
  int n = 0;
  std::string sha;  // newest commit id (8 characters)
  std::string author;
};

struct Decision {
  std::string what, why, when, id;
  std::optional<Card> card;
};

struct BriefingContext {
  std::vector<CommitRecord> log;  // newest first, at most 200
  std::string newest, oldest;     // times of the first and last commit
  std::map<std::string, TouchEntry> touch;  // name key → entry
  std::vector<Decision> decisions;          // newest first
  int n_knowing = 0;
  std::optional<long long> density;  // percentage of knowing entities with a parent
  std::optional<bool> remote;

  int n() const { return static_cast<int>(log.size()); }
  // The touch entry of a label's name, or nullptr.
  const TouchEntry* touch_of(const std::string& label) const;
};

// Name key → touch entry over a log (newest first).
std::map<std::string, TouchEntry> touch_index(const std::vector<CommitRecord>& log);

// Builds the record; each source that fails is left empty.
BriefingContext build_context(const MemoryRepository& repo, const Retriever& retriever,
                              const std::string& space_id);

// Whether the space has a remote (a setting, so it may change while the head stays);
// empty when the settings cannot be read.
std::optional<bool> remote_state(const std::string& space_id);

// Gives every card without provenance whose label has a touch entry that entry's newest
// commit as provenance.
void enrich_provenance(std::vector<Card>& cards, const BriefingContext& ctx);

}  // namespace zephol::mcp::briefing

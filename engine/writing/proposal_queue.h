// The per-space queue of proposals: candidate entities waiting for the user to confirm,
// edit or reject them. One JSON array per space in ~/.zephol/pending. Every change holds
// the queue's lock (<file>.lock) for its read-modify-write and replaces the file
// atomically; a proposal leaves the queue only after its commit succeeded, and proposals
// added by others meanwhile survive. A file that is not a JSON array (cut short, edited
// by hand) is never overwritten: the first call that meets it moves it aside, unchanged,
// as <file>.damaged-<UTC time> and says so on standard error; a proposal then starts a
// fresh queue, while listing, confirming and rejecting fail with a message naming both
// files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/json.h"

namespace zephol {

// The queue file of a space: "/" becomes "__", ".." becomes "_", and every other
// character outside letters, digits, "_" and "-" is written as "%XX".
std::filesystem::path queue_file_for(const std::string& space_id);

// A capture to file for review, as a caller states it. Texts are trimmed; parents
// without a role or target and blank candidates are dropped.
struct ProposalDraft {
  std::string space_id;
  std::string type;
  std::string title;
  std::string body;
  std::string source;  // "" counts as "manual"
  std::string context;
  std::string reason_gated;
  std::string repair_hint;
  ojson parents = ojson::array();  // [{"role", "target"}]
  std::vector<std::string> candidates;
};

// Files the proposal, or merges it into a pending one of the same title and type, and
// returns the queue's record. Fails (Error) on a missing space, type or title, or text
// that would break its ZMD line.
ojson queue_proposal(const ProposalDraft& draft);

// The space's proposals, newest first: {"items", "count"}. Fails on a blank space id.
ojson list_proposals(const std::string& space_id);

// Drops one proposal: {"ok", "remaining"}. An unknown id removes nothing.
ojson reject_proposal(const std::string& space_id, const std::string& id);

// The user's answer to one proposal: edits of its title, body or type (blank or null
// keeps the proposal's own), an existing entity to merge it into instead, and parents
// added to the proposal's own ([{"role", "target"}], repeats ignored).
struct ProposalConfirmation {
  std::string space_id;
  std::string id;
  ojson edits = ojson::object();
  std::string merge_into;
  ojson parents = ojson::array();
};

// Commits the proposal as an entity (or as a merge into `merge_into`), then removes it
// from the queue: {"ok", "sha", "entity_label", "entity_type", "merged_into", "remaining"}.
ojson confirm_proposal(const ProposalConfirmation& confirmation);

}  // namespace zephol

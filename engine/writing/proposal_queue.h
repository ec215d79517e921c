// The per-space queue of proposals: candidate entities waiting for the user to confirm,
// edit or reject them. One JSON array per space in ~/.zephol/pending. Every change holds
// the queue's lock (<file>.lock) for its read-modify-write and replaces the file
// atomically; a proposal leaves the queue only after its commit succeeded, and proposals
// added by others meanwhile survive. A file that is not a JSON array is moved aside
// (<file>.corrupt-<time>) before the queue is written again, never silently overwritten.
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

ojson propose(const ojson& params);       // crystallization.propose
ojson list_proposals(const ojson& params);  // crystallization.list
ojson reject_proposal(const ojson& params);  // crystallization.reject
ojson confirm_proposal(const ojson& params);  // crystallization.confirm

}  // namespace zephol

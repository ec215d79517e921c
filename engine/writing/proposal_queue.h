// The per-space queue of proposals: candidate entities waiting for the user to confirm,
// edit or reject them. One JSON array per space in ~/.zephol/pending. Every change holds
// the queue's lock (<file>.lock) for its read-modify-write and replaces the file
// atomically; a proposal leaves the queue only after its commit succeeded, and proposals
// added by others meanwhile survive. A file that is not a JSON array is moved aside
// (<file>.corrupt-<time>) before the queue is written again, never silently overwritten.
#pragma once

#include <filesystem>
#include <string>

#include "util/json.h"

namespace zephol {

// The queue file of a space: "/" becomes "__", ".." becomes "_", and every other
// character outside letters, digits, "_" and "-" is written as "%XX".
std::filesystem::path queue_file_for(const std::string& space_id);

ojson propose(const ojson& params);       // crystallization.propose
ojson list_proposals(const ojson& params);  // crystallization.list
ojson reject_proposal(const ojson& params);  // crystallization.reject
ojson confirm_proposal(const ojson& params);  // crystallization.confirm

}  // namespace zephol

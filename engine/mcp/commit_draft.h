// A `commit` call on its way through the agent commit path (agent_commit.h): read from
// the arguments, looked up against the space, passed through the three gates (orphan,
// duplicate, naming), written to the AI inbox and answered with a receipt. Each gate
// either answers "[GATED:...]" (the capture filed to the proposal queue) or lets the
// draft through, possibly amended (an auto-attached parent, an owner or alias binding).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/memory_repository.h"
#include "mcp/name_match.h"
#include "mcp/session.h"
#include "retrieval/retriever.h"
#include "util/json.h"

namespace zephol::mcp {

struct CommitDraft {
  std::string entity;
  ojson type;             // null or text, as given
  std::string type_text;  // the type as given ("" when none)
  std::string et;         // the type, trimmed and lower-cased
  ojson fields = ojson::object();
  ojson parents = ojson::array();
  std::string body;
  std::string endeavor;
  bool confirm_new = false;
  bool name_confirmed = false;
  bool standalone = false;
  bool subject_type = false;  // a thing that exists independent of reasoning (person, tool, …)

  // From the space (absent when its graph could not be read).
  std::shared_ptr<Retriever> retriever;
  std::shared_ptr<const NameMatcher> matcher;
  std::optional<size_t> pre_count;
  std::vector<CandidateRecord> candidates;  // likely parents, best first

  // Found by the gates.
  std::vector<std::string> notes;  // receipt lines on bindings made
  bool update = false;             // the entity exists already
  bool prose = false;              // it carries a body or a prose field
  std::string gate;                // the gate that stopped it ("" when none did)
  std::string proposal_id;         // its proposal when gated ("" when filing failed)
};

// Reads the arguments into `draft`. Returns "[ERROR] ..." text for a missing entity or
// text that would break its ZMD line; throws on arguments of the wrong JSON type.
std::string read_commit_draft(const ojson& args, CommitDraft& draft);
// Fills the space's lookup and the likely parents; never throws.
void look_up_space(CommitDraft& draft, const MemoryRepository& repo);

// The gates: an answer when the draft stops there, nullopt when it goes on.
std::optional<std::string> orphan_gate(CommitDraft& draft, Session& session,
                                       const std::string& space_id);
std::optional<std::string> duplicate_gate(CommitDraft& draft, Session& session,
                                           const std::string& space_id);
std::optional<std::string> naming_gate(CommitDraft& draft, Session& session,
                                       const std::string& space_id);

// Composes the draft's ZMD and commits it to the AI inbox; the new commit id.
std::string write_draft(const CommitDraft& draft, const MemoryRepository& repo);
// The answer of a landed commit.
std::string commit_receipt(const CommitDraft& draft, const std::string& sha,
                           const std::string& space_id);

// Shared by the gates and the receipt.
std::string lower_trim(const std::string& s);
std::string candidate_text(const std::vector<CandidateRecord>& cands, size_t n);
bool is_reasoning_role(const std::string& role);
// Writes `zmd` under `heading` to the space's AI inbox and commits it (ZCP-Agent "ai").
std::string write_to_inbox(const MemoryRepository& repo, const std::string& heading,
                           const std::string& zmd, const std::string& subject,
                           const std::string& zcp_type);

}  // namespace zephol::mcp

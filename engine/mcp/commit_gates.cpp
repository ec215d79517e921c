// The three gates of an agent commit. A gated capture is never dropped: it is filed to
// the proposal queue, and the answer says how to land it now.
#include <algorithm>
#include <set>

#include "core/config.h"
#include "identity/owner_identity.h"
#include "mcp/commit_draft.h"
#include "util/text.h"
#include "writing/proposal_queue.h"

namespace zephol::mcp {

namespace {

// Expects a trimmed, lower-cased role. "part_of" and "closes" attach a thought; a freeform label
// such as "uses" does not.
bool is_attaching_role(const std::string& role) {
  static const std::set<std::string> containment = {
      "goal-of", "milestone-of", "deliverable-of", "part-of", "scope-of",
      "goal_of", "milestone_of", "deliverable_of", "part_of", "scope_of", "contains",
      "has-part", "has_part", "has-goal", "has_goal"};
  return is_reasoning_role(role) || containment.count(role);
}

// Files a gated capture to the proposal queue; the proposal id, or "" when filing failed.
std::string file_proposal(Session&, const std::string& space_id, const std::string& type,
                          const std::string& title, const std::string& body,
                          const std::string& context, const ojson& parents,
                          const std::string& reason, const std::string& hint,
                          const std::vector<std::string>& candidates) {
  // A queue error must not turn the gate's answer into an exception. The empty id makes each gate
  // tell the caller to re-commit instead of saying the capture was saved.
  try {
    ProposalDraft draft;
    draft.space_id = space_id;
    draft.type = type;
    draft.title = title;
    draft.body = body;
    draft.source = "mcp";
    draft.context = context;
    draft.parents = parents;
    draft.reason_gated = reason;
    draft.repair_hint = hint;
    draft.candidates = candidates;
    return queue_proposal(draft).value("id", std::string());
  } catch (const std::exception&) {
    return "";
  }
}

// Binds a person commit naming the vault's owner to the owner's existing entity.
void bind_owner(CommitDraft& d, const GraphIndex& ix, const UserIdentity& identity) {
  std::set<std::string> owner = owner_keys(identity);
  // The romanized form is added so that a name written in another script can still meet the
  // owner's keys.
  std::set<std::string> mine = {norm(d.entity), romanize(norm(d.entity))};
  // A name that normalises to nothing must not match through an empty key.
  mine.erase("");
  if (owner.empty() || !keys_overlap(mine, owner)) return;
  const ZMDEntity* best = nullptr;
  std::string best_id;
  for (const auto& id : ix.entity_ids()) {
    const ZMDEntity* e = ix.get(id);
    if (!e || lower_unicode(e->type) != "person") continue;
    auto keys = entity_keys(id, e);
    if (!keys_overlap(std::set<std::string>(keys.begin(), keys.end()), owner)) continue;
    // The most referenced person wins, and on a tie the earlier one stays: reference counts 3, 7,
    // 7 pick the second.
    if (!best || e->references > best->references) {
      best = e;
      best_id = id;
    }
  }
  // With no person entity for the owner yet, the draft keeps the name it came with.
  if (!best) return;
  std::string canonical = best->name.empty() ? best_id : best->name;
  // When the names differ only in ways norm() removes, the draft's spelling stays and no note is
  // made.
  if (norm(canonical) != norm(d.entity)) {
    d.notes.push_back("  [owner] '" + d.entity + "' is the vault owner — bound to existing ◈ " +
                      canonical + " (one identity, no duplicate)");
    d.entity = canonical;
  }
}

}  // namespace

// Lets a thought through when it is attached, declared standalone, or has one clearly best
// candidate to attach to; otherwise it is filed and the answer lists the ways to land it.
std::optional<std::string> orphan_gate(CommitDraft& d, Session& session,
                                       const std::string& space_id) {
  if (d.et.empty() || d.subject_type || d.et == "concept") return std::nullopt;
  // An endeavor is enough by itself, since link_endeavor has already made sure of an edge to it.
  // Otherwise one parent with an attaching role is needed.
  bool attached =
      !d.endeavor.empty() || std::any_of(d.parents.begin(), d.parents.end(), [](const ojson& p) {
        return p.is_object() && is_attaching_role(lower_trim(json_text(p.value("role", ojson()))));
      });
  if (attached || d.standalone) return std::nullopt;
  const auto& candidates = d.candidates;
  // Candidates come best first. The top one must score at least 6.0 and, if there is a second, at
  // least 1.8 times as much: 9.0 against 4.0 attaches (the bar is 7.2), 9.0 against 6.0 does not
  // (10.8).
  bool auto_attach = !candidates.empty() && candidates[0].score >= 6.0 &&
                     (candidates.size() == 1 || candidates[0].score >= 1.8 * candidates[1].score);
  if (auto_attach) {
    ojson p{{"role", candidates[0].role.empty() ? "derived-from" : candidates[0].role},
            {"target", candidates[0].label}};
    // The chosen parent goes first, and the caller's non-attaching parents are kept behind it.
    ojson with = ojson::array({p});
    for (auto& q : d.parents) with.push_back(q);
    d.parents = with;
    return std::nullopt;
  }
  // The proposal gets all candidate labels, while the text shown to the caller names at most
  // three.
  std::vector<std::string> candidate_labels;
  for (const auto& c : candidates) candidate_labels.push_back(c.label);
  std::string cands = candidate_text(candidates, 3);
  std::string id = file_proposal(
      session, space_id, d.et, d.entity, d.body, cands.empty() ? "" : "likely parents: " + cands,
      d.parents, "needs_parent", "Attach to a likely parent, file under a project, or keep standalone.",
      candidate_labels);
  // run_commit builds the structured receipt from these two fields, so a gate that stops a draft
  // must set them as well as return its text.
  d.gate = "needs_parent";
  d.proposal_id = id;
  // Fills the sample arguments below: the best candidate if there is one, else "closes" and a
  // placeholder for the caller to replace.
  std::string role = !candidates.empty() && !candidates[0].role.empty() ? candidates[0].role : "closes";
  std::string target = !candidates.empty() ? candidates[0].label : "<existing thought>";
  std::vector<std::string> lines = {
      "[GATED:needs_parent] '" + d.entity + "' (" + d.et +
          ") has no causal parent or endeavor — it would float with no place in any project's "
          "reasoning, so it was NOT committed yet.",
      id.empty() ? "Re-commit to land it; do not drop it."
                 : "SAVED FOR REVIEW: filed to your pending inbox (id " + id +
                       ") — it will NOT be lost; confirm or repair it in the ZEPHOL app.",
      "To land it NOW instead, re-commit with one of:"};
  if (!candidates.empty())
    lines.push_back("  • parents=[{\"role\":\"<role>\",\"target\":\"<that thought>\"}] — likely: " + cands +
                    " (\"closes\" if a decision answers a question)");
  lines.push_back("  • endeavor=\"<the project/goal this belongs to>\"  (call resolve() for the exact name)");
  lines.push_back("  • standalone=true  (only if it genuinely roots nothing — a brand-new root thought)");
  lines.push_back("  resolve (JSON args): {\"entity\":\"" + d.entity + "\",\"type\":\"" + d.et +
                  "\",\"parents\":[{\"role\":\"" + role + "\",\"target\":\"" + target +
                  "\"}]}  —or—  {\"endeavor\":\"<project>\"}  —or—  {\"standalone\":true}");
  lines.push_back("NOTE: never invent a causal link that isn't real; freeform labels (uses, about, …) are "
                  "associations, not attachment.");
  return join(lines, "\n");
}

// Decides whether the name is an existing entity, a new one or too close to call. On the way it
// may rename the draft to the entity it belongs to, and that name is what gets written.
std::optional<std::string> duplicate_gate(CommitDraft& d, Session& session,
                                          const std::string& space_id) {
  // Without a graph there is nothing to compare with. The matcher needs no test of its own, as
  // look_up_space sets or clears both.
  if (!d.retriever) return std::nullopt;
  // A lookup that fails lets the commit through: the gate guards, it never blocks a write.
  try {
    const GraphIndex& ix = d.retriever->ix();
    UserIdentity identity = get_user_identity();
    // Runs before the match so that the matcher sees the owner's existing name rather than the one
    // given.
    if (d.et == "person") bind_owner(d, ix, identity);
    NameMatch m = d.matcher->match(d.entity);
    std::vector<std::string> close;
    // A thought may well resemble the name of its own project, so the endeavor is not counted as a
    // possible duplicate.
    for (const auto& c : m.candidates)
      if (lower_trim(c) != lower_unicode(d.endeavor)) close.push_back(c);
    // Set before the return below, because naming_gate relies on it to let an existing project or
    // goal through.
    if (m.exact) d.update = true;
    // confirm_new also skips the alias folding below, so the caller's name stands.
    if (m.exact || close.empty() || d.confirm_new) return std::nullopt;
    auto alias = d.matcher->alias_exact(d.entity);
    // An alias hit settles which entity is meant, so the draft is folded into it and nobody is
    // asked. A hit with the same normalised name would change nothing and goes on to the gate.
    if (alias && norm(*alias) != norm(d.entity)) {
      d.notes.push_back("  [auto-unified] '" + d.entity + "' is an exact alias of ◈ " + *alias +
                        " — folded in (one identity, no duplicate)");
      d.entity = *alias;
      d.update = true;
      return std::nullopt;
    }
    // A draft without a type is filed as "insight". close has at least one name here, which the
    // sample answer below uses.
    std::string id = file_proposal(session, space_id, d.et.empty() ? "insight" : d.et, d.entity, d.body,
                                   "possible duplicate of: " + join(close, ", "), d.parents,
                                   "possible_duplicate", "Pick the existing entity to unify with, or keep as new.",
                                   close);
    d.gate = "possible_duplicate";
    d.proposal_id = id;
    std::vector<std::string> lines = {
        "[GATED:possible_duplicate] '" + d.entity + "' looks like an existing entity: " + join(close, ", ") +
            " — so it was NOT committed (avoid a near-duplicate).",
        id.empty() ? "Re-commit to resolve it; do not drop it."
                   : "SAVED FOR REVIEW: filed to your pending inbox (id " + id +
                         ") — not lost; link/merge or keep-as-new in the ZEPHOL app.",
        "To resolve NOW, re-commit with:",
        "  • entity=\"<the existing name>\"  to UPDATE it (one identity + full history)",
        "  • confirm_new=true  only if genuinely distinct",
        "  resolve (JSON args): {\"entity\":\"" + close[0] + "\"}  —or—  {\"entity\":\"" + d.entity +
            "\",\"confirm_new\":true}"};
    return join(lines, "\n");
  } catch (const std::exception&) {
    // A name already rebound by bind_owner stays in the draft.
    return std::nullopt;
  }
}

// Asks for a name the user confirmed and for some content before a new project or goal is made.
std::optional<std::string> naming_gate(CommitDraft& d, Session& session,
                                       const std::string& space_id) {
  // Depends on duplicate_gate having run. If the graph could not be read, update is still false
  // and the draft is treated as new.
  if ((d.et != "project" && d.et != "goal") || d.update) return std::nullopt;
  // Both checks run before answering, so the caller learns of a missing confirmation and missing
  // content in one round.
  std::vector<std::string> problems;
  if (!d.name_confirmed)
    problems.push_back("NAME: not confirmed by the user. Ask in conversation — '이거 프로젝트로 만들까요? 어떤 이름으로 "
                       "부를까요?' — then re-commit with the user's EXACT wording and name_confirmed=true");
  if (!d.prose)
    problems.push_back("CONTENT: empty shell. Add body=\"one plain sentence: what this is and why it exists\" (or "
                       "fields.what / fields.why)");
  if (problems.empty()) return std::nullopt;
  // The problems are stored as the proposal's context, so the reader of the queue sees the same
  // reasons as the caller. There are no candidates to offer for a naming question.
  std::string id = file_proposal(session, space_id, d.et, d.entity, d.body, join(problems, "; "), d.parents,
                                 "needs_user_naming", "Confirm the name with the user; add one sentence of content.",
                                 {});
  d.gate = "needs_user_naming";
  d.proposal_id = id;
  std::vector<std::string> lines = {"[GATED:needs_user_naming] new " + d.et + " '" + d.entity + "' was NOT committed:"};
  for (const auto& p : problems) lines.push_back("  - " + p);
  lines.push_back(id.empty() ? "FIX: re-commit with name_confirmed=true + a sentence of body."
                             : "SAVED FOR REVIEW: filed to your pending inbox (id " + id +
                                   ") — NAME & confirm it in the ZEPHOL app (the name belongs to the user), or "
                                   "re-commit with name_confirmed=true + a sentence of body.");
  lines.push_back("  resolve (JSON args): {\"entity\":\"" + d.entity + "\",\"type\":\"" + d.et +
                  "\",\"name_confirmed\":true,\"body\":\"<one sentence: what this is and why>\"}");
  return join(lines, "\n");
}

}  // namespace zephol::mcp

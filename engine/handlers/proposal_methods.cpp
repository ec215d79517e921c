/*
 * Turns the JSON parameters of the crystallization methods into calls on the proposal queue.
 * Propose and confirm first check the shape of their nested parameters, then fill a draft or
 * confirmation struct and pass it on; list and reject need only texts. Since the checks and reads
 * come before the queue call, a parameter of the wrong type stops the method with the queue
 * untouched.
 */
#include "handlers/proposal_methods.h"

#include "bridge/params.h"
#include "bridge/registry.h"
#include "writing/proposal_queue.h"

namespace zephol {

namespace {

// A text parameter ("" when absent or null); another JSON type fails naming the key.
std::string param_text(const ojson& params, const char* key) {
  return param_string_or(params, key, "");
}

}  // namespace

ojson crystallization_propose(const ojson& params) {
  params_object(params);
  expect_array_of_objects("parents", param_value_or_null(params, "parents"), {"role", "target"});
  expect_array("candidates", param_value_or_null(params, "candidates"));
  ProposalDraft draft;
  draft.space_id = param_text(params, "space_id");
  draft.type = param_text(params, "type");
  draft.title = param_text(params, "title");
  draft.body = param_text(params, "body");
  draft.source = param_text(params, "source");
  draft.context = param_text(params, "context");
  draft.reason_gated = param_text(params, "reason_gated");
  draft.repair_hint = param_text(params, "repair_hint");
  // Absent or null parents leave the draft's own default in place.
  if (const ojson* p = param_value(params, "parents"); p && p->is_array()) draft.parents = *p;
  if (const ojson* c = param_value(params, "candidates"); c && c->is_array())
    for (const auto& item : *c) draft.candidates.push_back(json_text(item));
  return queue_proposal(draft);
}

ojson crystallization_list(const ojson& params) {
  params_object(params);
  return list_proposals(param_text(params, "space_id"));
}

ojson crystallization_reject(const ojson& params) {
  params_object(params);
  // Read in a statement of its own, because C++ leaves the order of argument evaluation open: if
  // both parameters are wrong, the failure names space_id.
  std::string space_id = param_text(params, "space_id");
  return reject_proposal(space_id, param_text(params, "id"));
}

ojson crystallization_confirm(const ojson& params) {
  params_object(params);
  // The edits must be an object, and the parents objects in an array; both may be left out, in
  // which case the confirmation keeps its defaults.
  expect_object("edits", param_value_or_null(params, "edits"));
  expect_array_of_objects("parents", param_value_or_null(params, "parents"), {"role", "target"});
  ProposalConfirmation confirmation;
  confirmation.space_id = param_text(params, "space_id");
  confirmation.id = param_text(params, "id");
  confirmation.merge_into = param_text(params, "merge_into");
  if (const ojson* e = param_value(params, "edits"); e && e->is_object()) confirmation.edits = *e;
  if (const ojson* p = param_value(params, "parents"); p && p->is_array())
    confirmation.parents = *p;
  return confirm_proposal(confirmation);
}

void register_proposal_methods(Registry& registry) {
  registry.add("crystallization.propose", crystallization_propose);
  registry.add("crystallization.list", crystallization_list);
  registry.add("crystallization.reject", crystallization_reject);
  registry.add("crystallization.confirm", crystallization_confirm);
}

}  // namespace zephol

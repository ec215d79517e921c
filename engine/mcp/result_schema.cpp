/*
 * Builds the JSON Schemas for the structured answers of the tools. Each public function returns a
 * fresh value assembled from the small builders in the unnamed namespace, mostly through record,
 * which requires whatever properties it is given. A value that can be missing is therefore typed
 * as string or null, and a property that can be absent is added after record has returned. Nothing
 * ties a schema to the code that fills the answer, so a key added or dropped there, as in whoami
 * or spaces, has to be changed here too.
 */
#include "mcp/result_schema.h"

namespace zephol::mcp {

namespace {

ojson str() { return ojson{{"type", "string"}}; }
// For keys that stay in the answer even without a value: null satisfies this schema, a left-out
// key does not satisfy the record around it.
ojson str_or_null() { return ojson{{"type", ojson::array({"string", "null"})}}; }
ojson array_of(ojson items) { return ojson{{"type", "array"}, {"items", std::move(items)}}; }

// An object schema whose listed properties are all required.
ojson record(const char* title, ojson properties) {
  // The names are collected before properties is moved into the schema below; after the move there
  // would be nothing left to list. With rel and target_id given, required becomes ["rel",
  // "target_id"].
  ojson required = ojson::array();
  for (const auto& [k, v] : properties.items()) required.push_back(k);
  ojson s;
  // Nested records pass nullptr and get no title key, so only top-level schemas and cards are
  // named.
  if (title) s["title"] = title;
  s["type"] = "object";
  s["properties"] = std::move(properties);
  s["required"] = std::move(required);
  return s;
}

ojson stub_schema() {
  return record(nullptr, ojson{{"rel", str()},
                               {"target_id", str()},
                               {"target_label", str()},
                               {"target_type", str()},
                               {"direction", str()}});
}

}  // namespace

ojson card_schema() {
  // Built by hand instead of through record, because the whole value can be null and its three
  // properties are not required when it is an object.
  ojson provenance{{"type", ojson::array({"object", "null"})},
                   {"properties", ojson{{"commit", str()}, {"author", str()}, {"time", str()}}}};
  // The keys of fields are free and only their values are constrained to strings, while flags
  // takes nothing outside its three words.
  return record("Card",
                ojson{{"id", str()},
                      {"label", str()},
                      {"type", str()},
                      {"layer", str()},
                      {"fields", ojson{{"type", "object"}, {"additionalProperties", str()}}},
                      {"stubs", array_of(stub_schema())},
                      {"flags", array_of(ojson{{"type", "string"},
                                               {"enum", ojson::array({"open", "contradicted", "superseded"})}})},
                      {"provenance", provenance},
                      {"source", str()},
                      {"phase", str()}});
}

ojson cards_result_schema() {
  ojson s = record("Cards", ojson{{"space_id", str()},
                                  {"kind", ojson{{"type", "string"},
                                                 {"enum", ojson::array({"general", "why", "open", "conflicts",
                                                           "find", "facts"})}}},
                                  {"cards", array_of(card_schema())},
                                  {"meta", ojson{{"type", "object"}}}});
  // Added once record has fixed the required list, so answers without a query still match. Inside
  // the record call it would become mandatory.
  s["properties"]["query"] = str();  // recall and find only
  return s;
}

ojson resolution_schema() {
  return record("Resolution",
                ojson{{"space_id", str()},
                      {"name", str()},
                      {"match", ojson{{"type", "string"}, {"enum", ojson::array({"exact", "similar", "new"})}}},
                      {"names", array_of(str())}});
}

ojson status_schema() {
  // One shape for each entry of blockers; all six texts are required, so a detail that is not
  // known has to be sent as a string, not as null.
  ojson blocker = record(nullptr, ojson{{"state", str()},
                                        {"sha", str()},
                                        {"when", str()},
                                        {"description", str()},
                                        {"caused_by", str()},
                                        {"agent", str()}});
  return record("SpaceStatus", ojson{{"space_id", str()},
                                     {"branch", str()},
                                     {"quality", ojson{{"type", "number"}}},
                                     {"commit_count", ojson{{"type", "integer"}}},
                                     {"blockers", array_of(blocker)},
                                     {"head_sha", str()}});
}

ojson identity_schema() {
  // The three nullable entries match whoami, which writes null when no key loads, no space is
  // active in the app or none is checked out.
  return record("Identity", ojson{{"user_name", str()},
                                  {"user_email", str()},
                                  {"fingerprint", str_or_null()},
                                  {"agent_id", str()},
                                  {"active_space", str_or_null()},
                                  {"checked_out", str_or_null()}});
}

ojson space_list_schema() {
  ojson boolean{{"type", "boolean"}};
  ojson space = record(nullptr, ojson{{"id", str()},
                                      {"active_in_app", boolean},
                                      {"checked_out", boolean},
                                      {"soul", boolean}});
  return record("SpaceList", ojson{{"spaces", array_of(space)}});
}

ojson commit_receipt_schema() {
  // Edges are an array even when there are none, since the key is required and null is not
  // accepted for it.
  ojson edge = record(nullptr, ojson{{"role", str()}, {"target", str()}});
  return record("CommitReceipt",
                ojson{{"outcome", ojson{{"type", "string"},
                                        {"enum", ojson::array({"committed", "updated", "gated"})}}},
                      {"space_id", str()},
                      {"entity", str()},
                      {"type", str_or_null()},
                      {"commit", str_or_null()},
                      {"gate", str_or_null()},
                      {"proposal_id", str_or_null()},
                      {"edges", array_of(edge)},
                      {"endeavor", str_or_null()}});
}

ojson rename_receipt_schema() {
  // The only outcome is "renamed", so no other result can be expressed as this receipt.
  return record("RenameReceipt", ojson{{"outcome", ojson{{"type", "string"}, {"enum", ojson::array({"renamed"})}}},
                                       {"space_id", str()},
                                       {"entity", str()},
                                       {"to", str()},
                                       {"commit", str()}});
}

}  // namespace zephol::mcp

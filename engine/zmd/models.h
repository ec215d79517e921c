// The records of a ZMD document and of a merged space graph, plus the fixed vocabulary
// (sigils, reasoning and containment roles, layers) that every other module compares
// against. The records are plain data with public fields; the only behaviour is the
// derived entity id. Maps that the format calls "ordered" keep insertion order.
//
// Ownership: a ZMDDocument owns its entities, edges and thinks. merge_documents()
// (zmd/graph.h) takes the records of its inputs over and changes them in place, so an
// input document is consumed by the merge. Records are not thread-safe; a document may be
// read from several threads once nothing changes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zmd/ordered_map.h"

namespace zephol {

// ---------------------------------------------------------------------------------------
// Sigils
// ---------------------------------------------------------------------------------------

// Sigil character → entity type. No sigil means the neutral type "entity".
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> SIGIL_TYPE = {{
    {"!", "blocker"},
    {"?", "question"},
    {"*", "decision"},
    {">", "action"},
    {"@", "person"},
    {"~", "concept"},
}};

// Type → sigil (the inverse of SIGIL_TYPE, plus "entity" → "").
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> SIGIL_FOR_TYPE = {{
    {"blocker", "!"},
    {"question", "?"},
    {"decision", "*"},
    {"action", ">"},
    {"person", "@"},
    {"concept", "~"},
    {"entity", ""},
}};

// The type of a sigil: "entity" for the empty sigil and for any unknown text.
std::string_view sigil_type(std::string_view sigil);
// The sigil of a type, or nullopt when the type has none in SIGIL_FOR_TYPE.
std::optional<std::string_view> sigil_for_type(std::string_view type);

// ---------------------------------------------------------------------------------------
// Ontology vocabulary
// ---------------------------------------------------------------------------------------

// The six reasoning roles of the knowing layer's graph.
inline constexpr std::array<std::string_view, 6> DAG_ROLES = {
    "closes", "raises", "supports", "supersedes", "contradicts", "derived-from"};

// Containment: the source is the part, the target its container.
inline constexpr std::array<std::string_view, 8> CONTAINMENT_FORWARD_ROLES = {
    "goal-of",   "part-of",      "scope-of",       "aspect-of",
    "belongs-to", "milestone-of", "deliverable-of", "subordinate-to"};

// Containment written the other way round: the target is the part, the source its container.
inline constexpr std::array<std::string_view, 6> CONTAINMENT_INVERSE_ROLES = {
    "contains", "comprises", "has-goal", "has-part", "has-milestone", "has-deliverable"};

// "targets" is containment only when the target's type is one of these.
inline constexpr std::string_view TARGETS_ROLE = "targets";
inline constexpr std::array<std::string_view, 8> ASPECT_TYPES = {
    "goal", "task", "scope", "subtask", "milestone", "objective", "deliverable", "requirement"};

// The cognitive types of the "knowing" layer; every other type is in the "subject" layer.
inline constexpr std::array<std::string_view, 13> KNOWING_TYPES = {
    "goal",     "idea",     "stake",    "review",     "blocker",    "concept",   "feeling",
    "insight",  "pattern",  "decision", "question",   "commitment", "hypothesis"};

inline constexpr std::string_view LAYER_KNOWING = "knowing";
inline constexpr std::string_view LAYER_SUBJECT = "subject";

// The six think types.
inline constexpr std::array<std::string_view, 6> THINK_TYPES = {
    "question", "decision", "todo", "hypothesis", "insight", "note"};

// Linear membership test over one of the tables above.
template <size_t N>
constexpr bool table_contains(const std::array<std::string_view, N>& table, std::string_view v) {
  for (std::string_view entry : table) {
    if (entry == v) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Entity id rule
// ---------------------------------------------------------------------------------------

// An entity's id: the name with full Unicode lower-casing, then every U+0020 replaced by
// "_". Nothing is trimmed and nothing else changes (tabs and punctuation survive).
std::string entity_id(std::string_view name);

// ---------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------

// A node of the knowledge graph.
struct ZMDEntity {
  std::string name;             // canonical display name (first spelling seen)
  std::string type = "entity";  // lower-case type name
  std::string sigil;            // empty or one sigil character (first seen)
  int64_t references = 0;       // registrations while parsing; summed by the merge
  std::vector<std::string> aliases;
  OrderedMap<std::string> fields;            // field name → one-line value
  OrderedMap<double> field_ts;               // field name → block time (Unix s, 0.0 undated)
  OrderedMap<std::string> field_visibility;  // field name → tier; missing means "open"

  // The entity id rule applied to `name`, recomputed on every call.
  std::string id() const { return entity_id(name); }
};

// A directed link. `source` → `target` is always the direction of meaning; `direction`
// only records how it was written ("forward" for a right arrow, "backward" for a left).
struct ZMDEdge {
  std::string source;  // entity name (as written or resolved), not an id
  std::string target;
  std::string label;   // relation or reasoning role, may be empty
  std::string direction = "forward";

  bool operator==(const ZMDEdge&) const = default;
};

// Record form of one document-level field.
struct ZMDField {
  std::string name;
  std::string content;
};

// A state transition declared in the text.
struct ZMDStateChange {
  std::string entity;  // name as written, after alias resolution
  std::string from_state;
  std::string to_state;
};

// A typed thought attached to one entity; never an entity or an edge itself.
struct ZMDThink {
  std::string type;      // question, decision, todo, hypothesis, insight, note
  std::string host;      // id of the host entity, empty when none
  std::string body;      // trimmed
  std::string author;    // without leading "@"
  std::string at;        // as written; compared as plain text
  std::string status;    // lower-case, only for "todo"
  std::string due;       // only for "todo"
  std::string think_id;  // writer-chosen stable id, may be empty
  std::vector<std::string> mentions;  // ids of soft-tagged entities, first-mention order
  std::vector<std::string> then;      // tokens of the body's then-lines
  bool deleted = false;               // tombstone
};

// One parsed document, or the merged graph of a space.
struct ZMDDocument {
  OrderedMap<ZMDEntity> entities;  // canonical name → entity, order of first registration
  std::vector<ZMDEdge> edges;      // creation order
  OrderedMap<std::string> fields;  // document-level fields (values may span lines)
  std::vector<ZMDStateChange> state_changes;
  std::vector<std::string> agents;
  std::optional<double> confidence;
  std::vector<std::string> tags;
  std::string prose;
  std::string raw;
  OrderedMap<std::string> alias_map;  // lower-cased alias (and its "_" form) → canonical name
  // entity name → field name → referenced entity names
  OrderedMap<OrderedMap<std::vector<std::string>>> semantic_groups;
  std::vector<ZMDThink> thinks;  // document order
};

}  // namespace zephol

// The graph of a space: merging its parsed documents into one ZMDDocument, the
// cross-document alias fold, and the graph JSON that the desktop interface draws.
//
// merge_documents consumes its inputs (their records move into the result and are changed
// there). cross_doc_resolve changes the document handed to it. to_graph_data only reads.
// No shared state: distinct documents may be processed on distinct threads.
#pragma once

#include <vector>

#include "util/json.h"
#include "zmd/models.h"

namespace zephol {

// Folds the documents, given in layer order, into one graph. A field written in several
// places takes the newest block timestamp; ties go to the document merged later. Only
// entities, edges, thinks, semantic_groups and alias_map of the result are filled.
ZMDDocument merge_documents(std::vector<ZMDDocument> docs);

// Applies the merged alias map once more (after the owner's name variants were added to
// it): folds each entity whose lower-cased name maps to another entity, by the simple rule
// (references, sigil and type, aliases; fields are not carried over), and re-points edges.
void cross_doc_resolve(ZMDDocument& doc);

// The graph JSON: "nodes", "edges", "entity_fields", "semantic_groups",
// "entity_field_visibility", "entity_thinks", in that order.
ojson to_graph_data(const ZMDDocument& doc);

// True when the entity is tombstoned (its `deleted` field is truthy).
bool is_tombstoned(const ZMDEntity& entity);

}  // namespace zephol

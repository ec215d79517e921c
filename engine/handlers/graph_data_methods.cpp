// graph.data: the merged graph of a space for the desktop's graph view. Parses the head
// documents in layer order, merges them, folds the owner's name variants and projects
// the result to the graph JSON.
#include "bridge/registry.h"
#include "core/config.h"
#include "handlers/space_context.h"
#include "identity/owner_identity.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol {

namespace {

ojson graph_data(const ojson& params) {
  MemoryRepository repo = open_space(params);
  std::vector<std::string> texts = ordered_head_texts(repo);
  std::vector<ZMDDocument> docs;
  docs.reserve(texts.size());
  for (const std::string& text : texts) docs.push_back(parse_zmd(text));
  ZMDDocument merged = merge_documents(std::move(docs));
  try {
    fold_owner_identity(merged, get_user_identity());
  } catch (...) {
    // The identity fold is a refinement; the graph is served without it.
  }
  if (!merged.alias_map.empty()) cross_doc_resolve(merged);
  return to_graph_data(merged);
}

}  // namespace

void register_graph_data_methods(Registry& registry) { registry.add("graph.data", graph_data); }

}  // namespace zephol

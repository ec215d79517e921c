// graph.data: the merged graph of a space for the desktop's graph view. Parses the head
// documents in layer order, merges them, folds the owner's name variants and projects
// the result to the graph JSON. The answer is kept per space while the head commit and
// the owner's identity are unchanged, as the text that goes to the wire: the desktop asks
// for it from several views at once.
#include <optional>

#include "bridge/registry.h"
#include "core/config.h"
#include "handlers/space_context.h"
#include "identity/owner_identity.h"
#include "service/head_cache.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol {

namespace {

ojson build_graph_data(const MemoryRepository& repo, const std::optional<UserIdentity>& owner) {
  std::vector<std::string> texts = ordered_head_texts(repo);
  std::vector<ZMDDocument> docs;
  docs.reserve(texts.size());
  for (const std::string& text : texts) docs.push_back(parse_zmd(text));
  ZMDDocument merged = merge_documents(std::move(docs));
  try {
    // The identity fold is a refinement; the graph is served without it.
    if (owner) fold_owner_identity(merged, *owner);
  } catch (...) {
  }
  if (!merged.alias_map.empty()) cross_doc_resolve(merged);
  return to_graph_data(merged);
}

std::shared_ptr<const std::string> graph_data(const ojson& params) {
  static auto* answers = new HeadCache<const std::string>();  // outlives detached worker threads
  MemoryRepository repo = open_space(params);
  std::optional<UserIdentity> owner;
  try {
    owner = get_user_identity();
  } catch (...) {
  }
  std::string head = repo.head_commit_id();
  // A space without commits is never kept (the cache skips an empty key).
  std::string key =
      head.empty() ? std::string() : head + '\n' + (owner ? owner->to_json().dump() : "-");
  return answers->get(repo.space_id(), key, [&](std::shared_ptr<const std::string>) {
    return std::make_shared<const std::string>(dump_compact(build_graph_data(repo, owner)));
  });
}

}  // namespace

void register_graph_data_methods(Registry& registry) {
  registry.add("graph.data", TextHandler(graph_data));
}

}  // namespace zephol

// space.commit, space.commit_structured, graph.merge_entities: the desktop's writes.
#include "bridge/params.h"
#include "bridge/registry.h"
#include "service/live_retrievers.h"
#include "handlers/space_context.h"
#include "writing/commit_writer.h"

namespace zephol {

void register_commit_methods(Registry& registry) {
  registry.add("space.commit", [](const ojson& params) {
    MemoryRepository repo = open_space(params);
    return commit_zmd(repo, param_string_or(params, "subject"),
                      param_value_or_null(params, "headers"), param_string_or(params, "body"));
  });
  registry.add("space.commit_structured", [](const ojson& params) {
    MemoryRepository repo = open_space(params);
    return commit_structured(
        repo, param_value_or_null(params, "entity"), param_value_or_null(params, "type"),
        param_value_or_null(params, "fields"), param_value_or_null(params, "parents"),
        param_value_or_null(params, "body"), param_bool_or(params, "override", false));
  });
  registry.add("graph.merge_entities", [](const ojson& params) {
    std::string canonical = param_string_or(params, "canonical");
    std::string duplicate = param_string_or(params, "duplicate");
    check_merge_names(canonical, duplicate);  // refuses before the space is opened
    MemoryRepository repo = open_space(params);
    // The space's current retriever: the graph index the desktop is looking at.
    std::shared_ptr<Retriever> live = live_retriever(repo.space_id());
    EntityLookup lookup = [live](const std::string& id) -> std::optional<ZMDEntity> {
      const ZMDEntity* entity = live->ix().get(id);
      if (!entity || entity->id() != id) return std::nullopt;
      return *entity;
    };
    return merge_entities(repo, canonical, duplicate, lookup);
  });
}

}  // namespace zephol

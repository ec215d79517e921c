// space.commit, space.commit_structured, graph.merge_entities: the desktop's writes.
#include "bridge/params.h"
#include "bridge/registry.h"
#include "handlers/space_context.h"
#include "service/live_retrievers.h"
#include "util/error.h"
#include "writing/commit_writer.h"

namespace zephol {

namespace {

// The headers parameter: an object of header name → text (other values in their JSON
// form; null suppresses the header). Null or an empty array means none.
ZcpHeaders headers_param(const ojson& headers) {
  ZcpHeaders out;
  if (headers.is_null() || (headers.is_array() && headers.empty())) return out;
  if (!headers.is_object()) throw Error("headers must be an object");
  for (const auto& [key, value] : headers.items()) {
    if (value.is_null())
      out.emplace_back(key, std::nullopt);
    else
      out.emplace_back(key, json_text(value));
  }
  return out;
}

}  // namespace

void register_commit_methods(Registry& registry) {
  registry.add("space.commit", [](const ojson& params) {
    MemoryRepository repo = open_space(params);
    ZmdCommit commit{param_string_or(params, "subject"),
                     headers_param(param_value_or_null(params, "headers")),
                     param_string_or(params, "body")};
    return commit_zmd(repo, commit).to_json();
  });
  registry.add("space.commit_structured", [](const ojson& params) {
    MemoryRepository repo = open_space(params);
    const ojson& entity = param_value_or_null(params, "entity");
    const ojson& type = param_value_or_null(params, "type");
    const ojson& fields = param_value_or_null(params, "fields");
    const ojson& parents = param_value_or_null(params, "parents");
    const ojson& body = param_value_or_null(params, "body");
    expect_text("entity", entity);
    expect_text("type", type);
    expect_object("fields", fields);
    expect_array_of_objects("parents", parents, {"role", "target"});
    expect_text("body", body);
    return commit_structured(repo, entity_draft(entity, type, fields, parents, body),
                             param_bool_or(params, "override", false))
        .to_json();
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

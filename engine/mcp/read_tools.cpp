#include "mcp/read_tools.h"

#include <map>
#include <memory>

#include "core/config.h"
#include "core/memory_repository.h"
#include "handlers/space_context.h"
#include "mcp/name_match.h"
#include "mcp/recall_compose.h"
#include "mcp/recall_context.h"
#include "mcp/space_graph.h"
#include "service/engine_service.h"
#include "util/text.h"

namespace zephol::mcp {

namespace {

// A retriever over a space's head documents, kept while the head commit is unchanged:
// a call on an unchanged space parses nothing, and a new head re-parses only the
// documents whose text changed. The briefing context of the head is built on first use.
struct SpaceView {
  std::string head;
  SpaceGraph graph;
  std::shared_ptr<Retriever> retriever;
  std::shared_ptr<const NameMatcher> matcher;
  std::optional<briefing::BriefingContext> context;
};

SpaceView& view_of(const MemoryRepository& repo) {
  static std::map<std::string, SpaceView> views;  // tool calls run one at a time
  std::string head = repo.head_commit_id();
  SpaceView& view = views[repo.space_id()];
  if (!view.retriever || head.empty() || view.head != head) {
    // Drop the old graph first: only one stays in memory.
    view.matcher.reset();
    view.context.reset();
    view.retriever.reset();
    view.head.clear();
    view.retriever = std::make_shared<Retriever>(view.graph.build(ordered_head_documents(repo)));
    view.matcher = std::make_shared<const NameMatcher>(view.retriever->ix());
    view.head = head;
  }
  return view;
}

std::vector<std::string> list_arg(const ojson& args, const char* key) {
  std::vector<std::string> out;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return out;
  if (it->is_array()) {
    for (const auto& v : *it) out.push_back(v.is_string() ? v.get<std::string>() : dump_compact(v));
  } else {
    std::string v = text_arg(args, key);
    if (!v.empty()) out.push_back(v);
  }
  return out;
}

bool contains_any(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text.find(w) != std::string::npos) return true;
  return false;
}

// recall's routing: (kind, result).
std::pair<std::string, RetrievalResult> route(const Retriever& r, const std::string& raw) {
  std::string q = lower_unicode(trim(raw));
  if (q.empty()) return {"open", r.recall_open()};
  if (contains_any(q, {"conflict", "contradict", "모순", "충돌", "상충"}))
    return {"conflicts", r.recall_conflicts()};
  if (contains_any(q, {"stuck", "blocker", "blocked", "open", "막힌", "막혔", "이슈", "todo"}))
    return {"open", r.recall_open()};
  if (contains_any(q, {"why", "왜", "reason", "rationale", "근거", "이유"})) {
    RetrievalResult top = r.find(raw, 1);
    if (!top.cards.empty()) return {"why", r.recall_why(top.cards.front().id)};
  }
  return {"general", r.find(raw, 6)};
}

}  // namespace

bool is_read_tool(const std::string& name) {
  for (const char* n : {"recall", "find", "recall_facts", "recall_why", "recall_open",
                        "recall_conflicts", "expand", "query", "resolve"})
    if (name == n) return true;
  return false;
}

size_t entity_count(const std::string& space_id, Session&) {
  MemoryRepository repo = MemoryRepository::open(space_id);
  return view_of(repo).retriever->ix().entity_ids().size();
}

SpaceLookup space_lookup(const MemoryRepository& repo) {
  SpaceView& view = view_of(repo);
  return {view.retriever, view.matcher};
}
std::shared_ptr<Retriever> space_retriever(const MemoryRepository& repo) {
  return view_of(repo).retriever;
}

std::string run_read_tool(const std::string& name, const ojson& args, const std::string& space_id,
                          Session&) {
  MemoryRepository repo = MemoryRepository::open(space_id);
  SpaceView& view = view_of(repo);
  const Retriever& r = *view.retriever;
  if (name == "resolve")
    return "[ZEPHOL — " + space_id + "]\n\n" + view.matcher->resolve_line(text_arg(args, "name"));

  std::string kind = "find", query;
  RetrievalResult result;
  if (name == "recall") {
    query = text_arg(args, "query");
    std::tie(kind, result) = route(r, query);
  } else if (name == "find") {
    query = text_arg(args, "query");
    result = r.find(query, static_cast<int>(int_arg(args, "k", 5)));
  } else if (name == "recall_facts") {
    kind = "facts";
    result = r.recall_facts(norm(text_arg(args, "entity")));
  } else if (name == "recall_why") {
    kind = "why";
    result = r.recall_why(norm(text_arg(args, "entity")), static_cast<int>(int_arg(args, "depth", 6)));
  } else if (name == "recall_open") {
    kind = "open";
    result = r.recall_open();
  } else if (name == "recall_conflicts") {
    kind = "conflicts";
    std::string entity = text_arg(args, "entity");
    result = entity.empty() ? r.recall_conflicts() : r.recall_conflicts(norm(entity));
  } else if (name == "expand") {
    result = r.expand(norm(text_arg(args, "entity_id")));
  } else {  // query
    MatchQuery mq;
    mq.type = list_arg(args, "type");
    if (std::string layer = text_arg(args, "layer"); !layer.empty()) mq.layer = layer;
    mq.flags = list_arg(args, "flags");
    mq.role = list_arg(args, "role");
    mq.target_type = list_arg(args, "target_type");
    if (std::string e = text_arg(args, "in_endeavor"); !e.empty()) mq.in_endeavor = norm(e);
    mq.limit = static_cast<int>(int_arg(args, "limit", 200));
    result = r.match(mq);
  }
  if (!view.context || view.head.empty()) {
    try {
      view.context = briefing::build_context(repo, r, space_id);
    } catch (...) {
      view.context = briefing::BriefingContext{};
    }
  }
  // The remote state is a setting, not part of the head: read afresh for every answer.
  view.context->remote = briefing::remote_state(space_id);
  return render(kind, result, r, *view.context, get_user_identity(), space_id);
}

}  // namespace zephol::mcp

#include "mcp/read_tools.h"

#include <map>
#include <memory>

#include "core/config.h"
#include "core/memory_repository.h"
#include "mcp/name_match.h"
#include "mcp/recall_compose.h"
#include "mcp/recall_context.h"
#include "mcp/space_graph.h"
#include "mcp/tool_table.h"
#include "retrieval/word_encoder.h"
#include "service/engine_service.h"
#include "service/head_cache.h"
#include "service/live_retrievers.h"
#include "service/space_documents.h"
#include "util/error.h"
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

// Tool calls run one at a time (protocol.h): a view's lazily built context is written
// without a lock.
std::shared_ptr<SpaceView> view_of(const MemoryRepository& repo) {
  static HeadCache<SpaceView> views;
  std::string head = repo.head_commit_id();
  return views.get(repo.space_id(), head, [&](std::shared_ptr<SpaceView> view) {
    if (!view) view = std::make_shared<SpaceView>();
    // Drop the old graph first: only one stays in memory.
    view->matcher.reset();
    view->context.reset();
    view->retriever.reset();
    view->head.clear();
    const auto docs = ordered_head_documents(repo);
    // With the model in the local cache and the space's vectors at hand, entry search
    // fuses the dense list too (service/live_retrievers.h); otherwise it stays lexical.
    std::vector<std::string> texts;
    for (const auto& [path, text] : docs) texts.push_back(text);
    auto dense = tools_dense_search(repo.space_id(), texts, head);
    view->retriever = std::make_shared<Retriever>(view->graph.build(docs), dense ? dense->pack : nullptr,
                                                  LayerFn{}, engine_sparse_encoder(),
                                                  dense ? dense->encoder : nullptr);
    view->matcher = std::make_shared<const NameMatcher>(view->retriever->ix());
    view->head = head;
    return view;
  });
}

}  // namespace

ReadAnswer route_recall(const Retriever& r, const std::string& raw) {
  switch (recall_route(raw)) {
    case RecallRoute::kOpen:
      return {"open", r.recall_open()};
    case RecallRoute::kConflicts:
      return {"conflicts", r.recall_conflicts()};
    case RecallRoute::kWhy: {
      // A why-question with nothing to trace still gets the general answer.
      RetrievalResult top = r.find(raw, 1);
      if (!top.cards.empty()) return {"why", r.recall_why(top.cards.front().id)};
      break;
    }
    case RecallRoute::kGeneral:
      break;
  }
  return {"general", r.find(raw, 6)};
}

size_t entity_count(const std::string& space_id, Session&) {
  MemoryRepository repo = MemoryRepository::open(space_id);
  return view_of(repo)->retriever->ix().entity_ids().size();
}

SpaceLookup space_lookup(const MemoryRepository& repo) {
  auto view = view_of(repo);
  return {view->retriever, view->matcher};
}
std::shared_ptr<Retriever> space_retriever(const MemoryRepository& repo) {
  return view_of(repo)->retriever;
}

ToolResult run_read_tool(const std::string& name, const ojson& args, const std::string& space_id,
                          Session& session) {
  const Tool* tool = find_tool(name);
  if (!tool) throw Error("Unknown tool: " + name);
  return tool->handler(ToolRequest{args, space_id, session});
}

ToolResult resolve_answer(const std::string& space_id, const ojson& args) {
  MemoryRepository repo = MemoryRepository::open(space_id);
  auto view = view_of(repo);
  const std::string name = text_arg(args, "name");
  Resolution r = view->matcher->resolve(name);
  ToolResult answer("[ZEPHOL — " + space_id + "]\n\n" + resolution_line(r));
  answer.structured = ojson{{"space_id", space_id}, {"name", name}, {"match", r.match}, {"names", r.names}};
  return answer;
}

ToolResult answer_read(const std::string& space_id,
                       const std::function<ReadAnswer(const Retriever&)>& read, bool structured) {
  MemoryRepository repo = MemoryRepository::open(space_id);
  std::shared_ptr<SpaceView> shared_view = view_of(repo);
  SpaceView& view = *shared_view;
  const Retriever& r = *view.retriever;
  auto [kind, result] = read(r);
  if (!view.context || view.head.empty()) {
    try {
      view.context = briefing::build_context(repo, r, space_id);
    } catch (...) {
      view.context = briefing::BriefingContext{};
    }
  }
  // The remote state is a setting, not part of the head: read afresh for every answer.
  view.context->remote = briefing::remote_state(space_id);
  ToolResult answer(render(kind, result, r, *view.context, get_user_identity(), space_id));
  if (!structured) return answer;
  // After rendering: the cards carry the provenance the briefing gave them.
  ojson cards = ojson::array();
  for (const Card& card : result.cards) cards.push_back(card.to_dict());
  answer.structured = ojson{{"space_id", space_id}, {"kind", kind}, {"cards", std::move(cards)},
                            {"meta", result.meta}};
  return answer;
}

}  // namespace zephol::mcp

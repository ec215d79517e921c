// The reading side of the tools: a retriever over the space's head documents, cached per
// head commit, and the answer of a read rendered with the space's briefing. Tool calls
// run one at a time (protocol.h), so the cache takes no lock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/memory_repository.h"
#include "mcp/name_match.h"
#include "mcp/protocol.h"
#include "mcp/session.h"
#include "retrieval/retriever.h"
#include "util/json.h"

namespace zephol::mcp {

// Answers the read tool `name` for `space_id` (the tool table's handler). Throws on
// failure (the dispatcher words it).
ToolResult run_read_tool(const std::string& name, const ojson& args, const std::string& space_id,
                          Session& session);

// A read's answer kind (find, facts, why, open, conflicts, general) and its cards.
using ReadAnswer = std::pair<std::string, RetrievalResult>;

// Reads the space with `read` and renders its answer: the briefing text, and the cards
// in their JSON form as structured content (space_id, kind, cards, meta).
// Without `structured`, only the text.
ToolResult answer_read(const std::string& space_id,
                       const std::function<ReadAnswer(const Retriever&)>& read,
                       bool structured = true);
// recall's routing of a free query to open, conflicts, why or a general search.
ReadAnswer route_recall(const Retriever& r, const std::string& raw);
// The `resolve` answer: how the argument `name` matches the space's entity names.
ToolResult resolve_answer(const std::string& space_id, const ojson& args);

// The cached retriever and name matcher of a space (rebuilt when its head commit moves).
struct SpaceLookup {
  std::shared_ptr<Retriever> retriever;
  std::shared_ptr<const NameMatcher> matcher;  // over the retriever's index
};
SpaceLookup space_lookup(const MemoryRepository& repo);
std::shared_ptr<Retriever> space_retriever(const MemoryRepository& repo);

// The number of entities of the space's merged graph (a retriever is built for it).
size_t entity_count(const std::string& space_id, Session& session);

}  // namespace zephol::mcp

// The read tools (recall, find, recall_facts, recall_why, recall_open, recall_conflicts,
// expand, query, resolve): a retriever over the space's head documents and a briefing.
#pragma once

#include <string>

#include <memory>

#include "core/memory_repository.h"
#include "mcp/name_match.h"
#include "mcp/session.h"
#include "retrieval/retriever.h"
#include "util/json.h"

namespace zephol::mcp {

bool is_read_tool(const std::string& name);

// Answers one read tool for `space_id`. Throws on failure (the dispatcher words it).
std::string run_read_tool(const std::string& name, const ojson& args, const std::string& space_id,
                          Session& session);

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

// Briefings: the read tools' answers composed from a retrieval result, the space's
// history and the owner's identity. render() never fails: on any failure inside a shape
// it answers the header and the plain card text.
#pragma once

#include <string>

#include "core/config.h"
#include "core/memory_repository.h"
#include "mcp/recall_context.h"
#include "retrieval/cards.h"
#include "retrieval/retriever.h"

namespace zephol::mcp {

// kind: "general", "why", "open", "conflicts"; anything else ("find", "facts") is a list.
// The result's cards gain provenance in place, so a result is rendered once.
std::string render(const std::string& kind, RetrievalResult& result, const Retriever& retriever,
                   const MemoryRepository& repo, const UserIdentity& identity,
                   const std::string& space_id, const std::string& query);

// The same over a context the caller built (build_context) for the retriever's head.
std::string render(const std::string& kind, RetrievalResult& result, const Retriever& retriever,
                   const briefing::BriefingContext& ctx, const UserIdentity& identity,
                   const std::string& space_id);

}  // namespace zephol::mcp

// The memory as MCP resources and the server's prompts.
//
// Resources: each local space (zephol://space/<id>, the briefing of what is open in it)
// and, through two templates, each entity of the session's space (its checked-out space,
// else the desktop's active one): zephol://entity/{entity_id} is the entity's card text,
// zephol://entity/{entity_id}/json its JSON form. Ids in URIs are percent-encoded.
// completion/complete offers entity ids for the templates' variable.
//
// Prompts: "start" asks the assistant to recall the conversation's topic first;
// "remember_decision" leads to a commit of one decision with the fields a decision wants.
#pragma once

#include <optional>
#include <string>

#include "mcp/protocol.h"
#include "util/json.h"

namespace zephol::mcp {

// Sets the resource, completion and prompt entries of `config`.
void add_resources_and_prompts(ServerConfig& config);

// The parts of the server they are made of (also used by tests).
ojson list_resources(const std::string& session_key);
ojson list_resource_templates();
ojson read_resource(const std::string& uri, const std::string& session_key);
ojson complete(const ojson& params, const std::string& session_key);
ojson list_prompts();
ojson get_prompt(const std::string& name, const ojson& arguments);

// Percent-encoding of a URI component (unreserved characters stay) and its reverse
// (nullopt for a broken escape).
std::string uri_encode(const std::string& text);
std::optional<std::string> uri_decode(const std::string& text);

}  // namespace zephol::mcp

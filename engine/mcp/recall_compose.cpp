#include "mcp/recall_compose.h"

namespace zephol::mcp {

std::string render(const std::string&, RetrievalResult& result, const Retriever&,
                   const MemoryRepository&, const UserIdentity& identity,
                   const std::string& space_id, const std::string&) {
  std::string name = identity.user_name.empty() ? "you" : identity.user_name;
  std::string text = result.to_text();
  return "◈ " + name + " · " + space_id + "\n\n" + (text.empty() ? "_No matches._" : text);
}

}  // namespace zephol::mcp

#include "mcp/read_tools.h"

#include "util/error.h"

namespace zephol::mcp {

bool is_read_tool(const std::string& name) {
  for (const char* n : {"recall", "find", "recall_facts", "recall_why", "recall_open",
                        "recall_conflicts", "expand", "query", "resolve"})
    if (name == n) return true;
  return false;
}

std::string run_read_tool(const std::string& name, const ojson&, const std::string&, Session&) {
  throw Error("the " + name + " tool is not available yet");
}

size_t entity_count(const std::string&, Session&) { throw Error("not available yet"); }

}  // namespace zephol::mcp

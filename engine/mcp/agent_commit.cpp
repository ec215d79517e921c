#include "mcp/agent_commit.h"

#include "util/error.h"

namespace zephol::mcp {

std::string run_commit(const ojson&, const std::string&, Session&) {
  throw Error("the commit tool is not available yet");
}

std::string run_rename(const ojson&, const std::string&, Session&) {
  throw Error("the rename tool is not available yet");
}

}  // namespace zephol::mcp

// The memory in the terminal: find, recall, status, spaces, log and sync run as one-shot
// commands over the same tools the MCP server offers, printing the tool's text (or, with
// --json, its structured content as JSON) to `out` and failures to `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zephol::mcp {

struct TerminalCommand {
  std::string name;                // find, recall, status, spaces, log, sync
  std::vector<std::string> words;  // the query, topic, number of commits or sync mode
  std::string space_id;            // --space; empty: the desktop's active space
  bool json = false;
  bool colour = false;  // standard output is a terminal that takes colour
};

// Returns the exit status: 0 answered, 1 the memory could not answer (an unknown space, a
// failed read or sync).
int run_terminal_command(const TerminalCommand& command, std::ostream& out, std::ostream& err,
                         bool colour_err = false);

}  // namespace zephol::mcp

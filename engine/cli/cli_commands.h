// The command-line modes that do one job and exit: init and import. Each writes its
// result to `out`, progress and failures to `err`, and returns the exit status
// (0 success, 1 failure).
#pragma once

#include <ostream>

#include "bridge/registry.h"
#include "cli/command_line.h"

namespace zephol {

// Runs the identity-space bootstrap the desktop's first start runs (space.bootstrap_identity).
int run_init_command(const Registry& registry, std::ostream& out, std::ostream& err);

int run_import_command(const CommandLine& command, std::ostream& out, std::ostream& err);

}  // namespace zephol

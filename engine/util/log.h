// Diagnostics: plain lines on standard error prefixed "[sidecar] ". Thread-safe.
// Never pass a secret here.
#pragma once

#include <string>

namespace zephol {

void log_line(const std::string& message);

}  // namespace zephol

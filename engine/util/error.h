// The engine's one failure type. It carries the human-readable message that the
// bridge returns as error -32000 and the MCP layer returns as "[ERROR] ..." text.
#pragma once

#include <stdexcept>
#include <string>

namespace zephol {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zephol

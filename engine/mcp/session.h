// The state and shared helpers of one MCP session: the checked-out space (never written
// to disk) and the conventions of tool answers (error texts, name normalisation, integer
// arguments).
//
// A Session is not thread-safe: the server owns one and runs tool calls one at a time on
// its single worker thread (protocol.h), so the checked-out space needs no lock.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "util/json.h"

namespace zephol::mcp {

class Session {
 public:
  const std::optional<std::string>& checked_out() const { return checked_out_; }
  void check_out(const std::string& space_id) { checked_out_ = space_id; }

 private:
  std::optional<std::string> checked_out_;
};

// Lower-cases and turns every space into "_"; nothing else changes.
std::string norm(const std::string& name);

// Arguments are read like bridge parameters (bridge/params.h): a value of the wrong JSON
// type fails naming the argument ("'k' must be a number, not text"), never turned into
// another value.
// The integer value of a number argument; `fallback` when absent or null.
long long int_arg(const ojson& args, const char* key, long long fallback);
// A text argument; `fallback` when absent or null.
std::string text_arg(const ojson& args, const char* key, const std::string& fallback = "");

// "[ERROR] <message>" for a missing space or file, else "[ERROR] <kind>: <message>".
std::string error_text(const std::exception& e);
// The kind name of a failure, as error texts show it.
std::string failure_kind(const std::exception& e);

}  // namespace zephol::mcp

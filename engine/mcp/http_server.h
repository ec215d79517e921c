// The MCP server over Streamable HTTP on a loopback address (`serve --http`), for clients
// that do not start the engine themselves. One endpoint, /mcp: POST carries JSON-RPC
// messages (answered as JSON, or as a short event stream when a call sent progress), DELETE
// ends a session, GET is not offered (the server sends nothing unasked).
//
// Every request must come with the run's bearer token, a Host header naming the loopback
// address and port, and, when it has one, an Origin of that same address: a web page that
// rebinds a DNS name to 127.0.0.1 is refused (403) before its token would be looked at.
// Requests are handled one at a time: the tools share caches that take no lock.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "mcp/protocol.h"

namespace zephol::mcp {

struct HttpOptions {
  std::string host = "127.0.0.1";  // a loopback address: 127.0.0.1, ::1 or localhost
  int port = 0;                    // 0: any free port
  std::string token_file;          // read the token from here (mode 0600) instead of making one
};

// "127.0.0.1:8080", "localhost:0", "[::1]:9000", "8080" or "" (a free port on 127.0.0.1);
// nullopt (with `error` set) for anything else, including addresses that are not loopback.
std::optional<HttpOptions> parse_http_address(const std::string& text, std::string& error);

// The token in a file only its owner may read (no group or other permission bits), trimmed;
// throws naming the problem.
std::string read_token_file(const std::string& path);

// Serves until SIGINT or SIGTERM; prints the address (and a made token, once) to `out`.
// Returns 0, or 1 when the address cannot be bound or the token file is refused.
int serve_http(const ServerConfig& config, const HttpOptions& options, std::ostream& out,
               std::ostream& err);

}  // namespace zephol::mcp

// The one HTTP(S) client of the engine and the shell: a thin adapter over libcurl, which
// nothing else calls. One request per call; every call owns its handle, so it is safe
// from any number of threads. Only http and https are spoken, also after a redirect.
//
// Failures to exchange (no answer, time limit, refused redirect, a sink that stopped the
// transfer) throw HttpError with libcurl's description; an answer with any status code
// is a result, not a failure, unless fail_on_http_error is set.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace zephol::http {

class HttpError : public Error {
 public:
  explicit HttpError(const std::string& text) : Error(text) {}
};

struct Request {
  std::string method = "GET";  // "POST" sends `body` (also when empty)
  std::string url;
  std::vector<std::string> headers;  // "Name: value" lines
  std::string body;
  std::string user_agent;  // empty: none sent unless in `headers`

  std::chrono::milliseconds timeout{0};              // the whole exchange; 0: no limit
  std::chrono::milliseconds connect_timeout{30000};  // 0: libcurl's default
  // A stall limit: fail when fewer than low_speed_bytes per second arrive for
  // low_speed_time (0 bytes: no stall limit).
  long low_speed_bytes = 0;
  std::chrono::seconds low_speed_time{0};

  int max_redirects = 0;            // 0: a redirect is not followed (its answer is the result)
  bool fail_on_http_error = false;  // a status of 400 or more fails the exchange
  std::string range;                // e.g. "1000-": ask for the bytes from there on
  size_t max_body = 16u << 20;      // a larger answer fails the exchange (0: no cap)
};

struct Response {
  long status = 0;
  std::string body;
};

// Sends the request and collects the whole answer body.
Response fetch(const Request& request);

// Sends the request and hands the answer body to `sink` piece by piece, with the status
// of the answer (known before the first piece). `sink` returns false to stop the
// transfer, which then fails with HttpError. Returns the status. max_body is not applied.
using BodySink = std::function<bool(long status, std::string_view piece)>;
long stream(const Request& request, const BodySink& sink);

}  // namespace zephol::http

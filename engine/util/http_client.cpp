/*
 * Runs one HTTP exchange per call on a fresh libcurl easy handle. fetch and stream differ in the
 * Transfer they prepare: fetch points it at a string with a size cap, stream at the caller's sink.
 * perform turns the Request into options, runs the transfer and returns the status, while libcurl
 * passes each body piece to on_body, which finds its destination through the Transfer.
 */
#include "util/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zephol::http {
namespace {

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl keeps only a pointer to this, so it must live until curl_easy_perform returns.
struct Transfer {
  CURL* handle = nullptr;
  const BodySink* sink = nullptr;
  std::string* collected = nullptr;  // fetch's body (with its cap), when no sink
  size_t cap = 0;
};

// Returning 0 for a non-empty piece makes libcurl abort with a write error, which perform turns
// into HttpError.
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * n;
  if (t->collected) {
    // Tested before appending: with a cap of 999, a piece that would bring the body to 1000 is
    // refused, while exactly 999 passes.
    if (t->cap && t->collected->size() + bytes > t->cap) return 0;
    t->collected->append(data, bytes);
    return bytes;
  }
  long status = 0;
  curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
  return (*t->sink)(status, std::string_view(data, bytes)) ? bytes : 0;
}

long perform(const Request& r, Transfer& t) {
  static std::once_flag init;
  // Threads making their first call together wait here until the one global initialisation is
  // done.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) throw HttpError("cannot start the HTTP client (libcurl)");
  CURL* h = easy.get();
  t.handle = h;

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& line : r.headers) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) throw HttpError("cannot start the HTTP client (out of memory)");
    // next heads the whole list and may be the same pointer as before, so ownership is released
    // first; reset alone would free the list it is about to hold. If the append fails, headers
    // still owns the old list.
    headers.release();
    headers.reset(next);
  }

  // Starts empty so that the error path can tell whether libcurl wrote a detail, and otherwise use
  // the generic text for the code.
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, r.max_redirects > 0 ? 1L : 0L);
  if (r.max_redirects > 0)
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(r.max_redirects));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // threads: no SIGALRM for time limits
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  if (r.connect_timeout.count() > 0)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout.count()));
  if (r.timeout.count() > 0)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
  if (r.low_speed_bytes > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, r.low_speed_bytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(r.low_speed_time.count()));
  }
  if (!r.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, r.user_agent.c_str());
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (r.fail_on_http_error) curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  if (!r.range.empty()) curl_easy_setopt(h, CURLOPT_RANGE, r.range.c_str());

  if (r.method == "POST") {
    // libcurl does not copy this data, so the body must stay unchanged until the transfer ends.
    // The explicit size lets it contain zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, r.body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
  } else if (r.method != "GET") {
    // Replaces just the method word. With a body, POSTFIELDS makes libcurl send it as for a POST,
    // under a name such as PUT.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    if (!r.body.empty()) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, r.body.c_str());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    }
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) throw HttpError(errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

Response fetch(const Request& request) {
  Response response;
  Transfer t;
  t.collected = &response.body;
  t.cap = request.max_body;
  response.status = perform(request, t);
  return response;
}

long stream(const Request& request, const BodySink& sink) {
  Transfer t;
  t.sink = &sink;
  return perform(request, t);
}

}  // namespace zephol::http

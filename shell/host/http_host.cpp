/*
 * Runs the local web server between the interface and the shell. A request first passes one gate
 * that checks host, origin and token, and then goes to a command, the event stream or a page file.
 * Commands are handed to the router and its answer is wrapped as JSON. Events take the opposite
 * way: emit() appends a message to each listener's queue under events_mu_, and the streaming
 * handler of that listener waits on events_cv_ and sends what has gathered. stop() must set
 * stopping_ and wake these streams before it stops the server, because an open stream occupies a
 * worker thread.
 */
#include "host/http_host.h"

#include <httplib.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "app/commands.h"
#include "host/assets.h"
#include "util/error.h"
#include "util/json.h"

namespace zephol::shell {

namespace {

// Scripts load only from the host itself and inline scripts are blocked, while inline styles and
// data: images and fonts are allowed. An interface build that needs another source has to be
// matched here.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'none'";

bool same_text(const std::string& a, const std::string& b) {
  // Constant time in the length of the expected token.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered without leaving the loop early, so the time taken does not tell how
  // many leading characters were right.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Splits the header at ";" and returns the value of the first cookie with this name. A missing
// cookie gives "", which cannot equal the 64-character token.
std::string cookie_value(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(pos, end - pos);
    size_t start = part.find_first_not_of(' ');
    if (start != std::string::npos) part = part.substr(start);
    // The "=" is part of the comparison, so that looking for zephol_token_80 does not match
    // zephol_token_8080.
    if (part.compare(0, name.size() + 1, name + "=") == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

void reply_text(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "application/json; charset=utf-8");
}

void reply_json(httplib::Response& res, int status, const ojson& body) {
  reply_text(res, status, dump_compact(body));
}

ojson failure(const std::string& text) { return ojson{{"ok", false}, {"error", text}}; }

// For development, ZEPHOL_UI_DIR (with ZEPHOL_DEV=1) serves a freshly built interface folder
// instead of the embedded copy, so trying an interface change needs no rebuild of the shell.
const std::vector<Asset>& served_assets() {
  // Static, because the views in `assets` stay in use until the program ends.
  static std::deque<std::pair<std::string, std::string>> files;  // owns what the views point at
  // Built once, at the first request for a page file; later changes in the folder show only after
  // a restart.
  static const std::vector<Asset> assets = [] {
    const char* dev = std::getenv("ZEPHOL_DEV");
    const char* dir = std::getenv("ZEPHOL_UI_DIR");
    if (!dev || std::string_view(dev) != "1" || !dir || !*dir) return embedded_assets();
    namespace fs = std::filesystem;
    std::vector<Asset> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      // is_regular_file() follows links, so links need the second test to be left out.
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The path is stored relative to the folder with "/" separators, such as "assets/app.js",
      // the form Asset::path requires.
      files.emplace_back(fs::relative(it->path(), dir, ec).generic_string(), std::move(data));
    }
    // The views are taken only once `files` is complete and its strings no longer change.
    for (const auto& [path, data] : files) out.push_back(Asset{path, data});
    std::fprintf(stderr, "[shell] serving the interface from %s (%zu files)\n", dir, out.size());
    return out;
  }();
  return assets;
}

// Keys and pointers refer into the static asset list, which is not modified after it is built.
const std::map<std::string_view, const Asset*>& asset_index() {
  static const auto index = [] {
    std::map<std::string_view, const Asset*> m;
    for (const auto& a : served_assets()) m[a.path] = &a;
    return m;
  }();
  return index;
}

}  // namespace

std::string random_token() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    // The kernel may deliver fewer bytes than asked for, so the loop requests the rest, and a call
    // interrupted by a signal is repeated.
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error("no random source for the session token");
    }
    got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xa7 becomes "a7", and 32 bytes give 64 characters.
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static const std::map<std::string_view, std::string_view> types = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"map", "application/json; charset=utf-8"},
      {"webmanifest", "application/manifest+json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"txt", "text/plain; charset=utf-8"},
      {"xml", "application/xml"},
  };
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder name: in "v1.2/readme" the dot is at 2 and the
  // slash at 4, so the file has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string ext(path.substr(dot + 1));
  // tolower() is undefined for negative values, hence the cast; "PNG" is found as "png".
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = types.find(ext);
  return it == types.end() ? std::string_view("application/octet-stream") : it->second;
}

// The router is held by reference and must outlive the host.
HttpHost::HttpHost(const CommandRouter& router)
    : router_(router), server_(std::make_unique<httplib::Server>()), token_(random_token()) {}

// Destroying a thread that is still joinable would terminate the program.
HttpHost::~HttpHost() { stop(); }

std::string HttpHost::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string HttpHost::url() const { return origin() + "/?token=" + token_; }

// The order matters: routes are in place before the socket accepts anything, and port_ is set
// before the serving thread starts, because the request gate compares against it. After return,
// url() is valid.
void HttpHost::start(int preferred_port) {
  // An open event stream keeps one of these 48 threads for as long as it lasts; commands and files
  // share the others.
  server_->new_task_queue = [] { return new httplib::ThreadPool(48); };
  // 64u << 20 is 67,108,864 bytes, the largest request body accepted.
  server_->set_payload_max_length(64u << 20);
  install_routes();
  if (preferred_port > 0 && preferred_port < 65536 &&
      server_->bind_to_port("127.0.0.1", preferred_port))
    port_ = preferred_port;
  else
    port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw Error("cannot listen on 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void HttpHost::stop() {
  {
    // The lock covers only the flag. Holding it during the join would deadlock, since the streams
    // need events_mu_ to see the flag and finish.
    MutexLock guard(events_mu_);
    if (stopping_) return;
    stopping_ = true;
  }
  events_cv_.notify_all();
  // Not joinable when start() was not called or threw; then there is nothing to stop.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

// The text is built once, outside the lock. Invalid UTF-8 in the payload is replaced instead of
// throwing, and the compact dump has no raw line breaks, so one data line suffices. The name is
// inserted as it is and must not contain a line break.
void HttpHost::emit(const std::string& name, const json& payload) {
  std::string message = "event: " + name + "\ndata: " +
                        payload.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
  {
    MutexLock guard(events_mu_);
    // Only listeners registered now get the message; one that connects later does not receive it.
    for (auto& [id, messages] : listeners_) messages.push_back(message);
  }
  // All streams share one condition variable, so all are woken and each looks at its own queue.
  events_cv_.notify_all();
}

size_t HttpHost::listener_count() const {
  MutexLock guard(events_mu_);
  return listeners_.size();
}

bool HttpHost::has_messages_locked(uint64_t listener) const {
  auto it = listeners_.find(listener);
  return it != listeners_.end() && !it->second.empty();
}

void HttpHost::install_routes() {
  // Browsers do not separate cookies by port, so the port is added to the name; otherwise two
  // hosts running at once would overwrite each other's cookie.
  const std::string cookie_name_prefix = "zephol_token_";

  // Runs before any route: Handled ends the request here, Unhandled lets it go on. The headers are
  // set first so that refusals carry them too.
  server_->set_pre_routing_handler([this, cookie_name_prefix](const httplib::Request& req,
                                                              httplib::Response& res) {
    using R = httplib::Server::HandlerResponse;
    res.set_header("Content-Security-Policy", kContentSecurityPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");

    // Read per request, since the port is not yet known when the routes are installed.
    const std::string port = std::to_string(port_);
    const std::string host = req.get_header_value("Host");
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
      reply_json(res, 403, failure("forbidden host"));
      return R::Handled;
    }
    // Browsers leave Origin out of ordinary page loads, so only a header that is present is
    // checked.
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      if (origin != "http://127.0.0.1:" + port && origin != "http://localhost:" + port) {
        reply_json(res, 403, failure("forbidden origin"));
        return R::Handled;
      }
    }

    const bool ipc = req.path.compare(0, 5, "/ipc/") == 0;
    const std::string header_token = req.get_header_value("X-Zephol-Token");
    const std::string query_token = req.get_param_value("token");
    if (ipc) {
      bool ok = same_text(header_token, token_);
      // The browser's EventSource cannot set request headers, so this one address also accepts the
      // token as a parameter.
      if (req.path == "/ipc/events" && req.method == "GET") ok = ok || same_text(query_token, token_);
      if (!ok) {
        reply_json(res, 401, failure("missing or wrong token"));
        return R::Handled;
      }
      return R::Unhandled;
    }
    // The page and its files: the token from the address, then from the cookie the
    // host set when the page was opened with it.
    const std::string cookie_name = cookie_name_prefix + port;
    // The page's own scripts and styles are requested without the parameter; the cookie set here
    // lets them through.
    if (same_text(query_token, token_)) {
      res.set_header("Set-Cookie",
                     cookie_name + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
      return R::Unhandled;
    }
    // The cookie counts for page files only: /ipc/ requests were decided above and do not get this
    // far.
    if (same_text(cookie_value(req, cookie_name), token_)) return R::Unhandled;
    res.status = 401;
    res.set_content(
        "<!doctype html><meta charset=\"utf-8\"><title>ZEPHOL</title>"
        "<p>Open ZEPHOL from the desktop app: this address needs the key it prints at start.</p>",
        "text/html; charset=utf-8");
    return R::Handled;
  });

  server_->Post(R"(/ipc/([A-Za-z0-9_]+))", [this](const httplib::Request& req,
                                                  httplib::Response& res) {
    const std::string name = req.matches[1];
    ojson args = ojson::object();
    if (!req.body.empty()) {
      // An empty body means no arguments and stays {}. Only the syntax is checked here; the router
      // gets whatever JSON value was sent.
      args = parse_json_or_discarded(req.body);
      if (args.is_discarded()) {
        reply_json(res, 400, failure("the request body is not JSON"));
        return;
      }
    }
    try {
      // Composed as the dump of {"ok": true, "result": ...} would be, around the answer's
      // own text: a large engine answer is not parsed and written again.
      std::string result = router_.dispatch_text(name, args);
      reply_text(res, 200, "{\"ok\":true,\"result\":" + result + "}");
    } catch (const UnknownCommand& e) {
      reply_json(res, 404, failure(e.what()));
    } catch (const std::exception& e) {
      // A command that fails is still a completed request, so it answers 200 with "ok": false; 404
      // is kept for names the router does not know.
      reply_json(res, 200, failure(e.what()));
    }
  });

  server_->Get("/ipc/events", [this](const httplib::Request&, httplib::Response& res) {
    uint64_t listener;
    {
      // The queue is registered before the response begins, so events emitted before the first
      // wait are kept. Numbers are not reused, so the release of an old stream cannot erase a
      // newer one.
      MutexLock guard(events_mu_);
      listener = next_listener_++;
      listeners_.try_emplace(listener);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, listener](size_t offset, httplib::DataSink& sink) {
          // The server calls this function repeatedly with the bytes sent so far. The first call
          // opens the stream at once and tells the browser to reconnect after 1000 ms.
          if (offset == 0) {
            static const std::string hello = "retry: 1000\n: connected\n\n";
            return sink.write(hello.data(), hello.size());
          }
          std::string out;
          {
            // Fixed before the loop, so wake-ups meant for other listeners do not extend the 15
            // seconds.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            MutexLock guard(events_mu_);
            while (!stopping_ && !has_messages_locked(listener) &&
                   events_cv_.wait_until(events_mu_, deadline) != std::cv_status::timeout) {
            }
            if (stopping_) return false;
            if (auto it = listeners_.find(listener); it != listeners_.end()) {
              // Each message ends with a blank line, so several can go out joined as one chunk.
              for (auto& m : it->second) out += m;
              it->second.clear();
            }
          }
          // A line starting with ":" is ignored by the browser. Sending it on an idle stream also
          // lets a closed connection be noticed, and the write happens without the lock, so a slow
          // client does not hold up emit().
          if (out.empty()) out = ": keep-alive\n\n";
          return sink.write(out.data(), out.size());
        },
        [this, listener](bool) {
          // Runs when the stream ends for whatever reason, which keeps listener_count() in step
          // with the open streams.
          MutexLock guard(events_mu_);
          listeners_.erase(listener);
        });
  });

  // Routes are tried in the order they were added: this one must follow /ipc/events and precede
  // the catch-all, which would answer with the page.
  server_->Get(R"(/ipc/.*)", [](const httplib::Request&, httplib::Response& res) {
    reply_json(res, 404, failure("not found"));
  });

  server_->Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
    std::string_view path = req.path;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const auto& index = asset_index();
    auto it = index.find(path);
    bool is_index = false;
    // An unknown path such as "/settings" gets index.html with status 200, so that reloading an
    // address made by the interface works.
    if (it == index.end() || path.empty()) {
      it = index.find("index.html");
      is_index = true;
    }
    if (it == index.end()) {
      res.status = 404;
      return;
    }
    const Asset& asset = *it->second;
    // The page itself is not stored at all; other files may be stored but must be checked with the
    // host before reuse.
    res.set_header("Cache-Control", is_index || asset.path == "index.html" ? "no-store" : "no-cache");
    res.set_content(std::string(asset.data), std::string(content_type_for(asset.path)));
  });
}

}  // namespace zephol::shell

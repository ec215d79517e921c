/*
 * Serves MCP sessions over HTTP on a loopback address until a signal stops it. A request first
 * passes a check of host, origin and token; a POST is then parsed, tied to a session by its header
 * and run under one lock, so calls from several connections queue up. An initialize message
 * creates the session whose key later requests must carry; DELETE or the session limit ends it.
 * The real port must reach the door after binding and before listening. The signal handler only
 * writes to a pipe, on which a separate thread waits to stop the server.
 */
#include "mcp/http_server.h"

#include <httplib.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <thread>

#include "mcp/tools.h"
#include "util/crypto.h"
#include "util/fs.h"
#include "util/mutex.h"
#include "util/text.h"

namespace zephol::mcp {

namespace {

// 16 << 20 is 16,777,216 bytes (16 MiB); serve_http sets it as the largest request body accepted.
constexpr size_t kMaxBody = 16 << 20;

// Global because a signal handler cannot be given its own data. [0] is the read end and [1] the
// write end; both are -1 until serve_http opens the pipe.
int stop_pipe[2] = {-1, -1};

// Async-signal-safe: one byte into the pipe the stopping thread waits on.
void on_stop_signal(int) {
  const char c = 1;
  ssize_t ignored = write(stop_pipe[1], &c, 1);
  (void)ignored;
}
constexpr size_t kMaxSessions = 64;

std::string random_hex(size_t bytes) {
  std::string raw(bytes, '\0');
  // getrandom may fill only part of the buffer or be interrupted by a signal, so the loop asks for
  // the rest until all bytes are there. Other errors throw, since a partly filled buffer would
  // leave zero bytes in the token.
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random bytes for the session token");
    }
    got += static_cast<size_t>(n);
  }
  return crypto::to_hex(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

// Equal texts, compared without an early exit.
bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // A differing pair sets at least one bit in diff and OR never clears it, so the loop runs to the
  // end wherever the first difference lies.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Compares the text only, with no name lookup. It expects ::1 without brackets, which
// parse_http_address has stripped by then.
bool is_loopback_host(const std::string& host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

// Holds the request checks and the session table. refused() reads hosts_, origins_ and token_
// without taking mu_, so set_port must not be called once the server listens.
class HttpDoor {
 public:
  HttpDoor(const ServerConfig& config, std::string token, int port)
      : config_(config), token_(std::move(token)) {
    set_port(port);
  }

  // Runs twice: in the constructor with the requested port, which may be 0, and again with the
  // port really bound. Both lists are rebuilt, so nothing of the first port stays.
  void set_port(int port) {
    const std::string p = std::to_string(port);
    hosts_ = {"127.0.0.1:" + p, "localhost:" + p, "[::1]:" + p};
    origins_.clear();
    for (const auto& h : hosts_) origins_.push_back("http://" + h);
  }

  // Host, Origin and token; an answer when the request is refused.
  bool refused(const httplib::Request& req, httplib::Response& res) const {
    const std::string host = req.get_header_value("Host");
    // The whole header must match, port included; a missing Host reads as empty text and is
    // refused as well.
    if (std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end()) {
      plain(res, 403, "Forbidden: this server answers only on its loopback address");
      return true;
    }
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      if (std::find(origins_.begin(), origins_.end(), origin) == origins_.end()) {
        plain(res, 403, "Forbidden: origin not allowed");
        return true;
      }
    }
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // The size test demands at least one character after the prefix, so substr below has something
    // to compare. The prefix must match in exactly this case.
    if (auth.size() <= prefix.size() || auth.compare(0, prefix.size(), prefix) != 0 ||
        !same_secret(auth.substr(prefix.size()), token_)) {
      res.set_header("WWW-Authenticate", "Bearer realm=\"zephol\"");
      plain(res, 401, "Unauthorized: a bearer token is required");
      return true;
    }
    return false;
  }

  void post(const httplib::Request& req, httplib::Response& res) EXCLUDES(mu_) {
    const std::string type = req.get_header_value("Content-Type");
    // A substring search, so that "application/json; charset=utf-8" passes too.
    if (type.find("application/json") == std::string::npos) {
      plain(res, 415, "Unsupported Media Type: send application/json");
      return;
    }
    if (req.has_header("MCP-Protocol-Version")) {
      const std::string v = req.get_header_value("MCP-Protocol-Version");
      if (std::find(kSupportedProtocolVersions.begin(), kSupportedProtocolVersions.end(), v) ==
          kSupportedProtocolVersions.end()) {
        json_reply(res, 400, rpc_error(nullptr, kInvalidRequest, "Unsupported protocol version: " + v));
        return;
      }
    }
    ojson message;
    try {
      message = parse_json(req.body);
    } catch (const std::exception& e) {
      json_reply(res, 400, rpc_error(nullptr, kParseError, std::string("Parse error: ") + e.what()));
      return;
    }
    // A single message and a batch share the loop below; message keeps the original shape, which
    // later decides whether the answer is an array.
    std::vector<ojson> messages;
    if (message.is_array()) {
      for (auto& m : message) messages.push_back(m);
    } else {
      messages.push_back(message);
    }
    if (messages.empty()) {
      json_reply(res, 400, rpc_error(nullptr, kInvalidRequest, "Invalid Request"));
      return;
    }
    // Taken after parsing, so reading a large body holds up nobody else. It is then held until the
    // method returns: a DELETE or a new session could otherwise erase the session while the
    // pointer below is in use.
    MutexLock lock(mu_);
    // An array holding just one initialize counts. In a longer batch it does not, and that batch
    // needs the header of an existing session.
    const bool initialize = messages.size() == 1 && messages[0].is_object() &&
                            messages[0].value("method", ojson()) == "initialize";
    std::string key = req.get_header_value("Mcp-Session-Id");
    SessionProtocol* session = nullptr;
    if (initialize) {
      // Room is made before the insert, so the table never holds more than kMaxSessions entries.
      if (sessions_.size() >= kMaxSessions) forget_least_recent();
      key = random_hex(16);
      auto& entry = sessions_[key];
      entry.protocol = std::make_unique<SessionProtocol>(config_, key);
      // clock_ is a counter, not a time: each use takes the next number, so no two sessions tie
      // for oldest.
      entry.last_used = ++clock_;
      session = entry.protocol.get();
    } else {
      if (key.empty()) {
        json_reply(res, 400, rpc_error(nullptr, kInvalidRequest, "Bad Request: Mcp-Session-Id header is required"));
        return;
      }
      auto it = sessions_.find(key);
      if (it == sessions_.end()) {
        json_reply(res, 404, rpc_error(nullptr, kInvalidRequest, "Session not found"));
        return;
      }
      it->second.last_used = ++clock_;
      session = it->second.protocol.get();
    }
    std::vector<ojson> replies;
    std::vector<ojson> notices;
    bool initialized = false;
    for (const auto& m : messages) {
      SessionProtocol::Outcome outcome = session->handle(m);
      initialized = initialized || outcome.initialized;
      if (outcome.reply) replies.push_back(std::move(*outcome.reply));
      if (outcome.queued) {
        // run takes a flag to poll. Nothing sets this one, because other requests wait for mu_
        // until the call is over.
        std::atomic<bool> cancelled{false};
        replies.push_back(session->run(*outcome.queued, &cancelled,
                                       [&notices](const ojson& n) { notices.push_back(n); }));
      }
    }
    if (initialize) {
      // The key is sent only if handle really answered the initialize. With params that are not an
      // object, or without an id, initialized stays false and the entry made above is removed
      // again.
      if (initialized)
        res.set_header("Mcp-Session-Id", key);
      else
        forget(key);
    }
    // Only notifications or client responses came in, so there is nothing to send back.
    if (replies.empty()) {
      res.status = 202;
      return;
    }
    const ojson body = message.is_array() ? ojson(replies) : replies[0];
    // A client that does not accept event streams gets the answer alone; the collected notices are
    // dropped.
    const bool stream = !notices.empty() &&
                        req.get_header_value("Accept").find("text/event-stream") != std::string::npos;
    if (!stream) {
      json_reply(res, 200, body);
      return;
    }
    // Progress first, then the answer, as one short event stream.
    std::string events;
    for (const auto& n : notices) events += "event: message\ndata: " + dump_compact(n) + "\n\n";
    events += "event: message\ndata: " + dump_compact(body) + "\n\n";
    res.status = 200;
    res.set_content(events, "text/event-stream");
  }

  void remove(const httplib::Request& req, httplib::Response& res) EXCLUDES(mu_) {
    MutexLock lock(mu_);
    const std::string key = req.get_header_value("Mcp-Session-Id");
    auto it = sessions_.find(key);
    if (key.empty() || it == sessions_.end()) {
      plain(res, 404, "Session not found");
      return;
    }
    forget(key);
    res.status = 200;
  }

 private:
  struct ClientSession {
    std::unique_ptr<SessionProtocol> protocol;
    uint64_t last_used = 0;
  };

  // The key is read again after the erase, so it must not refer to the string inside the map
  // entry.
  void forget(const std::string& key) REQUIRES(mu_) {
    sessions_.erase(key);
    end_session(key);
  }

  // Makes room for a new session: the one used longest ago goes.
  void forget_least_recent() REQUIRES(mu_) {
    auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
      return a.second.last_used < b.second.last_used;
    });
    // The copy is needed: forget destroys the entry that owns oldest->first and then still uses
    // the key.
    if (oldest != sessions_.end()) forget(std::string(oldest->first));
  }

  static void plain(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
  }
  static void json_reply(httplib::Response& res, int status, const ojson& body) {
    res.status = status;
    res.set_content(dump_compact(body), "application/json");
  }

  const ServerConfig& config_;
  const std::string token_;
  std::vector<std::string> hosts_;
  std::vector<std::string> origins_;
  Mutex mu_;  // one request at a time: the tools' caches take no lock
  std::map<std::string, ClientSession> sessions_ GUARDED_BY(mu_);
  uint64_t clock_ GUARDED_BY(mu_) = 0;
};

}  // namespace

std::optional<HttpOptions> parse_http_address(const std::string& text, std::string& error) {
  HttpOptions o;
  // Text without a colon is taken as a port, so "8080" keeps the default host while a bare
  // "localhost" fails the port test below.
  std::string host, port = text;
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':')) {
      error = "--http wants HOST:PORT, got: " + text;
      return std::nullopt;
    }
    // For "[::1]:9000" close is 4, so the host is the 3 characters from 1 and the port starts at
    // 6. "[::1]" alone leaves the port empty, which keeps the default 0.
    host = text.substr(1, close - 1);
    port = close + 1 < text.size() ? text.substr(close + 2) : "";
  } else if (size_t colon = text.rfind(':'); colon != std::string::npos) {
    // Splits at the last colon. An unbracketed "::1" becomes host ":" and port "1" and is refused
    // as not loopback.
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (!host.empty()) {
    if (!is_loopback_host(host)) {
      error = "--http serves on a loopback address only (127.0.0.1, ::1 or localhost), not " + host;
      return std::nullopt;
    }
    // The numeric form makes the listening address independent of how the system resolves
    // localhost.
    o.host = host == "localhost" ? "127.0.0.1" : host;
  }
  if (port.empty()) return o;
  // The order matters: at most five digits means stoi sees 99999 at worst, so it can neither
  // overflow nor meet a non-digit.
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) || std::stoi(port) > 65535) {
    error = "--http wants a port number from 0 to 65535, got: " + port;
    return std::nullopt;
  }
  o.port = std::stoi(port);
  return o;
}

std::string read_token_file(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot read the token file " + path);
  if (!S_ISREG(st.st_mode)) throw std::runtime_error("the token file " + path + " is not a file");
  // 077 is octal and covers the group and other bits: mode 0640 leaves 040 and is refused, 0600
  // leaves 0.
  if (st.st_mode & 077)
    throw std::runtime_error("the token file " + path +
                             " may be read by others; make it private (chmod 600)");
  if (st.st_uid != geteuid())
    throw std::runtime_error("the token file " + path + " belongs to another user");
  auto text = read_file(path);
  // If the file yields no text the token is empty and fails the length test below.
  std::string token = trim(text ? *text : "");
  if (token.size() < 16 || token.find_first_of(" \t\r\n") != std::string::npos)
    throw std::runtime_error("the token file " + path +
                             " must hold one token of at least 16 characters");
  return token;
}

int serve_http(const ServerConfig& config, const HttpOptions& options, std::ostream& out,
               std::ostream& err) {
  std::string token;
  try {
    token = options.token_file.empty() ? random_hex(32) : read_token_file(options.token_file);
  } catch (const std::exception& e) {
    err << "serve --http: " << e.what() << "\n";
    return 1;
  }
  // SIGINT and SIGTERM wake the thread below, which stops the server; no signal is blocked,
  // so the programs the tools start (git) get them as usual.
  if (pipe(stop_pipe) != 0) {
    err << "serve --http: no pipe for the stop signal\n";
    return 1;
  }
  // Installed only after the pipe exists, since the handler writes to it at once.
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  httplib::Server server;
  server.set_payload_max_length(kMaxBody);
  server.set_keep_alive_max_count(1000);
  // An idle kept-alive connection holds a worker until this runs out, and so delays a stop.
  server.set_keep_alive_timeout(1);
  HttpDoor door(config, token, options.port);
  // Runs before a route is chosen, so GET and unknown paths need the token too.
  server.set_pre_routing_handler([&door](const httplib::Request& req, httplib::Response& res) {
    return door.refused(req, res) ? httplib::Server::HandlerResponse::Handled
                                  : httplib::Server::HandlerResponse::Unhandled;
  });
  server.Post("/mcp", [&door](const httplib::Request& req, httplib::Response& res) { door.post(req, res); });
  server.Delete("/mcp", [&door](const httplib::Request& req, httplib::Response& res) { door.remove(req, res); });
  server.Get("/mcp", [](const httplib::Request&, httplib::Response& res) {
    res.status = 405;
    res.set_header("Allow", "POST, DELETE");
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port <= 0) {
    err << "serve --http: cannot listen on " << options.host << ":" << options.port << "\n";
    return 1;
  }
  // With port 0 the door still expects ":0" in Host; without this call it would refuse requests to
  // the port the system picked.
  door.set_port(port);
  const std::string shown = options.host == "::1" ? "[::1]" : options.host;
  out << "ZEPHOL MCP server on http://" << shown << ":" << port << "/mcp\n";
  if (options.token_file.empty())
    out << "Bearer token for this run: " << token << "\n";
  else
    out << "Bearer token: the one in " << options.token_file << "\n";
  out.flush();

  std::thread stopper([&server] {
    // A signal that came before this thread started is not lost, as its byte waits in the pipe.
    // The loop repeats the read only when it was interrupted.
    char c;
    while (read(stop_pipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    server.stop();
  });
  server.listen_after_bind();
  // listen ended by itself (not through a signal): wake the stopper so it can be joined.
  on_stop_signal(0);
  // A thread must be joined before its object is destroyed, or the process terminates; the byte
  // written just above makes sure that the read returns.
  stopper.join();
  return 0;
}

}  // namespace zephol::mcp

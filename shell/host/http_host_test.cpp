// The loopback host with the real engine behind call_sidecar: who may talk to it,
// commands over HTTP, events over Server-Sent Events, the page and its files.
#include "host/http_host.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "app/commands.h"
#include "app/pending_souls.h"
#include "app/read_pack.h"
#include "connect/connector.h"
#include "host/assets.h"
#include "sidecar/sidecar_state.h"
#include "support/testutil.h"
#include "util/fs.h"

namespace zephol::shell {
namespace {

namespace fs = std::filesystem;

// Runs a loopback host in-process and talks to it with a real HTTP client, while commands go
// through a SidecarState that starts the built engine on demand. The constructor lays out a
// temporary home and resource folder first, then wires connector, engine manager and router,
// starts the host, and creates the client last because it needs the port. Requests travel from
// client to host to router to engine; events come back through the emit callback into the host's
// stream.
class HttpHostTest : public ::testing::Test {
 protected:
  HttpHostTest() {
    // The engine inherits this environment: keep it inside the temporary folder.
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("ZEPHOL_DIR", (dir_.path() / "data").c_str(), 1);
    // locate_engine() enters its development branch when this variable is merely set, even to an
    // empty text, and would then ignore the resource folder prepared below.
    unsetenv("ZEPHOL_DEV");
    fs::create_directories(dir_.path() / "app" / "sidecar");
    // This is the path locate_engine() builds from resource_dir. The target is made absolute
    // because a relative one would be resolved from the link's own folder.
    fs::create_symlink(fs::absolute(testing::built_binary("engine/zephol-sidecar")),
                       dir_.path() / "app" / "sidecar" / "zephol-sidecar");

    connector_ = std::make_unique<Connector>(ConnectorEnv::rooted_at(dir_.path()));

    AppHandle app;
    app.resource_dir = [this] { return dir_.path() / "app"; };
    // The engine's reader thread can call this, so host_ has to outlive sidecar_.
    app.emit = [this](const std::string& name, const json& payload) { host_.emit(name, payload); };
    SidecarOptions options;
    // An empty function would make SidecarState fall back to log_line; this one keeps engine
    // output out of the test log.
    options.log = [](const std::string&) {};
    sidecar_ = std::make_unique<SidecarState>(app, options);
    // The services are passed as raw pointers, so these members must live as long as commands can
    // run. The null stands where main() passes its WorkspaceClient.
    register_commands(router_, AppServices{sidecar_.get(), &souls_, connector_.get(), nullptr});
    host_.start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", host_.port());
    // Well above the 15 s default limit for an engine request, so a slow engine shows up as the
    // shell's own error reply instead of a client time-out.
    client_->set_read_timeout(120, 0);
  }

  httplib::Headers auth() const { return {{"X-Zephol-Token", host_.token()}}; }

  ojson post(const std::string& command, const ojson& args, int expected_status = 200) {
    auto res = client_->Post(("/ipc/" + command).c_str(), auth(), args.dump(), "application/json");
    EXPECT_TRUE(res);
    // ASSERT cannot be used in a function that returns a value. The JSON null returned here makes
    // the caller's comparison fail without dereferencing a missing response.
    if (!res) return nullptr;
    EXPECT_EQ(res->status, expected_status) << res->body;
    return ojson::parse(res->body);
  }

  // Declared first so that it is destroyed last, after the engine and host that use the folder.
  testing::TempDir dir_;
  PendingSouls souls_;
  std::unique_ptr<Connector> connector_;
  CommandRouter router_;
  HttpHost host_{router_};
  // Declared after host_, so it goes first: its destructor closes the engine's input and waits up
  // to 10 s for the threads.
  std::unique_ptr<SidecarState> sidecar_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(HttpHostTest, RefusesRequestsWithoutTheTokenOrFromElsewhere) {
  const std::string port = std::to_string(host_.port());
  // A well-formed call that would get status 200 with the token, so a refusal below comes from the
  // access checks and not from the body.
  const std::string body = R"({"method":"x"})";
  // One character changed to a different one: never the right token, whatever it is.
  std::string wrong_token = host_.token();
  wrong_token[0] = wrong_token[0] == '0' ? '1' : '0';
  // The 401 rows lack a valid token where one is accepted; the 403 rows carry the right token and
  // fail on Host or Origin alone. A token in the address does not count for a POST, though the
  // page and the event stream take it there.
  struct Case {
    const char* what;
    std::string method;
    std::string path;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"no token", "POST", "/ipc/call_sidecar", {}, 401},
      {"wrong token", "POST", "/ipc/call_sidecar", {{"X-Zephol-Token", wrong_token}}, 401},
      {"token only in the address", "POST", "/ipc/call_sidecar?token=" + host_.token(), {}, 401},
      {"foreign host", "POST", "/ipc/call_sidecar", {{"X-Zephol-Token", host_.token()}, {"Host", "attacker.example:" + port}}, 403},
      {"host without port", "POST", "/ipc/call_sidecar", {{"X-Zephol-Token", host_.token()}, {"Host", "127.0.0.1"}}, 403},
      {"foreign origin", "POST", "/ipc/call_sidecar", {{"X-Zephol-Token", host_.token()}, {"Origin", "http://attacker.example"}}, 403},
      {"opaque origin", "POST", "/ipc/call_sidecar", {{"X-Zephol-Token", host_.token()}, {"Origin", "null"}}, 403},
      {"other port", "POST", "/ipc/call_sidecar", {{"X-Zephol-Token", host_.token()}, {"Origin", "http://127.0.0.1:1"}}, 403},
      {"events without token", "GET", "/ipc/events", {}, 401},
      {"page without token", "GET", "/", {}, 401},
      {"file without token", "GET", "/assets/app.js", {}, 401},
      {"page with a stale cookie", "GET", "/", {{"Cookie", "zephol_token_" + port + "=abc"}}, 401},
  };
  for (const auto& c : cases) {
    auto res = c.method == "POST" ? client_->Post(c.path.c_str(), c.headers, body, "application/json")
                                  : client_->Get(c.path.c_str(), c.headers);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
  }
  // The same request with the token and a loopback Host/Origin passes.
  auto ok = client_->Post("/ipc/take_pending_souls",
                          {{"X-Zephol-Token", host_.token()}, {"Host", "localhost:" + port},
                           {"Origin", "http://localhost:" + port}},
                          "{}", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST_F(HttpHostTest, CommandsRoundTripThroughTheRealEngine) {
  // The first engine command also starts the process. An engine error still has HTTP status 200;
  // comparing the whole text fixes the member order too.
  EXPECT_EQ(post("call_sidecar", {{"method", "x"}}).dump(),
            R"({"ok":false,"error":"Method not found: x"})");
  EXPECT_EQ(post("call_sidecar", {{"method", "x"}, {"params", {{"a", 1}}}})["error"],
            "Method not found: x");
  souls_.append({"/p/a.zepholpack"});
  EXPECT_EQ(post("take_pending_souls", ojson::object()).dump(),
            R"({"ok":true,"result":["/p/a.zepholpack"]})");
  // The connector is rooted in the temporary folder, so tools installed on the machine do not
  // affect this answer.
  EXPECT_EQ(post("native_check_connection", {{"toolName", "cursor"}})["result"]["method"],
            "not_installed");
  EXPECT_EQ(post("native_connect", ojson::object())["ok"], false);
  EXPECT_EQ(post("no_such_command", ojson::object(), 404)["ok"], false);

  // Sent through the client directly, since post() can only send valid JSON.
  auto bad = client_->Post("/ipc/call_sidecar", auth(), "{not json", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  // Nesting too deep to copy safely is refused like any other unreadable body, and the host
  // keeps serving.
  auto deep = client_->Post("/ipc/call_sidecar", auth(),
                            "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
                            "application/json");
  // The brackets balance, so this body is valid JSON and only its depth of 100,000 arrays earns
  // the 400.
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->status, 400);
  // An empty body counts as a call without arguments, unlike the unreadable ones above.
  auto empty = client_->Post("/ipc/take_pending_souls", auth(), "", "application/json");
  ASSERT_TRUE(empty);
  EXPECT_EQ(ojson::parse(empty->body)["ok"], true);
}

TEST_F(HttpHostTest, ReadPackAcceptsExactly25MiBAndRefusesOneByteMore) {
  const fs::path exact = dir_.path() / "exact.zepholpack";
  const fs::path over = dir_.path() / "over.zepholpack";
  write_file_atomic(exact, std::string(kPackUploadCap, 'z'));
  write_file_atomic(over, std::string(kPackUploadCap + 1, 'z'));
  ojson r = post("read_pack_b64", {{"path", exact.string()}});
  ASSERT_EQ(r["ok"], true);
  const std::string b64 = r["result"];
  // Base64 turns each started group of 3 bytes into 4 characters. For 25 MiB: (26214400 + 2) / 3 *
  // 4 = 34952536.
  EXPECT_EQ(b64.size(), (kPackUploadCap + 2) / 3 * 4);
  // Three 'z' bytes encode as "enp6", so the start of the content is checked as well as its
  // length.
  EXPECT_EQ(b64.substr(0, 8), "enp6enp6");
  EXPECT_EQ(post("read_pack_b64", {{"path", over.string()}}).dump(),
            R"({"ok":false,"error":"pack exceeds the 25MB upload cap"})");
}

TEST_F(HttpHostTest, EventsReachAListener) {
  std::promise<std::string> got;
  auto future = got.get_future();
  // Get() blocks for as long as the stream is open, so it needs a thread and a client of its own.
  std::thread reader([&] {
    httplib::Client events("127.0.0.1", host_.port());
    events.set_read_timeout(120, 0);
    std::string stream;
    bool done = false;
    events.Get(("/ipc/events?token=" + host_.token()).c_str(),
               [&](const char* data, size_t n) {
                 // The network may cut an event anywhere, so chunks are collected and the whole
                 // text is searched each time.
                 stream.append(data, n);
                 // The name alone is not enough: after "event: soul-file\ndata: [" the data is
                 // still incomplete. The blank line at the end shows that the event has arrived in
                 // full.
                 if (stream.find("\n\nevent: soul-file") != std::string::npos &&
                     stream.size() >= 2 && stream.compare(stream.size() - 2, 2, "\n\n") == 0) {
                   done = true;
                   // Returning false cancels the request, which lets Get() return and the thread
                   // finish.
                   return false;
                 }
                 return true;
               });
    // Set on either outcome, so future.get() cannot wait forever when the stream ends early, and
    // the prefix explains the failure.
    got.set_value(done ? stream : "(stream ended early) " + stream);
  });
  // Waits up to 6000 × 10 ms = 60 s for the stream to be registered, so that the event is not
  // emitted before anyone listens.
  for (int i = 0; i < 6000 && host_.listener_count() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(host_.listener_count(), 1u);
  // The braces make a one-element array, which is why the expected data line has brackets.
  host_.emit("soul-file", json({"/p/ü.zepholpack"}));
  const std::string stream = future.get();
  reader.join();
  EXPECT_NE(stream.find("event: soul-file\ndata: [\"/p/ü.zepholpack\"]\n\n"), std::string::npos)
      << stream;
}

TEST_F(HttpHostTest, ServesThePageWithItsPolicyAndRoutesUnknownPathsToIt) {
  auto page = client_->Get(("/?token=" + host_.token()).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // rfind with position 0 matches only at the start, so the rest of the policy may change freely.
  EXPECT_EQ(page->get_header_value("Content-Security-Policy").rfind("default-src 'self'", 0), 0u);
  // The page's address carries the token, which must not leak through a Referer header.
  EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
  const std::string cookie = page->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  // Keeps only name=value, as a browser sends it back: "a=b; HttpOnly" becomes "a=b".
  const std::string cookie_pair = cookie.substr(0, cookie.find(';'));

  // The page's own files come with the cookie; an unknown path gets index.html.
  auto routed = client_->Get("/map/entity/42", {{"Cookie", cookie_pair}});
  ASSERT_TRUE(routed);
  EXPECT_EQ(routed->status, 200);
  EXPECT_EQ(routed->body, page->body);
  // Unknown paths under /ipc/ do not fall back to the page. The token is sent so that the answer
  // is 404 and not 401.
  auto missing_ipc = client_->Get("/ipc/nothing", auth());
  ASSERT_TRUE(missing_ipc);
  EXPECT_EQ(missing_ipc->status, 404);
}

TEST(Assets, ContentTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"assets/index-abc.CSS", "text/css; charset=utf-8"},
      {"icon.svg", "image/svg+xml"},
      {"fonts/x.woff2", "font/woff2"},
      {"a.dir/README", "application/octet-stream"},
  };
  // The cases include an upper-case extension, and a dot in a folder name that must not be taken
  // for one.
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
  bool has_index = false;
  // The page and the fallback for unknown paths both need index.html among the embedded files.
  for (const auto& a : embedded_assets()) has_index |= a.path == "index.html";
  EXPECT_TRUE(has_index);
}

}  // namespace
}  // namespace zephol::shell

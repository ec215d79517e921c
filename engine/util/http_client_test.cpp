/*
 * Exercises fetch and stream against a cpp-httplib server on the loopback interface, which the
 * fixture runs on a thread of its own. The /echo handler stores what it received in the seen_
 * strings for the test to compare, and the /hold handler stays blocked until TearDown sets
 * released_. Tests judge an exchange by its answer, by those strings, or by the error text that
 * failure returns.
 */
#include "util/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zephol::http {
namespace {

// A loopback server that records what arrived.
class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> l(mu_);
      seen_type_ = req.get_header_value("Content-Type");
      seen_auth_ = req.get_header_value("Authorization");
      seen_agent_ = req.get_header_value("User-Agent");
      res.status = 201;
      res.set_content("got " + req.body, "text/plain");
    });
    server_.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
      // The size is what the tests count on: a cap of 999 misses by one byte, and a range from 10
      // leaves 990.
      res.set_content(std::string(1000, 'b'), "text/plain");
      if (req.has_header("Range")) res.set_header("X-Range", req.get_header_value("Range"));
    });
    server_.Get("/missing",
                [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server_.Get("/moved",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/big"); });
    server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> l(mu_);
      // The predicate is checked before sleeping, so a release that comes first is not missed.
      cv_.wait(l, [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    // The system picks a free port, so runs side by side do not collide. Binding before the thread
    // starts means port_ is known to every test.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> l(mu_);
      // Must come before stop and join: the server thread ends only after its handlers do, and a
      // handler still waiting in /hold would keep join from returning.
      released_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Gives the HttpError text, or an empty string when the exchange succeeds. Other exception types
  // pass through and fail the test.
  static std::string failure(const Request& r) {
    try {
      fetch(r);
    } catch (const HttpError& e) {
      return e.what();
    }
    return "";
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  std::string seen_type_, seen_auth_, seen_agent_;
};

TEST_F(HttpClient, PostsBodyAndHeadersAndReturnsTheAnswer) {
  Request r;
  r.method = "POST";
  r.url = url("/echo");
  r.body = R"({"a":1})";
  r.headers = {"Content-Type: application/json", "Authorization: Bearer t0k"};
  r.user_agent = "zephol-test";
  Response answer = fetch(r);
  // 201 is not the server's default for a success, so it shows that the handler's own status came
  // through.
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.body, R"(got {"a":1})");
  EXPECT_EQ(seen_type_, "application/json");
  EXPECT_EQ(seen_auth_, "Bearer t0k");
  EXPECT_EQ(seen_agent_, "zephol-test");
}

TEST_F(HttpClient, StatusCodesAndRedirects) {
  Request r;
  r.url = url("/missing");
  EXPECT_EQ(fetch(r).status, 404);  // an answer, not a failure
  // The same address now throws, because libcurl itself fails on a status of 400 or more and names
  // the code in its message.
  r.fail_on_http_error = true;
  const std::string refused = failure(r);
  EXPECT_NE(refused.find("404"), std::string::npos) << refused;

  Request moved;
  moved.url = url("/moved");
  EXPECT_EQ(fetch(moved).status, 302) << "not followed unless asked";
  // The path from /moved to /big uses one of the three hops allowed.
  moved.max_redirects = 3;
  EXPECT_EQ(fetch(moved).body, std::string(1000, 'b'));
}

TEST_F(HttpClient, FailuresAreHttpErrors) {
  Request cap;
  cap.url = url("/big");
  cap.max_body = 999;
  EXPECT_FALSE(failure(cap).empty());

  Request slow;
  slow.url = url("/hold");
  // /hold does not answer before TearDown, so only this limit can end the exchange.
  slow.timeout = std::chrono::milliseconds(200);
  const std::string timed_out = failure(slow);
  EXPECT_NE(timed_out.find("timed out"), std::string::npos) << timed_out;

  Request nobody;
  nobody.url = "http://127.0.0.1:9/";  // the discard port: nothing listens
  EXPECT_FALSE(failure(nobody).empty());

  Request other;
  // Refused by the protocol list that perform sets on the handle.
  other.url = "file:///etc/passwd";
  EXPECT_FALSE(failure(other).empty()) << "only http and https";
}

TEST_F(HttpClient, StreamsPiecesWithTheStatusAndStopsWhenTheSinkSaysSo) {
  Request r;
  r.url = url("/big");
  // Offsets start at 0, so this skips ten bytes: 1000 - 10 = 990 remain, and the server marks the
  // partial answer with 206.
  r.range = "10-";
  std::string got;
  long seen_status = 0;
  EXPECT_EQ(stream(r,
                   [&](long status, std::string_view piece) {
                     seen_status = status;
                     got.append(piece);
                     return true;
                   }),
            206);
  EXPECT_EQ(seen_status, 206);
  EXPECT_EQ(got, std::string(990, 'b'));

  // The false makes on_body return 0, which libcurl reports as a write error and perform throws.
  EXPECT_THROW(stream(r, [](long, std::string_view) { return false; }), HttpError);
}

}  // namespace
}  // namespace zephol::http

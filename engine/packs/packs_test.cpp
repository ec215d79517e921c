/*
 * Checks the signing identity, the seal over rows, invite files and the briefing request, using
 * real files and a local HTTP server. HOME is redirected to a folder of this process during static
 * initialisation, before any test runs, so the default locations lie there; the identity, seal and
 * invite tests use temporary folders of their own. The briefing tests share the key file, which
 * their fixture removes after each test, and choose the server's behaviour through a mode string.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "core/paths.h"
#include "packs/brief.h"
#include "packs/invite.h"
#include "packs/seal.h"
#include "packs/signing_identity.h"
#include "support/testutil.h"
#include "util/error.h"
#include "util/fs.h"

namespace zephol {
namespace {

// Every location under ~/.zephol resolves from HOME once per process: point it at a
// private folder before anything reads it.
const std::filesystem::path kHome = [] {
  // The process id keeps test programs that run at the same time out of each other's folders.
  auto home = std::filesystem::temp_directory_path() / ("zephol-packs-home-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("ZEPHOL_DIR");
  ::unsetenv("ZEPHOL_ANTHROPIC_BASE_URL");
  return home;
}();

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st;
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(SigningIdentity, CreatedOnceWithOwnerOnlyModes) {
  testing::TempDir dir;
  auto id_dir = dir.path() / "identity";
  // Sized in advance, so that each thread writes to its own element and the vector never moves
  // while they run.
  std::vector<std::string> keys(6);
  std::vector<std::thread> threads;
  // Six threads race to create the same identity. i is captured by value because the loop changes
  // it while the threads run.
  for (size_t i = 0; i < keys.size(); ++i)
    threads.emplace_back([&, i] { keys[i] = SigningIdentity::load_or_create(id_dir).public_key_hex(); });
  for (auto& t : threads) t.join();
  for (const auto& k : keys) EXPECT_EQ(k, keys[0]);
  // An Ed25519 public key has 32 bytes, so 64 hex digits; the fingerprint checked below is the
  // first 16 of them.
  EXPECT_EQ(keys[0].size(), 64u);
  EXPECT_EQ(mode_of(id_dir / "id_ed25519"), 0600u);
  EXPECT_EQ(mode_of(id_dir), 0700u);
  auto again = SigningIdentity::load_or_create(id_dir);
  EXPECT_EQ(again.public_key_hex(), keys[0]);
  EXPECT_EQ(again.fingerprint(), keys[0].substr(0, 16));
  // The private key file must be the only entry left, so the race may not leave temporary or lock
  // files behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(id_dir), {}), 1);
}

TEST(Seal, SignedRowsVerifyAndChangesAreCaught) {
  testing::TempDir dir;
  auto identity = SigningIdentity::load_or_create(dir.path());
  std::vector<SourceRow> rows = {{"shard_0", "[[Ann]]\n>>role: lead"}, {"shard_1", "한국어"}};
  std::map<std::string, std::string> manifest;
  for (auto& [k, v] : sign_rows(rows, identity)) manifest[k] = v;
  // An Ed25519 signature has 64 bytes, written as 128 hex digits.
  EXPECT_EQ(manifest["signature"].size(), 128u);
  EXPECT_EQ(manifest["signed_digest"].rfind("sha256:", 0), 0u);

  auto seal = verify_rows(manifest, rows);
  EXPECT_TRUE(seal.is_signed);
  EXPECT_TRUE(seal.valid);
  EXPECT_EQ(seal.signed_by, identity.fingerprint());

  // The seal covers the set of rows, not their order, so the same rows swapped must still verify.
  std::vector<SourceRow> reordered = {rows[1], rows[0]};
  EXPECT_TRUE(verify_rows(manifest, reordered).valid);

  auto changed = rows;
  changed[1].second += "!";
  auto bad = verify_rows(manifest, changed);
  // A seal that fails still counts as signed, which lets a caller tell changed rows from rows that
  // never had a signature.
  EXPECT_TRUE(bad.is_signed);
  EXPECT_FALSE(bad.valid);

  auto malformed = manifest;
  // The length stays at 128 but "zz" is not hex, so decoding has to fail; the result must be an
  // invalid seal, not an exception.
  malformed["signature"] = "zz" + malformed["signature"].substr(2);
  EXPECT_FALSE(verify_rows(malformed, rows).valid);
  auto short_key = manifest;
  // 62 hex digits are 31 bytes, one too few for a key.
  short_key["author_pubkey"] = manifest["author_pubkey"].substr(0, 62);
  EXPECT_FALSE(verify_rows(short_key, rows).valid);

  auto unsigned_seal = verify_rows({}, rows);
  EXPECT_FALSE(unsigned_seal.is_signed);
  EXPECT_EQ(unsigned_seal.to_json().dump(), R"({"signed":false,"valid":false,"signed_by":null})");
}

TEST(Invite, RoundTripAndRefusals) {
  testing::TempDir dir;
  auto invite = make_invite("team/notes", "https://example.invalid/x.git", "Ann", "0123456789abcdef");
  EXPECT_EQ(invite["created"].get<std::string>().size(), 20u);
  write_file_atomic(dir.path() / "a.zepholinvite", dump_file(invite));
  EXPECT_EQ(read_invite(dir.path() / "a.zepholinvite"), invite);

  struct Case { const char* text; };
  // In order: another format version, an empty space_id, no git_url, JSON that is not an object,
  // and text that is not JSON. The message must be the same for all five.
  for (const char* text : {R"({"format":"zephol-invite/2","space_id":"a","git_url":"u"})",
                           R"({"format":"zephol-invite/1","space_id":"","git_url":"u"})",
                           R"({"format":"zephol-invite/1","space_id":"a"})", "[1]", "not json"}) {
    write_file_atomic(dir.path() / "b", text);
    try {
      read_invite(dir.path() / "b");
      ADD_FAILURE() << text;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "not a valid ZEPHOL invite") << text;
    }
  }
  // Only the type is checked, since the message for a missing file is its path.
  EXPECT_THROW(read_invite(dir.path() / "missing"), Error);
}

// A local stand-in for the Messages API.
class BriefServer : public ::testing::Test {
 protected:
  // The port is bound before the thread starts, so the base address is known by the time a test
  // uses it. The handler runs on the server's side and reads mode when a request arrives, so a
  // test sets mode before it calls generate_brief.
  void SetUp() override {
    server.Post("/v1/messages", [this](const httplib::Request& req, httplib::Response& res) {
      last_key = req.get_header_value("x-api-key");
      last_body = req.body;
      if (mode == "ok")
        res.set_content(R"({"content":[{"type":"text","text":" 오늘은 "},{"type":"tool_use","text":"no"},{"type":"text","text":"ZEPHOL. "}]})",
                        "application/json");
      else if (mode == "401") res.status = 401;
      else if (mode == "529") { res.status = 529; res.set_content(std::string(300, 'x'), "text/plain"); }
      else if (mode == "empty") res.set_content(R"({"content":[]})", "application/json");
      else if (mode == "hang") std::this_thread::sleep_for(std::chrono::seconds(3));
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    options.base_url = "http://127.0.0.1:" + std::to_string(port);
    // Shorter than the three seconds for which "hang" sleeps, so that mode ends in a timeout.
    options.timeout = std::chrono::milliseconds(1000);
  }
  void TearDown() override {
    // stop comes before join, because the thread does not end until listen_after_bind returns.
    server.stop();
    thread.join();
    set_ai_key("");
  }
  // Returns the message of the Error thrown, or an empty string when the briefing succeeds.
  std::string brief_error(const std::string& context) {
    try {
      generate_brief(context, options);
    } catch (const Error& e) {
      return e.what();
    }
    return "";
  }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string mode = "ok", last_key, last_body;
  BriefOptions options;
};

TEST_F(BriefServer, KeyStorageAndAnswers) {
  EXPECT_FALSE(set_ai_key("   "));
  EXPECT_FALSE(ai_key_present());
  EXPECT_EQ(brief_error("snapshot"), "no API key — add one in Account → AI key");
  EXPECT_TRUE(last_key.empty());  // nothing was sent
  // There is no key at this point either, so this shows that the context is checked before the
  // key.
  EXPECT_EQ(brief_error("  "), "context is required");

  EXPECT_TRUE(set_ai_key("  sk-test-123  "));
  EXPECT_EQ(*read_file(paths().anthropic_key_file), "sk-test-123");
  EXPECT_EQ(mode_of(paths().anthropic_key_file), 0600u);

  // The two text blocks are joined as they are and then trimmed. The tool_use block between them
  // is skipped although it has a text member.
  EXPECT_EQ(generate_brief(" my day ", options), "오늘은 ZEPHOL.");
  EXPECT_EQ(last_key, "sk-test-123");
  auto body = json::parse(last_body);
  EXPECT_EQ(body["model"], "claude-haiku-4-5");
  EXPECT_EQ(body["max_tokens"], 400);
  EXPECT_EQ(body["system"], kBriefSystemPrompt);
  EXPECT_EQ(body["messages"][0]["content"], "my day");

  mode = "401";
  EXPECT_EQ(brief_error("x"), "API key rejected — check it in Account → AI key");
  mode = "529";
  // The server sends 300 characters, of which the message keeps 200.
  EXPECT_EQ(brief_error("x"), "briefing failed (529): " + std::string(200, 'x'));
  mode = "empty";
  EXPECT_EQ(brief_error("x"), "empty briefing from the model");
  mode = "hang";
  std::string timeout_error = brief_error("x");
  // The wording comes from the HTTP layer, so the test asks only that there is a message and that
  // the key is not in it.
  EXPECT_FALSE(timeout_error.empty());
  EXPECT_EQ(timeout_error.find("sk-test"), std::string::npos);
}

TEST(BriefAddress, OnlyHttpsOrLoopbackHttp) {
  struct Case { const char* url; bool ok; };
  // The address is read from the environment on each call, so each case takes effect at once. The
  // localhost.example.invalid case guards against matching the host by its prefix alone.
  for (Case c : {Case{"https://api.example.invalid", true}, Case{"http://127.0.0.1:9", true},
                 Case{"http://localhost:80/", true}, Case{"http://example.invalid", false},
                 Case{"http://localhost.example.invalid", false}, Case{"ftp://x", false}}) {
    ::setenv("ZEPHOL_ANTHROPIC_BASE_URL", c.url, 1);
    if (c.ok) EXPECT_NO_THROW(messages_api_base_url()) << c.url;
    else EXPECT_THROW(messages_api_base_url(), Error) << c.url;
  }
  ::unsetenv("ZEPHOL_ANTHROPIC_BASE_URL");
}

}  // namespace
}  // namespace zephol

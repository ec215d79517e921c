// The hosted-workspace commands against a stand-in service, with a real credential
// store: a private session bus and an unlocked gnome-keyring, started and stopped here
// for the whole test program (show_in_folder_bus_test.cpp uses the same bus).
#include "cloud/workspace_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/cloud_commands.h"
#include "app/commands.h"
#include "app/read_pack.h"
#include "cloud/base_address.h"
#include "cloud/credential_store.h"
#include "cloud/workspace_service_standin.h"
#include "support/testutil.h"
#include "util/fs.h"
#include "util/process.h"

extern char** environ;

namespace zephol::shell {
namespace {

namespace fs = std::filesystem;
using testing::WorkspaceServiceStandIn;

// A session bus of our own with gnome-keyring's Secret Service on it (its keyrings in a
// temporary folder), for the whole program; the keyring ends with the bus.
class PrivateKeyring : public ::testing::Environment {
 public:
  // The order matters: the bus starts first, its address is exported, and only then does the
  // keyring start, since it has to register on that bus.
  void SetUp() override {
    ::unsetenv("DISPLAY");  // no prompts, no bus autolaunch through X
    ::unsetenv("WAYLAND_DISPLAY");
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 1 does not
    // inherit the flag and stays open there.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // --nofork keeps the daemon under the pid that was spawned, which TearDown signals and waits
    // for. --print-address=1 writes the bus address to descriptor 1, the pipe.
    std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork", "--print-address=1"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay alive and unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawnp(&bus_pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ASSERT_EQ(rc, 0) << "dbus-daemon is needed (scripts/install-deps.sh installs it)";
    // Read up to the newline and not to the end of the stream, because the running daemon may keep
    // the pipe open. With our own write end closed, a daemon that dies early ends the loop with an
    // empty address instead of blocking it.
    std::string address;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address += c;
    ::close(out[0]);
    ASSERT_FALSE(address.empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    ProcessOptions options;
    // With --unlock the daemon reads the keyring password from its standard input, so no prompt is
    // needed.
    options.stdin_data = "zephol-test-keyring";
    // These folders keep the keyrings of the user running the tests out of play.
    options.env = {{"HOME", home_.path().string()},
                   {"XDG_DATA_HOME", (home_.path() / "data").string()},
                   {"XDG_RUNTIME_DIR", home_.path().string()}};
    ProcessResult keyring =
        run_process({"gnome-keyring-daemon", "--unlock", "--components=secrets"}, options);
    ASSERT_TRUE(keyring.started)
        << "gnome-keyring-daemon is needed (scripts/install-deps.sh installs it)";
    // The daemon goes on in the background, so the started process ending with 0 is the sign of
    // success.
    ASSERT_EQ(keyring.exit_code, 0) << keyring.err;
  }
  void TearDown() override {
    // The pid is -1 until a bus has been spawned, and kill(-1, ...) would signal every process the
    // user may signal.
    if (bus_pid_ > 0) {
      ::kill(bus_pid_, SIGTERM);
      int status;
      ::waitpid(bus_pid_, &status, 0);
    }
  }

 private:
  pid_t bus_pid_ = -1;
  zephol::testing::TempDir home_;
};
// Registered during static initialisation, before main runs the tests. GoogleTest takes ownership
// of the environment and deletes it.
const auto* const kKeyring = ::testing::AddGlobalTestEnvironment(new PrivateKeyring);

// Distinctive texts, so that finding either one in a log, an answer or the settings file is no
// coincidence. The "ö" also sends a character outside ASCII through the JSON body.
constexpr const char* kPassword = "pa55-Wörd-never-kept";
constexpr const char* kToken = "tok-3f9a-secret";

// Each test gets its own settings file, service, client and router, but they all share the
// credential store of the private bus, so a token has to be cleared after each test.
class Workspace : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("ZEPHOL_CLOUD_URL");
    client_ = std::make_unique<WorkspaceClient>(settings_file());
    // Shorter than the default of 30 seconds, so a service that hangs does not hold up the tests
    // for long.
    client_->request_timeout = std::chrono::milliseconds(5000);
    register_cloud_commands(router_, client_.get());
    // The default answer to a login; a test that needs another sets its own for the same path.
    service_.answer("/auth/login",
                    std::string(R"({"ok":true,"token":")") + kToken +
                        R"(","email":"ana@example.org","org":"Example","workspace_id":"ws-1"})");
  }
  void TearDown() override {
    // Comes before the variable is unset: the token is found through the effective address, which
    // for many tests is the one in the variable.
    client_->sign_out();
    ::unsetenv("ZEPHOL_CLOUD_URL");
  }
  fs::path settings_file() const { return dir_.path() / "shell-settings.json"; }
  ojson call(const std::string& name, const ojson& args = ojson::object()) {
    return router_.dispatch(name, args);
  }
  // Gives the message of a CommandError, or "" when the command succeeds; an exception of another
  // type passes through and fails the test.
  std::string call_error(const std::string& name, const ojson& args) {
    try {
      call(name, args);
    } catch (const CommandError& e) {
      return e.what();
    }
    return "";
  }
  void sign_in() {
    ::setenv("ZEPHOL_CLOUD_URL", service_.url().c_str(), 1);
    ASSERT_EQ(call("cloud_sign_in", {{"email", "ana@example.org"}, {"password", kPassword}})["ok"],
              true);
    // Drops the login request, so a test's counts and indexes cover only the requests it makes
    // itself.
    service_.forget_seen();
  }

  zephol::testing::TempDir dir_;
  WorkspaceServiceStandIn service_;
  std::unique_ptr<WorkspaceClient> client_;
  CommandRouter router_;
};

TEST(BaseAddress, HttpsOrLoopbackHttpOnly) {
  struct Case {
    const char* text;
    const char* url;  // nullptr: refused
  } cases[] = {
      {"", ""},
      {"  https://Work.Example.org/ ", "https://work.example.org"},
      {"https://work.example.org:8443/api/", "https://work.example.org:8443/api"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://localhost", "http://localhost"},
      {"http://[::1]:9/x", "http://[::1]:9/x"},
      {"http://work.example.org", nullptr},
      {"http://localhost.example.org", nullptr},
      {"http://127.0.0.1.example.org", nullptr},
      {"http://127.0.0.1@evil.example", nullptr},
      {"https://user:pw@work.example.org", nullptr},
      {"https://work.example.org/?a=b", nullptr},
      {"https://", nullptr},
      {"https://work example.org", nullptr},
      {"https://work.example.org:99999", nullptr},
      {"ftp://work.example.org", nullptr},
      {"work.example.org", nullptr},
  };
  for (const auto& c : cases) {
    CheckedAddress checked = check_base_address(c.text);
    // An accepted text must give the exact normal form; for a refused one it is enough that there
    // is a reason, whatever its wording.
    if (c.url) {
      EXPECT_EQ(checked.error, "") << c.text;
      EXPECT_EQ(checked.url, c.url) << c.text;
    } else {
      EXPECT_NE(checked.error, "") << c.text;
    }
  }
}

TEST_F(Workspace, AddressIsKeptInTheSettingsFileAndTheEnvironmentOverridesIt) {
  // The keyring is reported even with no address configured, since the two are looked up
  // independently.
  EXPECT_EQ(
      call("cloud_config"),
      (ojson{{"configured", false}, {"base_url", ""}, {"keyring", true}, {"signed_in", false}}));
  EXPECT_EQ(call("cloud_set_base_url", {{"url", "https://work.example.org/"}})["base_url"],
            "https://work.example.org");
  EXPECT_EQ(json::parse(*read_file(settings_file()))["cloud_base_url"], "https://work.example.org");
  // A second client on the same file sees the address, so it was read from disk and not from the
  // first client's memory.
  EXPECT_EQ(WorkspaceClient(settings_file()).config()["base_url"], "https://work.example.org");

  EXPECT_NE(call_error("cloud_set_base_url", {{"url", "http://work.example.org"}}), "");
  EXPECT_EQ(call("cloud_config")["base_url"], "https://work.example.org") << "a refusal keeps it";

  ::setenv("ZEPHOL_CLOUD_URL", service_.url().c_str(), 1);
  // The variable wins over the stored address without changing the file, which still holds the
  // other one.
  EXPECT_EQ(call("cloud_config")["base_url"], service_.url());
  ::unsetenv("ZEPHOL_CLOUD_URL");
  EXPECT_EQ(call("cloud_set_base_url", {{"url", ""}})["configured"], false);
}

// Follows the password and the token through a sign-in and checks the places where they could be
// left behind.
TEST_F(Workspace, SignInKeepsOnlyTheTokenAndOnlyInTheCredentialStore) {
  ::setenv("ZEPHOL_CLOUD_URL", service_.url().c_str(), 1);
  ::testing::internal::CaptureStderr();
  // The blanks around the email test the trimming, which shows both in the answer and in the
  // request body.
  ojson answer = call("cloud_sign_in", {{"email", "  ana@example.org "}, {"password", kPassword}});
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, (ojson{{"ok", true},
                           {"email", "ana@example.org"},
                           {"org", "Example"},
                           {"workspace_id", "ws-1"}}));
  auto seen = service_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/auth/login");
  EXPECT_EQ(seen[0].content_type, "application/json");
  // Compares the whole body, so it also shows that no "org" is sent when no account is being
  // created.
  EXPECT_EQ(json::parse(seen[0].body),
            (json{{"email", "ana@example.org"}, {"password", kPassword}}));

  // A separate store object finds the token under the service's address, the same key the client
  // used.
  EXPECT_EQ(CredentialStore().lookup(service_.url()), kToken);
  EXPECT_EQ(call("cloud_config")["signed_in"], true);
  for (const std::string secret : {kPassword, kToken}) {
    EXPECT_EQ(logged.find(secret), std::string::npos);
    EXPECT_EQ(answer.dump().find(secret), std::string::npos);
    // The address came from the environment, so the settings file need not exist; a missing one
    // counts as empty text.
    EXPECT_EQ(read_file(settings_file()).value_or("").find(secret), std::string::npos);
  }

  call("cloud_sign_out");
  EXPECT_EQ(call("cloud_config")["signed_in"], false);
  EXPECT_FALSE(CredentialStore().lookup(service_.url()));
  EXPECT_EQ(service_.seen().size(), 1u) << "the service is not told of a sign-out";
}

TEST_F(Workspace, CreatingAnAccountSendsTheOrgFromTheAddress) {
  ::setenv("ZEPHOL_CLOUD_URL", service_.url().c_str(), 1);
  // The answer names no email, so the one returned must be the typed address.
  service_.answer("/auth/signup", std::string(R"({"ok":true,"token":")") + kToken + R"("})");
  ojson answer = call("cloud_sign_in",
                      {{"email", "bo@corp.example@x"}, {"password", kPassword}, {"create", true}});
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["email"], "bo@corp.example@x");
  auto seen = service_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/auth/signup");
  EXPECT_EQ(json::parse(seen[0].body)["org"], "bo");
}

// A reason from the service is passed on as it is; without one the result is "failed". Text that
// is no JSON object and a refused connection both come out as "network".
TEST_F(Workspace, SignInReasons) {
  struct Case {
    const char* answer;  // nullptr: nothing listens
    const char* reason;
  } cases[] = {
      {R"({"ok":false,"reason":"password_required"})", "password_required"},
      {R"({"ok":false,"reason":"bad_credentials"})", "bad_credentials"},
      {R"({"ok":false})", "failed"},
      {R"({"ok":true})", "failed"},  // no token to keep
      {"<html>gateway</html>", "network"},
      {nullptr, "network"},
  };
  for (const auto& c : cases) {
    if (c.answer) {
      ::setenv("ZEPHOL_CLOUD_URL", service_.url().c_str(), 1);
      service_.answer("/auth/login", c.answer);
    } else {
      ::setenv("ZEPHOL_CLOUD_URL", "http://127.0.0.1:9", 1);  // the discard port
    }
    EXPECT_EQ(call("cloud_sign_in", {{"email", "a@b"}, {"password", "x"}}),
              (ojson{{"ok", false}, {"reason", c.reason}}))
        << (c.answer ? c.answer : "(no service)");
    // Checked after each case, so none of the failures may leave a token behind.
    EXPECT_EQ(call("cloud_config")["signed_in"], false);
  }

  ::unsetenv("ZEPHOL_CLOUD_URL");
  // Clears the requests of the loop above, so the final check covers only the calls made with no
  // address.
  service_.forget_seen();
  EXPECT_EQ(call("cloud_sign_in", {{"email", "a@b"}, {"password", "x"}})["reason"],
            "not_configured");
  EXPECT_EQ(call("cloud_workspaces")["reason"], "not_configured");
  EXPECT_TRUE(service_.seen().empty());
}

// Shows the two ways the token travels: in the Authorization header for the GET, and inside the
// JSON body for the POST requests.
TEST_F(Workspace, SignedInRequestsCarryTheToken) {
  sign_in();
  service_.answer(
      "/workspaces",
      R"({"ok":true,"workspaces":[{"workspace_id":"ws-1","org":"Example","role":"owner"}]})");
  service_.answer("/workspace/switch", R"({"ok":true,"org":"Other"})");
  service_.answer("/device/register", R"({"ok":true})");

  EXPECT_EQ(call("cloud_workspaces")["workspaces"][0]["role"], "owner");
  EXPECT_EQ(call("cloud_switch_workspace", {{"workspace_id", "ws-2"}}),
            (ojson{{"ok", true}, {"org", "Other"}}));
  // The command gives null although the service answered, as the outcome of a registration is not
  // reported.
  EXPECT_TRUE(
      call("cloud_register_device", {{"fingerprint", "SHA256:ab"}, {"name", "Ana"}}).is_null());
  // The indexes below follow the order of the three calls above.
  auto seen = service_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/workspaces");
  EXPECT_EQ(seen[0].authorization, std::string("Bearer ") + kToken);
  EXPECT_EQ(json::parse(seen[1].body), (json{{"token", kToken}, {"workspace_id", "ws-2"}}));
  EXPECT_EQ(json::parse(seen[2].body),
            (json{{"token", kToken}, {"fingerprint", "SHA256:ab"}, {"name", "Ana"}}));
}

TEST_F(Workspace, UploadSendsThePackAsReadPackB64ReadsIt) {
  const fs::path pack = dir_.path() / "mind.zepholpack";
  // The length is given because the text holds a zero byte, at which a plain C string would end:
  // Z, P, \0, \xff, a blank and "pack" make 9 bytes.
  write_file_atomic(pack, std::string("ZP\0\xff pack", 9));
  // The first two calls are turned down before any request, once for want of an address and once
  // for want of a token.
  EXPECT_EQ(call("cloud_upload_pack", {{"path", pack.string()}, {"name", "mind"}}),
            (ojson{{"ok", false}, {"reason", "not_configured"}}));
  ::setenv("ZEPHOL_CLOUD_URL", service_.url().c_str(), 1);
  EXPECT_EQ(call("cloud_upload_pack", {{"path", pack.string()}, {"name", "mind"}}),
            (ojson{{"ok", false}, {"reason", "no_auth"}}));
  EXPECT_TRUE(service_.seen().empty());

  sign_in();
  service_.answer("/pack/upload", R"({"ok":true,"pack_id":"p-7","name":"mind"})");
  EXPECT_EQ(call("cloud_upload_pack", {{"path", pack.string()}, {"name", "mind"}})["pack_id"],
            "p-7");
  auto seen = service_.seen();
  ASSERT_EQ(seen.size(), 1u);
  // The expected content comes from the reader itself, so the test pins that both give the same
  // base64, not what the encoding looks like.
  EXPECT_EQ(
      json::parse(seen[0].body),
      (json{{"token", kToken}, {"name", "mind"}, {"content_b64", read_pack_b64(pack.string())}}));

  // Over the cap: the reader's failure, nothing sent.
  const fs::path big = dir_.path() / "big.zepholpack";
  { std::ofstream(big).close(); }
  // Growing an empty file to one byte over the cap avoids writing that much data.
  fs::resize_file(big, kPackUploadCap + 1);
  service_.forget_seen();
  EXPECT_EQ(call_error("cloud_upload_pack", {{"path", big.string()}, {"name", "big"}}),
            "pack exceeds the 25MB upload cap");
  EXPECT_TRUE(service_.seen().empty());

  // The service forgot the session: so do we.
  service_.answer("/pack/upload", R"({"ok":false,"reason":"no_auth"})");
  // The caller still gets the service's own reason, while the token is dropped behind it.
  EXPECT_EQ(call("cloud_upload_pack", {{"path", pack.string()}, {"name", "mind"}})["reason"],
            "no_auth");
  EXPECT_EQ(call("cloud_config")["signed_in"], false);
}

// Works with the stored address and leaves ZEPHOL_CLOUD_URL unset, because with the variable set
// the effective address would not follow set_base_url().
TEST_F(Workspace, ChangingTheAddressForgetsTheToken) {
  const std::string first = service_.url();
  client_->set_base_url(first);
  ASSERT_EQ(call("cloud_sign_in", {{"email", "ana@example.org"}, {"password", kPassword}})["ok"],
            true);
  EXPECT_EQ(call("cloud_config")["signed_in"], true);
  // Trimming the slash gives the address already stored, so nothing is written and the token
  // stays.
  client_->set_base_url(first + "/");  // the same address
  EXPECT_EQ(call("cloud_config")["signed_in"], true);
  // Setting an address makes no request, so this host is not contacted.
  client_->set_base_url("https://other.example.org");
  // Asks the store directly for the first address: the token must be gone, not just out of view
  // behind the new address.
  EXPECT_FALSE(CredentialStore().lookup(first));
  // Going back to the first address must not bring the sign-in back.
  client_->set_base_url(first);
  EXPECT_EQ(call("cloud_config")["signed_in"], false);
}

}  // namespace
}  // namespace zephol::shell

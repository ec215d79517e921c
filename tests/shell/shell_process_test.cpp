// The real desktop-shell with the real engine: the address it prints, commands over the
// loopback host, files handed over by a second start, and the native window under Xvfb.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <map>
#include <optional>
#include <thread>

#include "support/testutil.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"

// POSIX leaves it to the program to declare this variable; Background copies the inherited
// environment from it.
extern char** environ;

namespace zephol {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// A child process in its own process group, standard output to a file.
class Background {
 public:
  // Both string vectors are filled completely before pointers into them are taken, because a later
  // push_back could move the strings and leave the char* arrays dangling. posix_spawnp needs both
  // arrays to end in a null pointer.
  Background(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const fs::path& out) {
    std::vector<std::string> env_strings;
    for (char** e = environ; e && *e; ++e) {
      std::string kv = *e;
      // A name given in `env` replaces the inherited one; keeping both would leave it open which
      // value the child sees.
      if (!env.count(kv.substr(0, kv.find('=')))) env_strings.push_back(kv);
    }
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> cenv, cargv;
    for (auto& s : env_strings) cenv.push_back(s.data());
    cenv.push_back(nullptr);
    std::vector<std::string> args = argv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 means a new group numbered like the child's pid, which is what lets stop() signal
    // -pid_ and reach the child's own children too. It takes effect only with the SETPGROUP flag.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    int rc = posix_spawnp(&pid_, cargv[0], &actions, &attr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // After a failed spawn the pid is not meaningful, so -1 makes running() false and keeps stop()
    // from signalling a stranger.
    if (rc != 0) pid_ = -1;
  }
  ~Background() { stop(); }
  bool running() const { return pid_ > 0; }
  // Ends the process group and returns the exit status.
  int stop() {
    // Makes a repeated call harmless, such as the destructor's after a test has stopped the
    // process itself: the saved status is returned and nothing is signalled.
    if (pid_ <= 0) return status_;
    ::kill(-pid_, SIGTERM);
    ::waitpid(pid_, &status_, 0);
    // Once reaped, the pid may be given to another process, so it must not be used again.
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

template <typename F>
bool eventually(F condition, seconds limit = seconds(120)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look after the deadline, so a condition that came true during the final sleep still
  // counts.
  return condition();
}

struct Address {
  int port = 0;
  std::string token;
};

// Polled while the shell may still be writing, so it returns nothing until the newline after the
// address is there; otherwise a token cut short could be taken for the whole.
std::optional<Address> printed_address(const fs::path& out) {
  auto text = read_file(out);
  if (!text) return std::nullopt;
  const std::string prefix = "ZEPHOL_URL=http://127.0.0.1:";
  size_t at = text->find(prefix);
  if (at == std::string::npos) return std::nullopt;
  size_t end = text->find('\n', at);
  if (end == std::string::npos) return std::nullopt;
  std::string url = text->substr(at + prefix.size(), end - at - prefix.size());
  Address a;
  // stoi stops at the first non-digit: "41233/?token=abc" gives port 41233, and the token starts 8
  // characters after the "/?token=" match, giving "abc".
  a.port = std::stoi(url);
  size_t t = url.find("/?token=");
  if (t == std::string::npos) return std::nullopt;
  a.token = url.substr(t + 8);
  return a;
}

class ShellProcessTest : public ::testing::Test {
 protected:
  ShellProcessTest() {
    env_ = {{"HOME", dir_.path().string()},
            {"ZEPHOL_DIR", (dir_.path() / "data").string()},
            {"XDG_CONFIG_HOME", (dir_.path() / ".config").string()},
            {"ZEPHOL_RESOURCE_DIR", dir_.path().string()}};
    fs::create_directories(dir_.path() / "sidecar");
    // The link target is made absolute because a relative one would be resolved from the link's
    // own directory, not from the test's.
    fs::create_symlink(fs::absolute(testing::built_binary("engine/zephol-sidecar")),
                       dir_.path() / "sidecar" / "zephol-sidecar");
  }

  std::string shell() const { return fs::absolute(testing::built_binary("shell/desktop-shell")).string(); }

  // A request that gets no response yields a JSON string instead of an object; an HTTP error
  // status still has its body parsed, so tests can check refusals.
  ojson command(const Address& a, const std::string& name, const ojson& args) {
    httplib::Client client("127.0.0.1", a.port);
    client.set_read_timeout(120, 0);
    auto res = client.Post(("/ipc/" + name).c_str(), {{"X-Zephol-Token", a.token}}, args.dump(),
                           "application/json");
    if (!res) return "(no answer)";
    return ojson::parse(res->body);
  }

  testing::TempDir dir_;
  std::map<std::string, std::string> env_;
};

TEST_F(ShellProcessTest, PrintsItsAddressAndCarriesCommandsToTheEngine) {
  const fs::path out = dir_.path() / "out.txt";
  // Two files are named, but the list taken below holds just the pack: notes.txt is not kept for
  // the interface.
  Background app({shell(), "--no-window", "rel.zepholpack", "notes.txt"}, env_, out);
  ASSERT_TRUE(app.running());
  ASSERT_TRUE(eventually([&] { return printed_address(out).has_value(); }));
  Address a = *printed_address(out);

  // Compared as text, so the order of the keys is checked along with their values.
  EXPECT_EQ(command(a, "call_sidecar", {{"method", "x"}}).dump(),
            R"({"ok":false,"error":"Method not found: x"})");
  // The file named on the command line waits for the interface, made absolute.
  EXPECT_EQ(command(a, "take_pending_souls", ojson::object())["result"],
            ojson({(fs::current_path() / "rel.zepholpack").string()}));
  // The first newline being the last character means exactly one line was printed.
  EXPECT_EQ(read_file(out).value().find('\n'), read_file(out).value().size() - 1)
      << "only the address on standard output";
  EXPECT_EQ(WEXITSTATUS(app.stop()), 0);
}

// Without a window and without a session bus: the hosted-workspace address is kept under
// the data root, sign-in says there is no credential store, and show_in_folder refuses a
// path that is not there.
TEST_F(ShellProcessTest, DesktopFacilitiesWorkWithoutAWindow) {
  // Must be set before the start, since Background builds the environment once. It replaces an
  // inherited bus address, so the desktop session's real credential store is not reached.
  env_["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/zephol-test-bus";
  env_["ZEPHOL_CLOUD_URL"] = "";
  const fs::path out = dir_.path() / "out.txt";
  Background app({shell(), "--no-window"}, env_, out);
  ASSERT_TRUE(eventually([&] { return printed_address(out).has_value(); }));
  Address a = *printed_address(out);

  // The trailing slash is dropped from the address that comes back.
  EXPECT_EQ(command(a, "cloud_set_base_url", {{"url", "https://work.example.org/"}})["result"],
            (ojson{{"configured", true},
                   {"base_url", "https://work.example.org"},
                   {"keyring", false},
                   {"signed_in", false}}));
  EXPECT_NE(read_file(dir_.path() / "data" / "shell-settings.json").value_or("").find(
                "https://work.example.org"),
            std::string::npos);
  // A missing credential store is an ordinary result with its own inner "ok", not a failed
  // command, so it is read from "result".
  EXPECT_EQ(command(a, "cloud_sign_in", {{"email", "a@b"}, {"password", "pw"}})["result"],
            (ojson{{"ok", false}, {"reason", "no_keyring"}}));
  EXPECT_EQ(command(a, "cloud_set_base_url", {{"url", "http://work.example.org"}})["ok"], false);
  EXPECT_EQ(command(a, "show_in_folder", {{"path", (dir_.path() / "gone").string()}})["error"],
            "No such file or folder: " + (dir_.path() / "gone").string());
  EXPECT_EQ(WEXITSTATUS(app.stop()), 0);
}

TEST_F(ShellProcessTest, ASecondStartHandsItsFilesToTheFirst) {
  const fs::path out = dir_.path() / "out.txt";
  Background app({shell(), "--no-window"}, env_, out);
  ASSERT_TRUE(eventually([&] { return printed_address(out).has_value(); }));
  Address a = *printed_address(out);

  // `connected` is fulfilled at the first bytes of the event stream and `got` when the stream
  // ends; the main thread waits on both with a limit.
  std::promise<std::string> got;
  std::promise<void> connected;
  std::thread listener([&] {
    httplib::Client events("127.0.0.1", a.port);
    events.set_read_timeout(120, 0);
    std::string stream;
    bool hello = false;
    events.Get(("/ipc/events?token=" + a.token).c_str(), [&](const char* d, size_t n) {
      stream.append(d, n);
      if (!hello) {
        hello = true;
        connected.set_value();
      }
      // Returning true keeps the stream open. It ends once the soul-file event has appeared and
      // the text closes with a blank line, so an event split over several chunks is collected
      // whole.
      return stream.find("event: soul-file\ndata: ") == std::string::npos ||
             stream.compare(stream.size() - 2, 2, "\n\n") != 0;
    });
    // If the request fails before any data, the waiting test is still released; the flag prevents
    // a second set_value, which would throw.
    if (!hello) connected.set_value();
    got.set_value(stream);
  });
  // Once connected, the first start counts the listener as the interface.
  ASSERT_EQ(connected.get_future().wait_for(seconds(120)), std::future_status::ready);

  ProcessOptions options;
  for (const auto& [k, v] : env_) options.env[k] = v;
  options.timeout = seconds(120);
  // The same environment gives this start the same data root as the first. It must exit by itself
  // with nothing on standard output, so it prints no address of its own.
  auto second = run_process({shell(), "--no-window", "/x/b.zepholinvite", "/x/c.txt"}, options);
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out, "");

  auto future = got.get_future();
  ASSERT_EQ(future.wait_for(seconds(120)), std::future_status::ready);
  // The closing bracket right after the invite shows that /x/c.txt was not handed over.
  EXPECT_NE(future.get().find("event: soul-file\ndata: [\"/x/b.zepholinvite\"]\n\n"),
            std::string::npos);
  listener.join();
  // Files delivered as an event are not queued as well, or the interface would open them twice.
  EXPECT_EQ(command(a, "take_pending_souls", ojson::object())["result"], ojson::array());
  app.stop();
}

TEST_F(ShellProcessTest, OpensANativeWindowTitledZepholUnderXvfb) {
#ifndef ZEPHOL_SHELL_HAS_WINDOW
  GTEST_SKIP() << "built without WebKitGTK";
#else
  if (!find_program("xvfb-run") || !find_program("xwininfo"))
    GTEST_SKIP() << "xvfb-run or xwininfo missing";
  const fs::path out = dir_.path() / "out.txt";
  // The script lists windows into tree.txt.tmp and renames it only after grep finds the title, so
  // the mere existence of this file means the window was seen. Its loop tries 1200 times with 0.1
  // s pauses, at least 120 s.
  const fs::path tree = dir_.path() / "tree.txt";
  // Inside the virtual display: start the shell, then list the windows until ours shows.
  const std::string script =
      "\"$0\" > '" + out.string() + "' & shell=$!\n"
      "for i in $(seq 1 1200); do\n"
      "  xwininfo -root -tree > '" + tree.string() + ".tmp' 2>&1\n"
      "  if grep -q '\"ZEPHOL\"' '" + tree.string() + ".tmp'; then mv '" + tree.string() + ".tmp' '" + tree.string() + "'; break; fi\n"
      "  sleep 0.1\n"
      "done\n"
      "wait $shell\n";
  // The argument after the script becomes $0, so the shell's path needs no quoting inside it. The
  // script sends the shell's output to out.txt, while xvfb.txt receives what the wrapper itself
  // prints.
  Background app({"xvfb-run", "-a", "-s", "-screen 0 1400x1000x24", "sh", "-c", script, shell()},
                 env_, dir_.path() / "xvfb.txt");
  ASSERT_TRUE(app.running());
  ASSERT_TRUE(eventually([&] { return printed_address(out).has_value(); }, seconds(180)));
  ASSERT_TRUE(eventually([&] { return fs::exists(tree); }, seconds(180)))
      << read_file(fs::path(tree.string() + ".tmp")).value_or("");
  EXPECT_NE(read_file(tree).value().find("\"ZEPHOL\""), std::string::npos);

  Address a = *printed_address(out);
  EXPECT_EQ(command(a, "call_sidecar", {{"method", "x"}})["error"], "Method not found: x");
  app.stop();
#endif
}

}  // namespace
}  // namespace zephol

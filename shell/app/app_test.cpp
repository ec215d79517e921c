// The command table, opened files, pending souls, reading packs and the hand-over of
// files from a second start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <thread>

#include "app/commands.h"
#include "app/instance_channel.h"
#include "app/pending_souls.h"
#include "app/read_pack.h"
#include "connect/connector.h"
#include "sidecar/sidecar_state.h"
#include "support/testutil.h"
#include "util/fs.h"

namespace zephol::shell {
namespace {

namespace fs = std::filesystem;

TEST(OpenedFiles, LocalPathsFromUrlsAndArguments) {
  struct Case {
    const char* input;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///tmp/a%20b.zepholpack", "/tmp/a b.zepholpack"},
      {"file://localhost/x/y.zepholinvite", "/x/y.zepholinvite"},
      {"FILE:///x?query#frag", "/x"},
      {"file:/x/z.zepholpack", "/x/z.zepholpack"},
      {"file://server/share/a.zepholpack", std::nullopt},
      {"https://example.org/a.zepholpack", std::nullopt},
      {"mailto:someone", std::nullopt},
      {"rel/p.zepholpack", "/work/rel/p.zepholpack"},
      {"/abs/../p.zepholpack", "/p.zepholpack"},
  };
  // Relative arguments are resolved against "/work", and ".." is folded away. The URL cases expect
  // the scheme in either letter case, "localhost" as this machine, "%20" decoded, and the query
  // and fragment cut off. Another host or another scheme gives no path.
  for (const auto& c : cases) EXPECT_EQ(local_path_from(c.input, "/work"), c.path) << c.input;
}

TEST(OpenedFiles, BeforeTheInterfaceFilesWaitInTheListAfterwardsOnlyTheEventCarriesThem) {
  PendingSouls souls;
  std::vector<std::pair<std::string, json>> events;
  auto emit = [&](const std::string& name, const json& payload) { events.emplace_back(name, payload); };

  // Two of the four inputs are kept: the text file and the upper-case extension are dropped, and
  // the file URL becomes a plain path.
  handle_opened_files({"/d/notes.txt", "/d/friend.zepholinvite", "/d/UPPER.ZEPHOLPACK",
                       "file:///d/pack.zepholpack"},
                      "/", souls, /*interface_present=*/false, emit);
  // The whole batch travels in one event, not one event per file.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "soul-file");
  EXPECT_EQ(events[0].second, json({"/d/friend.zepholinvite", "/d/pack.zepholpack"}));
  EXPECT_EQ(souls.take(), (std::vector<std::string>{"/d/friend.zepholinvite", "/d/pack.zepholpack"}));
  // The first take emptied the list, so a second one must find nothing.
  EXPECT_TRUE(souls.take().empty());

  // With the interface present the event count rises to 2 while the list stays empty; a list that
  // kept the path as well would deliver the same file twice.
  handle_opened_files({"/d/pack.zepholpack"}, "/", souls, /*interface_present=*/true, emit);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_TRUE(souls.take().empty());

  handle_opened_files({"/d/notes.txt"}, "/", souls, false, emit);  // nothing kept: no event
  EXPECT_EQ(events.size(), 2u);
}

TEST(ReadPack, Base64StandardAlphabetWithPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"foobar", "Zm9vYmFy"},
      {"\xff\xfe", "//4="}, {std::string("\0\x10\x83", 3), "ABCD"},
  };
  // The cases cover all three remainders: one spare byte ends in "==", two in "=", none without
  // padding. The last input needs its explicit length, since a string built from the bare literal
  // would end at the leading zero byte; 00 10 83 splits into 0, 1, 2, 3 and gives "ABCD".
  for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(in), out);
}

TEST(ReadPack, RefusesWhatIsNotAReadableRegularPack) {
  testing::TempDir dir;
  const fs::path p = dir.path();
  write_file_atomic(p / "real.zepholpack", "pack");
  write_file_atomic(p / "invite.zepholinvite", "{}");
  // The link's target is a readable pack, so a refusal can only be due to the link itself.
  fs::create_symlink(p / "real.zepholpack", p / "link.zepholpack");
  fs::create_directories(p / "folder.zepholpack");
  // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened first
  // and checked the type afterwards could hang this test.
  ASSERT_EQ(::mkfifo((p / "pipe.zepholpack").c_str(), 0600), 0);

  struct Case {
    fs::path path;
    std::string failure;
  } cases[] = {
      {p / "invite.zepholinvite", "not a .zepholpack"},
      {p / "real.ZEPHOLPACK", "not a .zepholpack"},
      {"zepholpack", "not a .zepholpack"},
      {p / "missing.zepholpack", "No such file or directory"},
      {p / "link.zepholpack", "not a regular file: " + (p / "link.zepholpack").string()},
      {p / "folder.zepholpack", "not a regular file: " + (p / "folder.zepholpack").string()},
      {p / "pipe.zepholpack", "not a regular file: " + (p / "pipe.zepholpack").string()},
  };
  // The ending is checked before the file and in exact case: "real.ZEPHOLPACK" must fail on its
  // name, not as a missing file, and the bare "zepholpack" lacks the dot.
  for (const auto& c : cases) {
    try {
      read_pack_b64(c.path.string());
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << c.path << " was read";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.what(), c.failure) << c.path;
    }
  }
  // Shows that the refusals above are not blanket ones: the regular file in the same folder is
  // read, its 4 bytes giving 8 characters.
  EXPECT_EQ(read_pack_b64((p / "real.zepholpack").string()), "cGFjaw==");
}

class CommandTableTest : public ::testing::Test {
 protected:
  CommandTableTest() {
    // Rooting the connector in the empty temporary folder keeps the tools installed on the test
    // machine out of the results.
    connector_ = std::make_unique<Connector>(ConnectorEnv::rooted_at(dir_.path()));
    AppHandle app;
    app.resource_dir = [this] { return dir_.path(); };  // no engine there
    SidecarOptions options;
    options.log = [](const std::string&) {};
    sidecar_ = std::make_unique<SidecarState>(app, options);
    // The router works on raw pointers to services that the fixture owns.
    register_commands(router_, AppServices{sidecar_.get(), &souls_, connector_.get(), nullptr});
  }

  // Turns a thrown failure into its text. The fixed text for success matches no expected message,
  // so a command that wrongly succeeds shows up in the comparison.
  std::string failure(const std::string& name, const ojson& args) {
    try {
      router_.dispatch(name, args);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no failure)";
  }

  // Members are destroyed in reverse order: the router goes before the services it points to, and
  // the folder goes last.
  testing::TempDir dir_;
  PendingSouls souls_;
  std::unique_ptr<Connector> connector_;
  std::unique_ptr<SidecarState> sidecar_;
  CommandRouter router_;
};

TEST_F(CommandTableTest, ArgumentsAreCheckedBeforeACommandRuns) {
  struct Case {
    const char* name;
    ojson args;
    std::string failure;
  } cases[] = {
      {"no_such_command", ojson::object(), "Unknown command: no_such_command"},
      {"call_sidecar", ojson::array(), "invalid arguments for command call_sidecar: expected an object"},
      {"call_sidecar", ojson::object(), "invalid arguments for command call_sidecar: missing key 'method'"},
      {"call_sidecar", {{"method", 3}}, "invalid arguments for command call_sidecar: 'method' must be a text"},
      {"native_connect", {{"tool_name", "cursor"}}, "invalid arguments for command native_connect: missing key 'toolName'"},
      {"read_pack_b64", {{"path", nullptr}}, "invalid arguments for command read_pack_b64: 'path' must be a text"},
      {"native_file_dialog", {{"mode", "open"}}, "Native file dialogs are not available outside the app window"},
  };
  // The cases fix how precise the messages are: each names the command and, past the object check,
  // the key at fault. Keys must be spelled exactly, so "tool_name" does not stand in for
  // "toolName", and null does not count as a text.
  for (const auto& c : cases) EXPECT_EQ(failure(c.name, c.args), c.failure) << c.name;
}

TEST_F(CommandTableTest, CommandsReachTheirServices) {
  // rfind from position 0 is a prefix test, leaving the system-dependent rest of the message open.
  // Getting this far shows that the arguments passed and the sidecar was asked to start.
  EXPECT_EQ(failure("call_sidecar", {{"method", "space.list"}}).rfind("Failed to spawn sidecar: ", 0), 0u);
  // Null arguments are accepted for a command that needs none.
  ojson all = router_.dispatch("native_connect_all", nullptr);
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[3]["message"], "VS Code is not installed");
  EXPECT_EQ(router_.dispatch("native_check_connection", {{"toolName", "gemini"}})["method"],
            "not_installed");
  // An unsupported tool is reported in the result, not thrown; an exception from dispatch would
  // fail the test here.
  EXPECT_EQ(router_.dispatch("native_disconnect", {{"toolName", "x"}})["message"],
            "Unsupported tool: x");
  souls_.append({"/a.zepholpack"});
  EXPECT_EQ(router_.dispatch("take_pending_souls", nullptr), ojson({"/a.zepholpack"}));
  // The command empties the list as it reads, so the second call gets an empty array rather than
  // null.
  EXPECT_EQ(router_.dispatch("take_pending_souls", ojson::object()), ojson::array());
}

TEST(InstanceChannel, ASecondStartHandsItsFilesToTheRunningOne) {
  testing::TempDir dir;
  auto socket = instance_socket_path(dir.path());
  ASSERT_TRUE(socket.has_value());
  // With nobody listening the hand-over reports false, which tells a start that it is the first
  // one.
  EXPECT_FALSE(forward_to_running_instance(*socket, {"/a.zepholpack"}));

  // Declared outside the block so that it outlives the listener, whose callback sets it. A promise
  // can be set only once, so the paths must arrive in a single call.
  std::promise<std::vector<std::string>> received;
  {
    InstanceListener listener(*socket, [&](const std::vector<std::string>& paths) {
      received.set_value(paths);
    });
    struct stat st;
    ASSERT_EQ(::stat(socket->c_str(), &st), 0);
    // Only the owner may read or write the socket, so other accounts cannot hand files to this
    // instance.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(forward_to_running_instance(*socket, {"/a.zepholpack", "/b c.zepholinvite"}));
    // Waits until the callback has run. The second path holds a space and must arrive whole and in
    // order.
    EXPECT_EQ(received.get_future().get(),
              (std::vector<std::string>{"/a.zepholpack", "/b c.zepholinvite"}));
  }
  // The listener's destructor ran at the closing brace and must have removed the socket file, so
  // the next start finds no leftover.
  EXPECT_FALSE(fs::exists(*socket));
  EXPECT_FALSE(forward_to_running_instance(*socket, {}));
}

}  // namespace
}  // namespace zephol::shell

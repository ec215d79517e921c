// The engine's AI-tool connector against a temporary home folder, with fake `claude` and
// `gemini` programs on the search path.
#include "connect/connect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/testutil.h"
#include "util/error.h"
#include "util/fs.h"

namespace zephol::connect {
namespace {

namespace fs = std::filesystem;

// Gives each test its own home and program folder by pointing HOME and PATH into a temporary
// directory, so inject and status work on real files without reaching the user's own
// configuration. The environment belongs to the whole process, hence the saving and restoring
// around each test.
class ConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into strings before setenv runs, since the pointer from getenv may not survive a
    // change. An unset variable is saved as an empty text.
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    home_ = dir_.path() / "home";
    bin_ = dir_.path() / "bin";
    fs::create_directories(home_);
    fs::create_directories(bin_);
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("PATH", bin_.c_str(), 1);  // only the fakes of each test
    // An engine executable that exists.
    engine_ = dir_.path() / "zephol-sidecar";
    // The content hardly matters: status only asks whether the path exists, and the tests never
    // start this program.
    write_file_atomic(engine_, "#!/bin/sh\n", 0755);
    // A fixed command keeps inject from calling server_command, whose answer would depend on the
    // machine and the test binary.
    options_.command = ServerCommand{engine_.string(), {"serve"}};
    options_.cli_timeout = std::chrono::seconds(30);
  }
  void TearDown() override {
    ::setenv("HOME", saved_home_.c_str(), 1);
    ::setenv("PATH", saved_path_.c_str(), 1);
  }

  // A fake program that appends its arguments (one line) to <name>.log, prints
  // `err` on standard error and exits with `code`.
  void fake(const std::string& name, int code, const std::string& err = "",
            const std::string& extra = "") {
    // Calls are appended, so one log holds a test's whole sequence of runs in order, even after
    // the fake has been rewritten with another exit code.
    fs::path log = dir_.path() / (name + ".log");
    // The call is logged before `extra` runs, so even a fake that hangs leaves its line. The
    // script uses an absolute /bin/sh and the shell's own echo, because PATH holds nothing but the
    // fakes.
    write_file_atomic(bin_ / name,
                      "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\n" + extra +
                          (err.empty() ? "" : "echo '" + err + "' >&2\n") + "exit " +
                          std::to_string(code) + "\n",
                      0755);
  }
  // An empty result means the program was never run, since every run appends at least a newline.
  std::string calls(const std::string& name) {
    return read_file(dir_.path() / (name + ".log")).value_or("");
  }
  // The text that ServerCommand::joined gives for the fixture's command, as expected in messages
  // and logs.
  std::string cmd() const { return engine_.string() + " serve"; }

  // Dereferences the optional directly, so the file has to exist when this is called.
  static ojson read_json(const fs::path& path) { return ojson::parse(*read_file(path)); }
  static unsigned mode_of(const fs::path& path) {
    struct stat st;
    ::stat(path.c_str(), &st);
    // Strips the file type and keeps the permission bits: 0100600 for a regular file becomes 0600.
    return st.st_mode & 07777;
  }

  testing::TempDir dir_;
  fs::path home_, bin_, engine_;
  ConnectOptions options_;
  std::string saved_home_, saved_path_;
};

// Starts from a file with an unrelated setting, a second server and an outdated entry, and checks
// that only the outdated entry changes.
TEST_F(ConnectTest, InjectKeepsOtherServersModeAndABackup) {
  fs::path path = home_ / ".cursor/mcp.json";
  const std::string before =
      "{\"theme\": \"dark\", \"mcpServers\": {\"other\": {\"command\": \"/x\", \"args\": []},"
      " \"zephol\": {\"command\": \"/old\"}}}";
  // Owner-only permissions, so a rewrite that fell back to default bits would show up in the file
  // or in its backup.
  write_file_atomic(path, before, 0600);

  std::string message = inject("cursor", options_);
  EXPECT_EQ(message, "[OK] cursor configured!\n  Config file: " + path.string() +
                         "\n  Command: " + cmd() + "\n\n  Restart cursor to connect ZEPHOL.");
  ojson doc = read_json(path);
  EXPECT_EQ(doc["theme"], "dark");
  EXPECT_EQ(doc["mcpServers"]["other"], (ojson{{"command", "/x"}, {"args", ojson::array()}}));
  EXPECT_EQ(doc["mcpServers"]["zephol"],
            (ojson{{"command", engine_.string()}, {"args", {"serve"}}}));
  // Two servers, not three: the old entry was replaced rather than joined by a second one.
  EXPECT_EQ(doc["mcpServers"].size(), 2u);
  EXPECT_EQ(mode_of(path), 0600u);
  // The backup is compared as text, not as JSON, because it must hold the original bytes including
  // their layout.
  EXPECT_EQ(read_file(path.string() + ".zephol-backup"), before);
  EXPECT_EQ(mode_of(path.string() + ".zephol-backup"), 0600u);
  // A line break and two blanks before the key prove that the compact input was written back
  // indented.
  EXPECT_NE(read_file(path)->find("\n  \"theme\": \"dark\""), std::string::npos);

  // Twice: still one entry, and the backup is the previous version.
  inject("cursor", options_);
  EXPECT_EQ(read_json(path), doc);
  // The second run backs up what the first one wrote, so the backup now equals doc and no longer
  // the original text.
  EXPECT_EQ(read_json(path.string() + ".zephol-backup"), doc);
}

// Covers the two starting points without a regular file at the path: nothing there at all, and a
// symbolic link to a file elsewhere.
TEST_F(ConnectTest, InjectCreatesTheFileAndFollowsSymlinks) {
  inject("claude-desktop", options_);
  fs::path desktop = home_ / ".config/Claude/claude_desktop_config.json";
  EXPECT_EQ(read_json(desktop),
            (ojson{{"mcpServers",
                    {{"zephol", {{"command", engine_.string()}, {"args", {"serve"}}}}}}}));
  // Nothing existed before, so there was nothing to back up.
  EXPECT_FALSE(fs::exists(desktop.string() + ".zephol-backup"));

  // A dotfile managed as a link stays a link; the target gets the entry.
  fs::path target = dir_.path() / "dotfiles/mcp_config.json";
  write_file_atomic(target, "{}");
  fs::path link = home_ / ".codeium/windsurf/mcp_config.json";
  // create_symlink does not make parent folders, so they are created first.
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
  inject("windsurf", options_);
  // An atomic replacement aimed at the link itself would turn it into a regular file; this and the
  // next check show that the target was rewritten instead.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(read_json(target)["mcpServers"].contains("zephol"));
}

// Checks the deeper mcp.servers location, the extra "type" key, the four-blank indentation and
// that status finds the entry where inject put it.
TEST_F(ConnectTest, VsCodeSettingsGetTheEntryUnderMcpServers) {
  fs::path path = home_ / ".config/Code/User/settings.json";
  write_file_atomic(path, "{\"editor.fontSize\": 14, \"mcp\": {\"servers\": {\"x\": {}}}}");
  std::string message = inject("vscode", options_);
  EXPECT_EQ(message, "[OK] VS Code configured!\n  Config file: " + path.string() +
                         "\n  Command: " + cmd() +
                         "\n\n  Restart VS Code to use ZEPHOL via GitHub Copilot.\n"
                         "  (Switch to Agent mode in Copilot Chat to use)");
  ojson doc = read_json(path);
  EXPECT_EQ(doc["editor.fontSize"], 14);
  EXPECT_TRUE(doc["mcp"]["servers"].contains("x"));
  EXPECT_EQ(doc["mcp"]["servers"]["zephol"],
            (ojson{{"type", "stdio"}, {"command", engine_.string()}, {"args", {"serve"}}}));
  EXPECT_NE(read_file(path)->find("\n    \"editor.fontSize\": 14"), std::string::npos);
  EXPECT_EQ(status("vscode")["connected"], true);
}

// Each case goes through a different refusal: comments, a wrong type at one of the levels, a root
// that is an array, a missing closing brace, and extreme nesting.
TEST_F(ConnectTest, FilesThatAreNotPlainJsonObjectsAreLeftUntouched) {
  struct Case {
    std::string tool;
    fs::path path;
    std::string content;
    std::string problem;
  };
  const fs::path vscode = home_ / ".config/Code/User/settings.json";
  const fs::path cursor = home_ / ".cursor/mcp.json";
  // Each row gives the tool, its file, the content and a fragment of the expected message, which
  // ties a refusal to its own reason and not just to any "[!]" text.
  for (const Case& c : std::vector<Case>{
           {"vscode", vscode, "// my settings\n{\n  \"editor.fontSize\": 14, // big\n}\n",
            "is not plain JSON"},
           {"vscode", vscode, "{\"mcp\": 3}", "\"mcp\" value that is not an object"},
           {"vscode", vscode, "{\"mcp\": {\"servers\": []}}", "\"mcp.servers\" value"},
           {"cursor", cursor, "[1, 2]", "does not hold a JSON object"},
           {"cursor", cursor, "{\"mcpServers\": \"none\"}", "\"mcpServers\" value"},
           {"cursor", cursor, "{\"mcpServers\": {\"a\": 1}", "is not plain JSON"},
           // Nested past what the engine reads from outside: refused, not crashed on.
           {"cursor", cursor,
            "{\"mcpServers\": {\"a\": " + std::string(50000, '[') + std::string(50000, ']') + "}}",
            "is not plain JSON"},
       }) {
    // Mode 0640 differs from the 0600 used elsewhere, so the later check shows that the file's own
    // bits survive.
    write_file_atomic(c.path, c.content, 0640);
    std::string message = inject(c.tool, options_);
    EXPECT_EQ(message.rfind("[!] ", 0), 0u) << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    // This and the next check make sure the message carries a usable entry, with both its name and
    // the engine's path.
    EXPECT_NE(message.find("\"zephol\": {"), std::string::npos) << message;
    EXPECT_NE(message.find(engine_.string()), std::string::npos) << message;
    // Unchanged text, unchanged mode and no backup together show that the refusal happened before
    // any writing began.
    EXPECT_EQ(read_file(c.path), c.content);
    EXPECT_EQ(mode_of(c.path), 0640u);
    EXPECT_FALSE(fs::exists(c.path.string() + ".zephol-backup"));
  }

  // The user adds the entry by hand, comments and all: status sees it.
  write_file_atomic(vscode, "// mine\n{\"mcp\": {\"servers\": {\"zephol\": {\"command\": \"" +
                                engine_.string() + "\"}}}}\n");
  // The same kind of commented file that inject refuses is accepted by status, which reads
  // leniently.
  EXPECT_EQ(status("vscode")["connected"], true);
}

// Walks through the states in order: no file, connected after inject, stale once the engine is
// deleted, then hand-written entries.
TEST_F(ConnectTest, StatusReportsConnectedStaleAndAbsent) {
  fs::path path = home_ / ".cursor/mcp.json";
  // Compares the whole record, so an extra or missing key fails too, and prints the file's content
  // to show which entry was being judged.
  auto expect = [&](bool connected, bool stale) {
    EXPECT_EQ(status("cursor"), (ojson{{"tool_name", "cursor"},
                                       {"connected", connected},
                                       {"stale", stale},
                                       {"config_path", path.string()}}))
        << read_file(path).value_or("(no file)");
  };
  expect(false, false);  // no file yet
  inject("cursor", options_);
  expect(true, false);
  fs::remove(engine_);
  expect(false, true);  // the command is gone

  struct Case {
    std::string entry;
    bool connected, stale;
  };
  fs::create_directories(home_ / "bin");
  // An empty, non-executable file is enough, as status checks for existence only. It also shows
  // that "~" is resolved against the test's home.
  write_file_atomic(home_ / "bin/zephol", "");
  // The line between stale and absent: an empty command or a plain text is an entry that cannot
  // work, whereas {} and null count as no entry.
  for (const Case& c : std::vector<Case>{{"{\"command\": \"~/bin/zephol\"}", true, false},
                                         {"{\"command\": \"\"}", false, true},
                                         {"\"text\"", false, true},
                                         {"{}", false, false},
                                         {"null", false, false}}) {
    write_file_atomic(path, "{\"mcpServers\": {\"zephol\": " + c.entry + "}}");
    expect(c.connected, c.stale);
  }
  write_file_atomic(path, "not json");
  // Unparsable content reads as absent, not stale, because no entry could be found in it.
  expect(false, false);
}

// "chatgpt" has a known configuration path yet is not supported, "Cursor" differs only in case,
// and the empty name must not match anything. Both entry points have to give the same error.
TEST_F(ConnectTest, UnsupportedToolsFail) {
  for (const char* tool : {"chatgpt", "Cursor", ""}) {
    for (auto call : std::vector<std::function<void()>>{[&] { inject(tool, options_); },
                                                        [&] { status(tool); }}) {
      try {
        call();
        // Reached only when the call returned without throwing.
        ADD_FAILURE() << tool;
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Unsupported tool: ") + tool);
      }
    }
  }
}

// The program folder is empty here, so neither tool can be found and the message must be enough
// for the user to go on alone.
TEST_F(ConnectTest, MissingCliProgramsGiveTheManualCommand) {
  EXPECT_EQ(inject("claude-code", options_),
            "[!] claude CLI not found.\nRun the following command manually:\n\n"
            "  claude mcp add zephol -- " + cmd());
  std::string gemini = inject("gemini", options_);
  EXPECT_EQ(gemini.rfind("[!] gemini CLI not found.\n", 0), 0u);
  const std::string tail = "\n\nRun the following command manually:\n\n  gemini mcp add zephol " +
                           cmd() + " --scope user";
  // Compares only the end of the text, leaving the installation hint in the middle free to change
  // its wording.
  EXPECT_EQ(gemini.substr(gemini.size() - tail.size()), tail);
  // Counts the line breaks of the message: one after the first line, two after the hint and two
  // before the command, 1 + 2 + 2 = 5.
  EXPECT_EQ(std::count(gemini.begin(), gemini.end(), '\n'), 5);
}

// Runs the fakes through success, failure and a hang, checking both the message and the arguments
// each program received.
TEST_F(ConnectTest, CliProgramsAreRunAndTheirFailuresReported) {
  fake("claude", 0);
  fake("gemini", 0);
  EXPECT_EQ(inject("claude-code", options_),
            "[OK] Claude Code configured!\n  Command: claude mcp add zephol -- " + cmd() +
                "\n\n  ZEPHOL is now available in Claude Code.");
  // Exactly one call, with "--" ahead of the server's command.
  EXPECT_EQ(calls("claude"), "mcp add zephol -- " + cmd() + "\n");
  EXPECT_EQ(inject("gemini", options_),
            "[OK] Gemini CLI configured!\n  Command: gemini mcp add zephol " + cmd() +
                " --scope user\n\n  ZEPHOL is now available in Gemini CLI.");
  // Two logged lines in this order: removal must come before the add, or it would delete the new
  // entry.
  EXPECT_EQ(calls("gemini"),
            "mcp remove zephol\nmcp add zephol " + cmd() + " --scope user\n");

  fake("claude", 1, "claude: config locked");
  fake("gemini", 2, "gemini: bad scope");
  EXPECT_EQ(inject("claude-code", options_),
            "[!] Claude Code configuration failed: claude: config locked\n"
            "Run the following command manually:\n\n  claude mcp add zephol -- " + cmd());
  // The fake fails for every call, including the removal; the message reports the failure of the
  // add that was still attempted.
  EXPECT_EQ(inject("gemini", options_),
            "[!] Gemini CLI configuration failed: gemini: bad scope\n"
            "Run the following command manually:\n\n  gemini mcp add zephol " + cmd() +
                " --scope user");

  // A program that never ends is cut off.
  fake("claude", 0, "", "exec /bin/sleep 600\n");
  // One second keeps the test short against a sleep of 600 s. The script uses exec, so the sleep
  // takes over the shell's process and no child is left behind when that process is ended.
  options_.cli_timeout = std::chrono::seconds(1);
  std::string hung = inject("claude-code", options_);
  EXPECT_EQ(hung.rfind("[!] Claude Code configuration failed: it did not finish within 1s", 0), 0u)
      << hung;
}

// Both programs are present, so an empty log shows that status chose not to run them rather than
// failing to find them.
TEST_F(ConnectTest, CliToolStatusRunsNothing) {
  fake("gemini", 0);
  fake("claude", 0);
  for (const char* tool : {"gemini", "claude-code"}) {
    EXPECT_EQ(status(tool), (ojson{{"tool_name", tool},
                                   {"connected", nullptr},
                                   {"stale", false},
                                   {"config_path", nullptr},
                                   {"method", "cli"}}));
  }
  EXPECT_EQ(calls("gemini"), "");
  EXPECT_EQ(calls("claude"), "");
}

TEST_F(ConnectTest, DetectAllListsEveryToolInOrder) {
  // Only cursor and gemini are on the search path, so the expected flags are true at positions 1
  // and 5 and false at the others checked.
  fake("cursor", 0);
  fake("gemini", 0);
  ojson tools = detect_all()["tools"];
  // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(tools.size(), kSupportedTools.size());
  for (size_t i = 0; i < tools.size(); ++i) EXPECT_EQ(tools[i]["tool_name"], kSupportedTools[i]);
  EXPECT_EQ(tools[0]["installed"], false);  // claude-desktop has no Linux build
  EXPECT_EQ(tools[1]["installed"], true);
  EXPECT_EQ(tools[2]["installed"], false);
  EXPECT_EQ(tools[3]["installed"], false);
  EXPECT_EQ(tools[5]["installed"], true);
  EXPECT_EQ(tools[5]["method"], "cli");
  // The path is reported although no such file exists in this test's home, telling the user where
  // it would be.
  EXPECT_EQ(tools[1]["config_path"], (home_ / ".cursor/mcp.json").string());
  // Detection finds the program by name and does not start it.
  EXPECT_EQ(calls("gemini"), "");
}

// Runs without the fixture, in the real environment. If no zephol is on the search path, the
// program found through /proc is the test binary itself, which exists as well.
TEST(ServerCommandLine, ServesWithAnExistingProgram) {
  ServerCommand cmd = server_command();
  EXPECT_EQ(cmd.args, (std::vector<std::string>{"serve"}));
  EXPECT_TRUE(fs::exists(cmd.program)) << cmd.program;
}

}  // namespace
}  // namespace zephol::connect

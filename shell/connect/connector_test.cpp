// The AI tool connector against a temporary home, fake tool folders and fake `claude` /
// `gemini` programs.
#include "connect/connector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/testutil.h"
#include "util/fs.h"

namespace zephol::shell {
namespace {

namespace fs = std::filesystem;

// Uses shell built-ins only (PATH holds nothing else). Logs its arguments; "mcp add" fails when the file add.fail exists; "mcp list" prints
// list.out; "mcp remove" fails when remove.fail exists.
constexpr const char* kFakeCli = R"SH(#!/bin/sh
dir=${0%/*}
name=${0##*/}
echo "$name $*" >> "$dir/calls.log"
case "$2" in
  add) if [ -e "$dir/add.fail" ]; then echo "add went wrong" >&2; exit 1; fi ;;
  list) if [ -e "$dir/list.out" ]; then while IFS= read -r l; do echo "$l"; done < "$dir/list.out"; fi ;;
  remove) if [ -e "$dir/remove.fail" ]; then exit 1; fi ;;
esac
exit 0
)SH";

// Each test starts from a fresh folder tree in which no tool is present, and makes a tool
// "installed" by creating its configuration folder or its fake program. Since env_ names only
// folders below root_, the connector reads and writes there and not in the real home.
class ConnectorTest : public ::testing::Test {
 protected:
  ConnectorTest() {
    env_.home = root_.path() / "home";
    env_.config_home = root_.path() / "home" / ".config";
    env_.system_root = root_.path() / "system";
    // The search path is this one folder, so `which` finds a program only after install_cli() has
    // put it there.
    env_.search_path = (root_.path() / "bin").string();
    env_.self_dir = root_.path() / "app";
    for (const char* d : {"home/.config", "system", "bin", "app"})
      fs::create_directories(root_.path() / d);
  }

  // The connector gets its own copy of env_ and holds no other state, so a new one per call sees
  // the files as the test has just left them.
  Connector connector() const { return Connector(env_); }
  fs::path home() const { return *env_.home; }
  // The same script serves under every name: it takes its name from $0 and logs it, which lets one
  // calls.log tell `claude` and `gemini` apart. The execute bits in 0755 are needed to run it.
  void install_cli(const char* name) {
    write_file_atomic(root_.path() / "bin" / name, kFakeCli, 0755);
  }
  // An empty executable is enough, because the tests compare or log the engine's path and do not
  // run it.
  void install_engine_beside_shell() {
    write_file_atomic(root_.path() / "app" / "zephol-sidecar", "", 0755);
  }
  std::string engine_path() const { return (root_.path() / "app" / "zephol-sidecar").string(); }
  // A missing log reads as "", the same as no program having been called.
  std::string calls() { return read_file(root_.path() / "bin" / "calls.log").value_or(""); }

  testing::TempDir root_;
  ConnectorEnv env_;
};

TEST_F(ConnectorTest, ConnectAllWithNothingInstalledReportsSevenFailures) {
  ojson all = connector().connect_all();
  ASSERT_EQ(all.size(), 7u);
  // The order is part of the check, since results are compared by position. The two command-line
  // tools answer with a command to run by hand, and their syntax differs: `claude` has `--` before
  // the program, `gemini` has none and ends with the scope.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"claude-desktop", "claude-desktop is not installed"},
      {"cursor", "cursor is not installed"},
      {"claude-code", "claude CLI not found. Run manually:\n  claude mcp add zephol -- zephol serve"},
      {"vscode", "VS Code is not installed"},
      {"windsurf", "windsurf is not installed"},
      {"chatgpt", "chatgpt is not installed"},
      {"gemini",
       "gemini CLI not found. Run manually:\n  gemini mcp add zephol zephol serve --scope user"},
  };
  for (size_t i = 0; i < 7; ++i) {
    // Comparing dumps instead of values also fixes the order of the keys in the record.
    EXPECT_EQ(all[i].dump(), ojson({{"tool_name", expected[i].first},
                                    {"success", false},
                                    {"message", expected[i].second},
                                    {"config_path", nullptr}})
                                 .dump());
  }
}

// The candidates are added from the least to the most preferred: bare name, ~/.local/bin, search
// path, shell's folder. Earlier ones stay in place, so each new answer shows that the later
// candidate wins over them and not merely that it is found.
TEST_F(ConnectorTest, ServerCommandPrefersTheEngineBesideTheShell) {
  EXPECT_EQ(connector().get_zephol_command().program, "zephol");
  write_file_atomic(home() / ".local/bin/zephol", "", 0755);
  EXPECT_EQ(connector().get_zephol_command().program, (home() / ".local/bin/zephol").string());
  install_cli("zephol");
  EXPECT_EQ(connector().get_zephol_command().program, (root_.path() / "bin/zephol").string());
  install_engine_beside_shell();
  auto cmd = connector().get_zephol_command();
  EXPECT_EQ(cmd.program, engine_path());
  EXPECT_EQ(cmd.args, std::vector<std::string>{"serve"});
}

TEST_F(ConnectorTest, ConnectingCursorCreatesTheFileAndKeepsOtherServers) {
  // The folder that marks Cursor as installed is not the one that gets written: the entry goes to
  // ~/.cursor/mcp.json, whose folder does not exist yet and has to be created.
  fs::create_directories(env_.config_home / "Cursor");  // installed
  install_engine_beside_shell();
  const fs::path file = home() / ".cursor" / "mcp.json";

  ojson r = connector().inject_connection("cursor");
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["message"], "Connected! Config: " + file.string());
  EXPECT_EQ(r["config_path"], file.string());
  // The whole text is compared, which fixes the two-space indent, the sorted keys and the absence
  // of a final newline.
  EXPECT_EQ(read_file(file).value(),
            "{\n  \"mcpServers\": {\n    \"zephol\": {\n      \"args\": [\n        \"serve\"\n"
            "      ],\n      \"command\": \"" + engine_path() + "\"\n    }\n  }\n}");

  // This file has a foreign server, an outdated zephol entry and keys out of order. Connecting
  // must replace the old entry and keep the rest, hence the size of 2 below, not 3 or 1.
  write_file_atomic(file, R"({"z":1,"mcpServers":{"other":{"command":"x"},"zephol":{"command":"old"}},"a":[]})");
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(connector().inject_connection("cursor")["success"], true);
  json doc = json::parse(read_file(file).value());
  EXPECT_EQ(doc["mcpServers"]["other"], json({{"command", "x"}}));
  EXPECT_EQ(doc["mcpServers"]["zephol"]["command"], engine_path());
  EXPECT_EQ(doc["mcpServers"].size(), 2u);
  // rfind with position 0 tests for a prefix: "a" was last in the input and must now come first.
  EXPECT_EQ(read_file(file).value().rfind("{\n  \"a\": [],", 0), 0u);  // keys sorted
  struct stat st;
  ::stat(file.c_str(), &st);
  // The mask drops the file type bits. The 0600 set above must survive, although an atomic write
  // puts a new file in the old one's place.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The previous content is kept beside it.
  EXPECT_NE(read_file(fs::path(file.string() + ".zephol-backup")).value().find("\"old\""),
            std::string::npos);
  // A tool with a configuration file reports its path and a null method; the command-line tools
  // further down report the reverse.
  EXPECT_EQ(connector().check_connection("cursor").dump(),
            ojson({{"tool_name", "cursor"}, {"connected", true}, {"config_path", file.string()},
                   {"method", nullptr}})
                .dump());
}

TEST_F(ConnectorTest, AFileItCannotUseIsNeverOverwritten) {
  fs::create_directories(env_.config_home / "Claude");
  const fs::path file = env_.config_home / "Claude" / "claude_desktop_config.json";
  const std::vector<std::string> contents = {
      "{\n  // my servers\n  \"mcpServers\": {\"zephol\": {}}\n}",  // JSON with comments
      "[1, 2]",                                                  // root not an object
      R"({"mcpServers": "none"})",                              // container not an object
  };
  // The three contents share one file name, so a backup made in any round would still be there for
  // the check at the end of the next one.
  for (const auto& content : contents) {
    SCOPED_TRACE(content);
    write_file_atomic(file, content);
    ojson r = connector().inject_connection("claude-desktop");
    EXPECT_EQ(r["success"], false);
    EXPECT_NE(r["message"].get<std::string>().find("unchanged"), std::string::npos);
    EXPECT_EQ(read_file(file).value(), content);
    // A backup belongs to a rewrite; where nothing is rewritten, none may appear.
    EXPECT_FALSE(fs::exists(file.string() + ".zephol-backup"));
  }
  // The loop ended with another content, so the commented one is put back. Its text does contain a
  // zephol entry, but as it is not plain JSON the check answers false, and disconnecting treats
  // the file as not found.
  write_file_atomic(file, contents[0]);
  EXPECT_EQ(connector().check_connection("claude-desktop")["connected"], false);
  EXPECT_EQ(connector().disconnect_connection("claude-desktop")["message"],
            "Config not found for claude-desktop");
  EXPECT_EQ(read_file(file).value(), contents[0]);
}

TEST_F(ConnectorTest, WritesThroughASymlinkedConfig) {
  fs::create_directories(env_.config_home / "Windsurf");
  fs::create_directories(home() / "dotfiles");
  fs::create_directories(home() / ".codeium/windsurf");
  write_file_atomic(home() / "dotfiles/mcp.json", R"({"mcpServers":{}})");
  const fs::path link = home() / ".codeium/windsurf/mcp_config.json";
  fs::create_symlink(home() / "dotfiles/mcp.json", link);
  EXPECT_EQ(connector().inject_connection("windsurf")["success"], true);
  // Renaming a new file over the link would turn it into a regular file and leave the dotfiles
  // copy stale. This check and the next one together show that the link stayed and its target
  // changed.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(read_file(home() / "dotfiles/mcp.json").value().find("zephol"), std::string::npos);
}

TEST_F(ConnectorTest, DisconnectAndUnknownTools) {
  fs::create_directories(env_.config_home / "com.openai.chat");
  const fs::path file = env_.config_home / "com.openai.chat" / "mcp.json";
  const std::string content = R"({"mcpServers":{"other":{}}})";
  write_file_atomic(file, content);
  ojson r = connector().disconnect_connection("chatgpt");
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["message"], "Disconnected zephol from chatgpt");
  // The content is compact, on one line, so even a rewrite with equal values would show up as a
  // change of layout.
  EXPECT_EQ(read_file(file).value(), content);  // nothing to remove: not written

  EXPECT_EQ(connector().inject_connection("chatgpt")["success"], true);
  EXPECT_EQ(connector().disconnect_connection("chatgpt")["success"], true);
  EXPECT_FALSE(json::parse(read_file(file).value())["mcpServers"].contains("zephol"));

  // The wording differs by call: disconnecting says "Unsupported", connecting says "Unknown".
  EXPECT_EQ(connector().disconnect_connection("emacs")["message"], "Unsupported tool: emacs");
  EXPECT_EQ(connector().inject_connection("emacs")["message"], "Unknown tool: emacs");
  EXPECT_EQ(connector().check_connection("emacs").dump(),
            R"({"tool_name":"emacs","connected":false,"config_path":null,"method":"not_installed"})");
  // Tool ids are matched with their case, so "Cursor" is not "cursor".
  EXPECT_EQ(connector().inject_connection("Cursor")["message"], "Unknown tool: Cursor");
}

TEST_F(ConnectorTest, VsCodeMovesTheEntryOutOfSettings) {
  const fs::path dir = env_.config_home / "Code" / "User";
  // The old entry sits in settings.json under mcp.servers, while connecting writes to mcp.json
  // under servers. The neighbour "keep" and the font size show that only the zephol entry is taken
  // out.
  write_file_atomic(dir / "settings.json",
                    R"({"editor.fontSize":14,"mcp":{"servers":{"zephol":{"command":"old"},"keep":{}}}})");
  ojson r = connector().inject_connection("vscode");
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["message"], "Connected! Config: " + (dir / "mcp.json").string());
  json mcp = json::parse(read_file(dir / "mcp.json").value());
  // The program is the bare name because this test installs no engine. Unlike the Cursor entry,
  // this one carries a "type".
  EXPECT_EQ(mcp["servers"]["zephol"], json({{"args", {"serve"}}, {"command", "zephol"}, {"type", "stdio"}}));
  json settings = json::parse(read_file(dir / "settings.json").value());
  EXPECT_EQ(settings, json::parse(R"({"editor.fontSize":14,"mcp":{"servers":{"keep":{}}}})"));
  EXPECT_EQ(connector().check_connection("vscode")["connected"], true);
  EXPECT_EQ(connector().disconnect_connection("vscode")["message"], "Disconnected zephol from VS Code");
  EXPECT_EQ(connector().check_connection("vscode")["connected"], false);
}

TEST_F(ConnectorTest, VsCodeDisconnectRemovesTheEngineWrittenEntry) {
  // The engine's connect writes into settings.json only; Disconnect must find it there.
  EXPECT_EQ(connector().disconnect_connection("vscode")["message"], "VS Code mcp.json not found");
  const fs::path dir = env_.config_home / "Code" / "User";
  write_file_atomic(dir / "settings.json",
                    R"({"editor.fontSize":14,"mcp":{"servers":{"zephol":{"command":"z"},"keep":{}}}})");
  // No mcp.json exists at this point, so removing the entry from settings.json alone has to count
  // as success.
  ojson r = connector().disconnect_connection("vscode");
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["message"], "Disconnected zephol from VS Code");
  EXPECT_EQ(json::parse(read_file(dir / "settings.json").value()),
            json::parse(R"({"editor.fontSize":14,"mcp":{"servers":{"keep":{}}}})"));

  // Settings with comments are not rewritten, and the answer says the entry stayed.
  const std::string commented =
      "// mine\n{\"mcp\":{\"servers\":{\"zephol\":{\"command\":\"z\"}}}}\n";
  write_file_atomic(dir / "settings.json", commented);
  r = connector().disconnect_connection("vscode");
  EXPECT_EQ(r["success"], false);
  EXPECT_NE(r["message"].get<std::string>().find("unchanged"), std::string::npos);
  EXPECT_EQ(read_file(dir / "settings.json").value(), commented);

  // Nor is an mcp.json with comments: the entry in it stays, and the answer says so.
  write_file_atomic(dir / "settings.json", "{}");
  // With settings.json reset to an empty object, the failure below can only come from mcp.json,
  // and the message must name that file.
  write_file_atomic(dir / "mcp.json", "// mine\n{\"servers\":{\"zephol\":{}}}\n");
  r = connector().disconnect_connection("vscode");
  EXPECT_EQ(r["success"], false);
  EXPECT_NE(r["message"].get<std::string>().find("mcp.json unchanged"), std::string::npos);
}

TEST_F(ConnectorTest, CommandLineToolsRunTheirPrograms) {
  install_cli("claude");
  install_cli("gemini");
  install_engine_beside_shell();
  const std::string bin = (root_.path() / "bin").string();

  EXPECT_EQ(connector().inject_connection("claude-code")["message"], "Connected via `claude mcp add`!");
  EXPECT_EQ(connector().inject_connection("gemini")["message"], "Connected via `gemini mcp add`!");
  // Connecting runs remove before add, so an entry left by an earlier connect is gone when the new
  // one is added. The log also fixes the different argument order of the two programs.
  EXPECT_EQ(calls(), "claude mcp remove zephol\n"
                     "claude mcp add --scope user zephol -- " + engine_path() + " serve\n"
                     "gemini mcp remove zephol\n"
                     "gemini mcp add zephol " + engine_path() + " serve --scope user\n");

  // The marker file makes add exit with 1; what the program wrote to stderr, newline included,
  // ends up in the message.
  write_file_atomic(root_.path() / "bin" / "add.fail", "");
  ojson failed = connector().inject_connection("claude-code");
  EXPECT_EQ(failed["success"], false);
  EXPECT_EQ(failed["message"], "CLI error: add went wrong\n");

  // Without list.out the fake `mcp list` prints nothing, which counts as not connected.
  EXPECT_EQ(connector().check_connection("claude-code")["connected"], false);
  write_file_atomic(root_.path() / "bin" / "list.out", "zephol: /x serve - connected\n");
  EXPECT_EQ(connector().check_connection("claude-code").dump(),
            R"({"tool_name":"claude-code","connected":true,"config_path":null,"method":"cli"})");
  // Gemini's state is reported as null, neither yes nor no, even though list.out is present and
  // its fake program would print the zephol line as well.
  EXPECT_EQ(connector().check_connection("gemini").dump(),
            R"({"tool_name":"gemini","connected":null,"config_path":null,"method":"cli"})");

  EXPECT_EQ(connector().disconnect_connection("claude-code")["message"],
            "Disconnected zephol from Claude Code");
  // From here remove exits with 1, which must turn into a failure message with the tool's display
  // name.
  write_file_atomic(root_.path() / "bin" / "remove.fail", "");
  EXPECT_EQ(connector().disconnect_connection("gemini")["message"],
            "Failed to remove zephol from Gemini CLI");
}

}  // namespace
}  // namespace zephol::shell

/*
 * Registers the engine as an MCP server with AI tools and reports on that registration. A tool
 * name is first checked against the supported list, then takes one of two routes: file-based tools
 * have their JSON document loaded strictly, checked level by level, given one entry and written
 * back, while the two command-line tools are configured by running their own program. Refusals
 * along the file route come back as text holding the entry to paste, and nothing is written before
 * the last check has passed. Status reads the same places more leniently and runs no program; no
 * state is kept between calls.
 */
#include "connect/connect.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "util/config_file.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol::connect {

namespace {

namespace fs = std::filesystem;

// The key under which the entry is stored in a server map and the name given to the command-line
// tools. Status looks up the same key, so changing it would make entries already written look
// absent. The messages that show a full command spell the name out separately and must be changed
// with it.
const char* const kServerName = "zephol";

// HOME wins over the password database, which lets a caller or a test redirect every path built
// here. An empty HOME counts as unset; without either source the result is nullopt and config_path
// has nothing to offer.
std::optional<fs::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return fs::path(pw->pw_dir);
  return std::nullopt;
}

// Tools configured through their own program: for these config_path has no file, so status must
// branch off before asking for one.
bool is_cli_tool(const std::string& tool) { return tool == "claude-code" || tool == "gemini"; }

// Depends on the /proc link that Linux provides; where it is missing, read_symlink sets the error
// code and the caller falls through to its next choice.
std::optional<fs::path> running_executable() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) return std::nullopt;
  return self;
}

// ---- Reading and writing configuration documents -------------------------------------

struct Loaded {
  // False only when the file could not be read. Together with an unset doc it separates "cannot be
  // read" from "is not plain JSON" in the user's message.
  bool readable = true;
  std::optional<ojson> doc;  // set when the file is missing, empty, or plain JSON
};

// Sorts a file into three outcomes: unreadable, readable without a document (not plain JSON), or a
// document to edit. A missing or empty file yields an empty object, so a first-time setup runs
// through the same code as an edit.
Loaded load_strict(const fs::path& path) {
  using State = config_file::ConfigText::State;
  config_file::ConfigText config = config_file::read_config(path);
  Loaded loaded;
  loaded.readable = config.state != State::kUnreadable;
  if (config.state == State::kMissing || config.state == State::kEmpty)
    loaded.doc = ojson::object();
  else if (config.state == State::kJson)
    loaded.doc = parse_json(config.text);
  return loaded;
}

// Lenient reading for status: comments are allowed, as VS Code allows them.
std::optional<ojson> load_lenient(const fs::path& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  ojson parsed = parse_json_or_discarded(*text, /*ignore_comments=*/true);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// Non-ASCII text is written as it is, and bytes that are not valid UTF-8 become replacement
// characters instead of making dump throw halfway through a message or a rewrite.
std::string dump_indented(const ojson& doc, int indent) {
  return doc.dump(indent, ' ', false, ojson::error_handler_t::replace) + "\n";
}

// Builds the value stored under the server name. Only the VS Code form carries "type": "stdio";
// the other tools get just command and args.
ojson entry_for(const ServerCommand& cmd, bool vscode) {
  ojson entry = ojson::object();
  if (vscode) entry["type"] = "stdio";
  entry["command"] = cmd.program;
  entry["args"] = cmd.args;
  return entry;
}

// The message for a file left unchanged, with the entry to add by hand.
std::string manual_message(const std::string& label, const fs::path& path,
                           const std::string& problem, const std::string& where,
                           const ojson& entry) {
  // The entry is wrapped under its name, so the printed text is {"zephol": {...}} and shows the
  // key as well as the value.
  ojson snippet = ojson::object();
  snippet[kServerName] = entry;
  return "[!] " + label + " was not configured: " + path.string() + " " + problem +
         ", so it was left unchanged.\n"
         "Add this entry to " + where + " by hand:\n\n" + dump_indented(snippet, 2);
}

// Edits the document in memory and writes it only at the end; each early return leaves the file as
// it was. A missing path throws, whereas a file of the wrong shape produces a message, because the
// user can still finish that case by hand.
std::string inject_file_tool(const std::string& tool, const ServerCommand& cmd) {
  auto path = config_path(tool);
  if (!path) throw Error("'" + tool + "' is not supported on " + os_name() + ".");
  ojson entry = entry_for(cmd, false);
  Loaded loaded = load_strict(*path);
  const std::string where = "the \"mcpServers\" object";
  if (!loaded.readable) return manual_message(tool, *path, "cannot be read", where, entry);
  if (!loaded.doc)
    return manual_message(tool, *path, "is not plain JSON", where, entry);
  ojson& doc = *loaded.doc;
  // Must come before the keyed access below: operator[] with a string key throws on an array or a
  // number.
  if (!doc.is_object())
    return manual_message(tool, *path, "does not hold a JSON object", where, entry);
  // The contains test guards the lookup, since operator[] on a mutable document would insert a
  // null for a missing key.
  if (doc.contains("mcpServers") && !doc["mcpServers"].is_object())
    return manual_message(tool, *path, "has an \"mcpServers\" value that is not an object",
                          where, entry);
  if (!doc.contains("mcpServers")) doc["mcpServers"] = ojson::object();
  // Replaces the whole earlier entry and touches no sibling: {"other": ..., "zephol": {"command":
  // "/old"}} keeps "other" and still has two servers afterwards.
  doc["mcpServers"][kServerName] = entry;
  config_file::rewrite_config(*path, dump_indented(doc, 2));
  return "[OK] " + tool + " configured!\n  Config file: " + path->string() +
         "\n  Command: " + cmd.joined() + "\n\n  Restart " + tool + " to connect ZEPHOL.";
}

// Same steps as for the other file-based tools, but the map sits one level deeper, at mcp.servers,
// so both levels are checked and created in turn.
std::string inject_vscode(const ServerCommand& cmd) {
  auto path = config_path("vscode");
  if (!path) throw Error("VS Code is not supported on " + os_name() + ".");
  ojson entry = entry_for(cmd, true);
  Loaded loaded = load_strict(*path);
  const std::string where = "\"servers\" inside \"mcp\"";
  if (!loaded.readable) return manual_message("VS Code", *path, "cannot be read", where, entry);
  if (!loaded.doc)
    return manual_message("VS Code", *path, "is not plain JSON (it may hold comments)", where,
                          entry);
  ojson& doc = *loaded.doc;
  if (!doc.is_object())
    return manual_message("VS Code", *path, "does not hold a JSON object", where, entry);
  if (doc.contains("mcp") && !doc["mcp"].is_object())
    return manual_message("VS Code", *path, "has an \"mcp\" value that is not an object", where,
                          entry);
  if (!doc.contains("mcp")) doc["mcp"] = ojson::object();
  // The reference stays valid because no further key is added to the top level of doc after this
  // point; inserting one could move the stored values.
  ojson& mcp = doc["mcp"];
  if (mcp.contains("servers") && !mcp["servers"].is_object())
    return manual_message("VS Code", *path, "has an \"mcp.servers\" value that is not an object",
                          where, entry);
  if (!mcp.contains("servers")) mcp["servers"] = ojson::object();
  mcp["servers"][kServerName] = entry;
  // Four blanks of indentation here, against two for the other tools' files.
  config_file::rewrite_config(*path, dump_indented(doc, 4));
  return "[OK] VS Code configured!\n  Config file: " + path->string() + "\n  Command: " +
         cmd.joined() +
         "\n\n  Restart VS Code to use ZEPHOL via GitHub Copilot.\n"
         "  (Switch to Agent mode in Copilot Chat to use)";
}

// ---- Command-line tools ------------------------------------------------------------------

// Runs a tool's CLI; the error text of a run that could not start or did not finish is
// phrased for the user.
struct CliRun {
  bool ok = false;
  std::string error;
};

// Turns a run into a yes or no plus one text. Program and arguments stay separate elements of
// argv, so a path containing blanks remains a single argument.
CliRun run_cli(const std::string& program, const std::vector<std::string>& args,
               std::chrono::milliseconds timeout) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions options;
  options.timeout = timeout;
  ProcessResult r = run_process(argv, options);
  CliRun run;
  if (!r.started) {
    run.error = trim(r.err);
  } else if (r.timed_out) {
    // Whole seconds by integer division: a limit of 1500 ms is reported as "1s".
    run.error = "it did not finish within " + std::to_string(timeout.count() / 1000) + "s";
  } else {
    // Standard output is used only when a failed run wrote nothing on standard error. A successful
    // run may still leave text in error, so callers test ok first.
    run.ok = r.exit_code == 0;
    run.error = trim(r.err);
    if (run.error.empty() && !run.ok) run.error = trim(r.out);
  }
  return run;
}

// Uses two runs, remove and then add, each with its own full time limit; with 30 s per run the
// call can take about a minute.
std::string inject_gemini(const ServerCommand& cmd, std::chrono::milliseconds timeout) {
  const std::string manual = "  gemini mcp add zephol " + cmd.joined() + " --scope user";
  auto gemini = find_program("gemini");
  if (!gemini) {
    return "[!] gemini CLI not found.\n"
           "Install Gemini CLI first (npm install -g @google/gemini-cli), or add the server "
           "yourself.\n\nRun the following command manually:\n\n" +
           manual;
  }
  // Removing first clears an entry from an earlier setup. On a first setup there may be nothing to
  // remove, so a failure here says nothing about the add that follows and must not stop it.
  run_cli(*gemini, {"mcp", "remove", kServerName}, timeout);  // outcome ignored
  std::vector<std::string> args = {"mcp", "add", kServerName, cmd.program};
  args.insert(args.end(), cmd.args.begin(), cmd.args.end());
  args.insert(args.end(), {"--scope", "user"});
  CliRun run = run_cli(*gemini, args, timeout);
  if (run.ok) {
    return "[OK] Gemini CLI configured!\n  Command: gemini mcp add zephol " + cmd.joined() +
           " --scope user\n\n  ZEPHOL is now available in Gemini CLI.";
  }
  return "[!] Gemini CLI configuration failed: " + run.error +
         "\nRun the following command manually:\n\n" + manual;
}

// One add run, with no removal before it, so whatever the program reports about an existing entry
// reaches the user as the error text.
std::string inject_claude(const ServerCommand& cmd, std::chrono::milliseconds timeout) {
  const std::string manual = "  claude mcp add zephol -- " + cmd.joined();
  auto claude = find_program("claude");
  if (!claude) return "[!] claude CLI not found.\nRun the following command manually:\n\n" + manual;
  // The "--" ends the options of the tool's own program, so what follows is taken as the server's
  // command line even if an argument starts with a dash.
  std::vector<std::string> args = {"mcp", "add", kServerName, "--", cmd.program};
  args.insert(args.end(), cmd.args.begin(), cmd.args.end());
  CliRun run = run_cli(*claude, args, timeout);
  if (run.ok) {
    return "[OK] Claude Code configured!\n  Command: claude mcp add zephol -- " + cmd.joined() +
           "\n\n  ZEPHOL is now available in Claude Code.";
  }
  return "[!] Claude Code configuration failed: " + run.error +
         "\nRun the following command manually:\n\n" + manual;
}

// Expands "~" and "~/..." only; a form like "~name/x" is returned unchanged, as is any path when
// no home directory is known.
fs::path expand_home(const std::string& path) {
  if (path == "~" || path.rfind("~/", 0) == 0) {
    // Drops the "~/" prefix: "~/bin/zephol" becomes home plus "bin/zephol". The min covers a lone
    // "~", whose length is 1, where substr(2) would throw.
    if (auto home = home_dir()) return *home / path.substr(std::min<size_t>(2, path.size()));
  }
  return fs::path(path);
}

// The common record of file-based tools. A missing path is written as JSON null, so the key is
// present in either case.
ojson status_record(const std::string& tool, bool connected, bool stale,
                    const std::optional<fs::path>& path) {
  ojson record = ojson::object();
  record["tool_name"] = tool;
  record["connected"] = connected;
  record["stale"] = stale;
  record["config_path"] = path ? ojson(path->string()) : ojson(nullptr);
  return record;
}

// A path that cannot be examined counts as absent: the error-code overload returns false rather
// than throwing.
bool any_exists(const std::vector<fs::path>& candidates) {
  std::error_code ec;
  return std::any_of(candidates.begin(), candidates.end(),
                     [&](const fs::path& p) { return fs::exists(p, ec); });
}

}  // namespace

// Exact, case-sensitive match, so "Cursor" is refused. inject and status both rely on this check
// before they touch a path.
bool is_supported(const std::string& tool) {
  return std::find(kSupportedTools.begin(), kSupportedTools.end(), tool) != kSupportedTools.end();
}

// Meant for display: parts are joined by single blanks without quoting, while the entry and the
// command-line runs use program and args directly.
std::string ServerCommand::joined() const {
  std::vector<std::string> parts = {program};
  parts.insert(parts.end(), args.begin(), args.end());
  return join(parts, " ");
}

// Tries the choices in order of preference and always passes "serve". The packaged binary names
// itself, so a different zephol on the search path cannot take its place.
ServerCommand server_command() {
  auto self = running_executable();
  if (self && self->filename() == "zephol-sidecar") return {self->string(), {"serve"}};
  if (auto on_path = find_program("zephol")) {
    std::error_code ec;
    fs::path absolute = fs::absolute(*on_path, ec);
    // An absolute path matters because the AI tool may start the program from another directory;
    // if it cannot be formed, the path as found is used.
    return {ec ? *on_path : absolute.string(), {"serve"}};
  }
  // Development: whatever binary is running here serves MCP with "serve".
  if (self) return {self->string(), {"serve"}};
  return {"zephol-sidecar", {"serve"}};
}

std::string os_name() {
  utsname info{};
  if (::uname(&info) == 0 && info.sysname[0]) return info.sysname;
  return "unknown";
}

// Settles the home directory and the system before looking at the tool, so an unknown system gives
// nullopt for every tool, even those whose path is the same everywhere.
std::optional<fs::path> config_path(const std::string& tool) {
  auto home = home_dir();
  if (!home) return std::nullopt;
  const std::string os = os_name();
  const bool mac = os == "Darwin", is_linux = os == "Linux";
  // rfind with position 0 is a prefix test: "MINGW64_NT-10.0" matches "MINGW", as such
  // environments append a version to the name.
  const bool windows = os.rfind("Windows", 0) == 0 || os.rfind("MINGW", 0) == 0 ||
                       os.rfind("MSYS", 0) == 0 || os.rfind("CYGWIN", 0) == 0;
  if (!mac && !is_linux && !windows) return std::nullopt;
  const fs::path app_support = mac       ? *home / "Library/Application Support"
                               : windows ? *home / "AppData/Roaming"
                                         : *home / ".config";
  if (tool == "claude-desktop") return app_support / "Claude/claude_desktop_config.json";
  if (tool == "cursor") return *home / ".cursor/mcp.json";
  if (tool == "windsurf") return *home / ".codeium/windsurf/mcp_config.json";
  // A path is known here although the tool is not in kSupportedTools; inject and status reject the
  // name before they get this far.
  if (tool == "chatgpt") return app_support / "com.openai.chat/mcp.json";
  if (tool == "vscode") return app_support / "Code/User/settings.json";
  return std::nullopt;
}

// The name check comes first, so an unknown tool fails before any program is searched for or run.
// What falls through to the last line is a file-based tool with a top-level "mcpServers" map.
std::string inject(const std::string& tool, const ConnectOptions& options) {
  if (!is_supported(tool)) throw Error("Unsupported tool: " + tool);
  const ServerCommand cmd = options.command ? *options.command : server_command();
  if (tool == "gemini") return inject_gemini(cmd, options.cli_timeout);
  if (tool == "claude-code") return inject_claude(cmd, options.cli_timeout);
  if (tool == "vscode") return inject_vscode(cmd);
  return inject_file_tool(tool, cmd);
}

ojson status(const std::string& tool) {
  if (!is_supported(tool)) throw Error("Unsupported tool: " + tool);
  if (is_cli_tool(tool)) {
    ojson record = ojson::object();
    record["tool_name"] = tool;
    // Null stands for "not known": finding out would mean running the tool's program, which status
    // does not do.
    record["connected"] = nullptr;
    record["stale"] = false;
    record["config_path"] = nullptr;
    record["method"] = "cli";
    return record;
  }
  auto path = config_path(tool);
  if (!path) return status_record(tool, false, false, std::nullopt);
  // Comments are accepted here though inject refuses them, so an entry the user pasted into a
  // commented settings file is still recognised.
  auto doc = load_lenient(*path);
  // Points into doc, as servers does below, so doc has to outlive both; null means no entry was
  // found at any level.
  const ojson* entry = nullptr;
  if (doc && doc->is_object()) {
    const ojson* servers = nullptr;
    if (tool == "vscode") {
      auto mcp = doc->find("mcp");
      if (mcp != doc->end() && mcp->is_object()) {
        auto s = mcp->find("servers");
        if (s != mcp->end()) servers = &*s;
      }
    } else if (auto s = doc->find("mcpServers"); s != doc->end()) {
      servers = &*s;
    }
    if (servers && servers->is_object()) {
      auto e = servers->find(kServerName);
      if (e != servers->end()) entry = &*e;
    }
  }
  // Null, {}, [], "" and false count as no entry at all. Other values count as present, so a text
  // such as "abc" goes on to be reported as stale, not as absent.
  const bool present = entry && !entry->is_null() && !(entry->is_object() && entry->empty()) &&
                       !(entry->is_array() && entry->empty()) &&
                       !(entry->is_string() && entry->get<std::string>().empty()) &&
                       !(entry->is_boolean() && !entry->get<bool>());
  if (!present) return status_record(tool, false, false, path);
  bool connected = false;
  if (entry->is_object()) {
    auto command = entry->find("command");
    if (command != entry->end() && command->is_string() && !command->get<std::string>().empty()) {
      std::error_code ec;
      // Tests only that the path exists, after expanding "~"; the program is not started and its
      // permissions are not looked at.
      connected = fs::exists(expand_home(command->get<std::string>()), ec);
    }
  }
  return status_record(tool, connected, !connected, path);
}

// Looks for an application bundle on macOS and for a program on the search path elsewhere; the
// command-line tools are searched for on the path on every system.
bool is_installed(const std::string& tool) {
  try {
    const std::string os = os_name();
    auto home = home_dir();
    // Checks the system-wide and the per-user application folder; without a home directory only
    // the first is tried.
    auto apps = [&](const std::string& bundle) {
      std::vector<fs::path> candidates = {fs::path("/Applications") / bundle};
      if (home) candidates.push_back(*home / "Applications" / bundle);
      return any_exists(candidates);
    };
    const bool mac = os == "Darwin";
    if (tool == "claude-desktop") {
      if (mac) return apps("Claude.app");
      if (os.rfind("Windows", 0) == 0 && home)
        return any_exists({*home / "AppData/Local/AnthropicClaude", *home / "AppData/Roaming/Claude"});
      return false;
    }
    if (tool == "cursor") return mac ? apps("Cursor.app") : find_program("cursor").has_value();
    if (tool == "windsurf") return mac ? apps("Windsurf.app") : find_program("windsurf").has_value();
    if (tool == "vscode")
      return mac ? apps("Visual Studio Code.app") : find_program("code").has_value();
    if (tool == "claude-code") return find_program("claude").has_value();
    if (tool == "gemini") return find_program("gemini").has_value();
  } catch (const std::exception&) {
  }
  return false;
}

// Each tool is handled in its own try block, so one failing status costs only that record's
// details and the list keeps its full length and order.
ojson detect_all() {
  ojson tools = ojson::array();
  for (const auto& tool : kSupportedTools) {
    ojson record;
    try {
      record = status(tool);
    } catch (const std::exception&) {
      record = ojson{{"tool_name", tool}, {"connected", false}, {"config_path", nullptr}};
    }
    // Stands outside the try block because is_installed turns exceptions into false itself.
    record["installed"] = is_installed(tool);
    tools.push_back(std::move(record));
  }
  return ojson{{"tools", tools}};
}

}  // namespace zephol::connect

#include "connect/connector.h"

#include <unistd.h>

#include <cstdlib>

#include "util/config_file.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol::shell {

namespace fs = std::filesystem;

namespace {

// Key of the entry in the JSON documents and the name passed to the command-line programs.
// Connect, check and disconnect must agree on it; after a change, entries stored under the old
// name are no longer found.
constexpr const char* kServerName = "zephol";
// Limit for the "mcp" calls. The timeout message in connect_cli spells out its seconds as fixed
// text, so the two have to change together.
constexpr auto kCliTimeout = config_file::kCliTimeout;

// The config_path key is present even without a path, as null. The path is sanitized because a
// Linux file name may hold bytes that are not UTF-8, which the JSON library refuses to serialize
// by default.
ojson result(const std::string& tool, bool success, const std::string& message,
             const std::optional<fs::path>& config_path = std::nullopt) {
  ojson r;
  r["tool_name"] = tool;
  r["success"] = success;
  r["message"] = message;
  r["config_path"] = config_path ? ojson(sanitize_utf8(config_path->string())) : ojson();
  return r;
}

// The connected field has three values: true, false, and null when the state could not be
// determined. A null method accompanies answers for the tools handled through JSON files.
ojson status(const std::string& tool, std::optional<bool> connected,
             const std::optional<fs::path>& config_path, const char* method) {
  ojson r;
  r["tool_name"] = tool;
  r["connected"] = connected ? ojson(*connected) : ojson();
  r["config_path"] = config_path ? ojson(sanitize_utf8(config_path->string())) : ojson();
  r["method"] = method ? ojson(method) : ojson();
  return r;
}

// Looks at the link itself instead of its target, so a dangling symbolic link counts as existing.
// An error such as a denied folder gives false instead of an exception.
bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// A configuration document as found on disk.
struct Loaded {
  // kOk means the text parsed, not that it is an object: a file holding [] is kOk too, so callers
  // test the type before using keys.
  enum class State { kMissing, kOk, kUnusable } state = State::kMissing;
  json doc = json::object();
  std::string problem;  // for kUnusable
};

// Folds five read outcomes into three. A missing file and an empty one both yield {}, which lets
// connecting start from nothing, but the states differ: disconnecting reports the missing file as
// a failure and accepts the empty one.
Loaded load_document(const fs::path& file) {
  using State = config_file::ConfigText::State;
  config_file::ConfigText config = config_file::read_config(file);
  Loaded loaded;
  switch (config.state) {
    case State::kMissing:
      break;
    case State::kUnreadable:
      loaded.state = Loaded::State::kUnusable;
      loaded.problem = "cannot be read";
      break;
    case State::kNotJson:
      loaded.state = Loaded::State::kUnusable;
      loaded.problem = "is not plain JSON (comments or a syntax error?)";
      break;
    case State::kEmpty:  // an empty file holds nothing to keep
      loaded.state = Loaded::State::kOk;
      break;
    case State::kJson:
      loaded.state = Loaded::State::kOk;
      loaded.doc = json::parse(config.text);
      break;
  }
  return loaded;
}

// Writes the whole document (sorted keys, two-space indentation, no final line feed)
// through the connectors' shared helper. Returns the error text on failure.
std::optional<std::string> write_document(const fs::path& file, const json& doc) {
  try {
    // With the replace handler, bytes that are not valid UTF-8 come out as the replacement
    // character; the default handler would throw and the write would fail.
    config_file::rewrite_config(file, doc.dump(2, ' ', false, json::error_handler_t::replace));
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

std::string joined_command(const ServerCommand& cmd) {
  return cmd.program + " " + join(cmd.args, " ");
}

// Unset, empty and relative values all count as absent. A relative folder would otherwise depend
// on the directory the shell was started from.
std::optional<fs::path> env_path(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  fs::path p(v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace

// self_dir stays empty, so get_zephol_command skips the lookup beside the executable and the
// result depends on the given tree alone.
ConnectorEnv ConnectorEnv::rooted_at(const std::filesystem::path& dir) {
  ConnectorEnv env;
  env.home = dir;
  env.config_home = dir / ".config";
  env.system_root = dir;
  env.search_path = (dir / "bin").string();
  return env;
}

ConnectorEnv ConnectorEnv::from_process() {
  ConnectorEnv env;
  env.home = env_path("HOME");
  // XDG_CONFIG_HOME can be set while HOME is not, and with neither set config_home stays empty.
  // Code that uses the config folder therefore tests both fields.
  if (auto xdg = env_path("XDG_CONFIG_HOME")) env.config_home = *xdg;
  else if (env.home) env.config_home = *env.home / ".config";
  const char* path = std::getenv("PATH");
  env.search_path = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::error_code ec;
  // On Linux this link names the running executable. If it cannot be read, self_dir stays empty
  // and the lookup beside the shell is skipped.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) env.self_dir = self.parent_path();
  return env;
}

// connect_all works through the ids in this order. The other methods compare against the same
// strings, so a new id also needs its branches there.
const std::vector<std::string>& Connector::tool_ids() {
  static const std::vector<std::string> ids = {"claude-desktop", "cursor",  "claude-code",
                                               "vscode",         "windsurf", "chatgpt",
                                               "gemini"};
  return ids;
}

// Asks the external program, with PATH replaced by the connector's search path, so the answer
// follows env_ and not the shell's own environment. Output "/usr/bin/code\n" yields
// "/usr/bin/code".
std::optional<std::string> Connector::which(const std::string& program) const {
  ProcessOptions options;
  options.timeout = std::chrono::seconds(10);
  options.env["PATH"] = env_.search_path;
  auto r = run_process({"which", program}, options);
  if (!r.started || r.exit_code != 0) return std::nullopt;
  // Without a line feed, find returns npos and substr takes the whole output.
  std::string first = sanitize_utf8(r.out.substr(0, r.out.find('\n')));
  first = trim(first);
  if (first.empty()) return std::nullopt;
  return first;
}

std::optional<fs::path> Connector::vscode_dir() const {
  if (!env_.home || env_.config_home.empty()) return std::nullopt;
  return env_.config_home / "Code" / "User";
}

// A program on the search path or a trace on disk is enough for most tools; the two driven through
// their command line need the program itself. An unknown id counts as not installed.
bool Connector::is_tool_installed(const std::string& tool) const {
  const fs::path& cfg = env_.config_home;
  // With an empty config folder, cfg / "Cursor" would be a relative path and would be looked up in
  // the current directory.
  const bool have_cfg = !cfg.empty() && env_.home.has_value();
  if (tool == "claude-desktop")
    return which("claude-desktop") || (have_cfg && path_exists(cfg / "Claude"));
  if (tool == "cursor") return which("cursor") || (have_cfg && path_exists(cfg / "Cursor"));
  if (tool == "claude-code") return which("claude").has_value();
  if (tool == "vscode") {
    // The right-hand part has no leading slash on purpose: joining an absolute path would discard
    // system_root and look at the real system.
    if (path_exists(env_.system_root / "usr/share/code")) return true;
    if (auto dir = vscode_dir(); dir && path_exists(*dir / "settings.json")) return true;
    return which("code").has_value();
  }
  if (tool == "windsurf")
    return path_exists(env_.system_root / "usr/share/windsurf") || which("windsurf") ||
           (have_cfg && path_exists(cfg / "Windsurf"));
  if (tool == "chatgpt")
    return which("chatgpt") || (have_cfg && path_exists(cfg / "com.openai.chat"));
  if (tool == "gemini") return which("gemini").has_value();
  return false;
}

// Covers the tools whose file uses the "mcpServers" key. VS Code gets nullopt here because its
// callers build the path from vscode_dir, and the command-line tools have no file handled by this
// code.
std::optional<fs::path> Connector::get_config_path(const std::string& tool) const {
  if (!env_.home) return std::nullopt;
  const fs::path& home = *env_.home;
  if (tool == "claude-desktop") return env_.config_home / "Claude" / "claude_desktop_config.json";
  if (tool == "cursor") return home / ".cursor" / "mcp.json";
  if (tool == "windsurf") return home / ".codeium" / "windsurf" / "mcp_config.json";
  if (tool == "chatgpt") return env_.config_home / "com.openai.chat" / "mcp.json";
  return std::nullopt;
}

// Tries the program beside the shell, then the search path, then three folders below home; the
// first hit wins. A full path is preferred because the AI tool may later start the command with a
// different PATH.
ServerCommand Connector::get_zephol_command() const {
  const std::vector<std::string> serve = {"serve"};
  if (!env_.self_dir.empty()) {
    fs::path beside = env_.self_dir / "zephol-sidecar";
    if (path_exists(beside)) return {sanitize_utf8(beside.string()), serve};
  }
  if (auto found = which("zephol")) return {*found, serve};
  if (env_.home) {
    for (const char* rel : {".local/bin/zephol", ".zephol/bin/zephol", "bin/zephol"}) {
      fs::path p = *env_.home / rel;
      if (path_exists(p)) return {sanitize_utf8(p.string()), serve};
    }
  }
  // Last resort, so a command is returned in every case; the bare name leaves the lookup to
  // whatever starts it.
  return {"zephol", serve};
}

// All checks on the document come before the first change to disk. Given {"mcpServers":{"a":{}}},
// the result holds both "a" and "zephol".
ojson Connector::connect_json_file(const std::string& tool, const fs::path& file,
                                   const std::string& container, bool stdio_type) const {
  Loaded loaded = load_document(file);
  if (loaded.state == Loaded::State::kUnusable)
    return result(tool, false,
                  "Left " + file.string() + " unchanged: it " + loaded.problem +
                      ". Fix it, or add the server \"zephol\" by hand.",
                  file);
  json& doc = loaded.doc;
  // Must precede the container test: contains() is false for an array, and indexing an array with
  // a string key would then throw.
  if (!doc.is_object())
    return result(tool, false,
                  "Left " + file.string() + " unchanged: its content is not a JSON object.", file);
  // A container that is present but null is refused as well; an absent one passes and is created
  // by the assignment below.
  if (doc.contains(container) && !doc[container].is_object())
    return result(tool, false,
                  "Left " + file.string() + " unchanged: its \"" + container +
                      "\" is not a JSON object.",
                  file);
  ServerCommand cmd = get_zephol_command();
  json entry = {{"command", cmd.program}, {"args", cmd.args}};
  if (stdio_type) entry["type"] = "stdio";
  // Replaces an existing entry as a whole, so connecting again refreshes the command without
  // leaving a duplicate.
  doc[container][kServerName] = entry;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);  // a failure shows up when writing
  if (auto error = write_document(file, doc)) return result(tool, false, "Write error: " + *error, file);
  return result(tool, true, "Connected! Config: " + file.string(), file);
}

ojson Connector::connect_cli(const std::string& tool, const std::string& program) const {
  ServerCommand cmd = get_zephol_command();
  const bool claude = program == "claude";
  auto path = which(program);
  if (!path) {
    if (claude)
      return result(tool, false,
                    "claude CLI not found. Run manually:\n  claude mcp add zephol -- " +
                        joined_command(cmd));
    return result(tool, false,
                  "gemini CLI not found. Run manually:\n  gemini mcp add zephol " +
                      joined_command(cmd) + " --scope user");
  }
  ProcessOptions options;
  options.timeout = kCliTimeout;
  options.env["PATH"] = env_.search_path;
  // The outcome is ignored, since removal may well fail when there is no entry yet.
  run_process({*path, "mcp", "remove", kServerName}, options);  // a stale entry must not block

  std::vector<std::string> argv = {*path, "mcp", "add"};
  // The two programs take their options in different places. With /usr/bin/zephol this gives
  // "claude mcp add --scope user zephol -- /usr/bin/zephol serve" and "gemini mcp add zephol
  // /usr/bin/zephol serve --scope user". The "--" ends claude's own options.
  if (claude) argv.insert(argv.end(), {"--scope", "user", kServerName, "--"});
  else argv.push_back(kServerName);
  argv.push_back(cmd.program);
  argv.insert(argv.end(), cmd.args.begin(), cmd.args.end());
  if (!claude) argv.insert(argv.end(), {"--scope", "user"});
  auto r = run_process(argv, options);
  // The order of these tests matters: an exit code is meaningful once the process has started and
  // ended by itself.
  if (!r.started) return result(tool, false, "Failed to run " + program + " CLI: " + r.err);
  if (r.timed_out)
    return result(tool, false, "Failed to run " + program + " CLI: no answer within 120 s");
  if (r.exit_code != 0) return result(tool, false, "CLI error: " + sanitize_utf8(r.err));
  return result(tool, true, "Connected via `" + program + " mcp add`!");
}

namespace {

// The contains() tests are required, not just tidy: indexing a const document with a missing key
// is undefined behaviour.
bool holds_server(const json& doc, const std::string& container) {
  return doc.is_object() && doc.contains(container) && doc[container].is_object() &&
         doc[container].contains(kServerName);
}

// The engine's VS Code method keeps the entry under "mcp"."servers" of settings.json. Only a
// plain-JSON file is rewritten; true when the entry is gone from it (or never was there).
bool remove_from_vscode_settings(const fs::path& dir) {
  fs::path settings = dir / "settings.json";
  Loaded loaded = load_document(settings);
  if (loaded.state == Loaded::State::kMissing) return true;
  if (loaded.state != Loaded::State::kOk) return false;
  json& doc = loaded.doc;
  if (!doc.is_object() || !doc.contains("mcp") || !holds_server(doc["mcp"], "servers")) return true;
  doc["mcp"]["servers"].erase(kServerName);
  write_document(settings, doc);
  return true;
}

}  // namespace

ojson Connector::inject_connection(const std::string& tool) const {
  if (tool == "claude-desktop" || tool == "cursor" || tool == "windsurf" || tool == "chatgpt") {
    if (!is_tool_installed(tool)) return result(tool, false, tool + " is not installed");
    auto file = get_config_path(tool);
    if (!file) return result(tool, false, "Unsupported tool: " + tool);
    return connect_json_file(tool, *file, "mcpServers", false);
  }
  if (tool == "vscode") {
    if (!is_tool_installed(tool)) return result(tool, false, "VS Code is not installed");
    auto dir = vscode_dir();
    if (!dir) return result(tool, false, "Could not find home directory");
    ojson r = connect_json_file(tool, *dir / "mcp.json", "servers", true);
    if (r["success"] == true) {
      // The engine's own VS Code method writes the entry into settings.json; move it.
      remove_from_vscode_settings(*dir);
    }
    return r;
  }
  if (tool == "claude-code") return connect_cli(tool, "claude");
  if (tool == "gemini") return connect_cli(tool, "gemini");
  return result(tool, false, "Unknown tool: " + tool);
}

// Yields one record per id, including failures for tools that are not installed; a failure does
// not stop the rest.
ojson Connector::connect_all() const {
  ojson all = ojson::array();
  for (const auto& tool : tool_ids()) all.push_back(inject_connection(tool));
  return all;
}

ojson Connector::check_connection(const std::string& tool) const {
  if (!is_tool_installed(tool)) return status(tool, false, std::nullopt, "not_installed");
  if (tool == "gemini") return status(tool, std::nullopt, std::nullopt, "cli");
  if (tool == "claude-code") {
    auto path = which("claude");
    if (!path) return status(tool, std::nullopt, std::nullopt, "cli");
    ProcessOptions options;
    options.timeout = kCliTimeout;
    options.env["PATH"] = env_.search_path;
    auto r = run_process({*path, "mcp", "list"}, options);
    // A program that could not be asked gives null, which keeps "unknown" apart from "not
    // connected".
    if (!r.started) return status(tool, std::nullopt, std::nullopt, "cli");
    return status(tool, r.out.find(kServerName) != std::string::npos, std::nullopt, "cli");
  }
  if (tool == "vscode") {
    auto dir = vscode_dir();
    if (!dir) return status(tool, false, std::nullopt, nullptr);
    fs::path file = *dir / "mcp.json";
    Loaded loaded = load_document(file);
    // A missing or unusable file reads as not connected, and its path is still reported.
    return status(tool, loaded.state == Loaded::State::kOk && holds_server(loaded.doc, "servers"),
                  file, nullptr);
  }
  auto file = get_config_path(tool);
  if (!file) return status(tool, false, std::nullopt, nullptr);
  Loaded loaded = load_document(*file);
  return status(tool, loaded.state == Loaded::State::kOk && holds_server(loaded.doc, "mcpServers"),
                *file, nullptr);
}

ojson Connector::disconnect_connection(const std::string& tool) const {
  if (tool == "vscode") {
    auto dir = vscode_dir();
    if (!dir) return result(tool, false, "VS Code mcp.json not found");
    fs::path file = *dir / "mcp.json";
    Loaded loaded = load_document(file);
    if (loaded.state == Loaded::State::kUnusable)
      return result(tool, false,
                    "Left " + file.string() + " unchanged: it " + loaded.problem +
                        ". Remove the server \"zephol\" from \"servers\" by hand.");
    if (loaded.state == Loaded::State::kMissing && !path_exists(*dir / "settings.json"))
      return result(tool, false, "VS Code mcp.json not found");
    if (loaded.state == Loaded::State::kOk && holds_server(loaded.doc, "servers")) {
      loaded.doc["servers"].erase(kServerName);
      write_document(file, loaded.doc);
    }
    // A connection made through the engine lives in settings.json; it goes too.
    if (!remove_from_vscode_settings(*dir))
      return result(tool, false,
                    "Left " + (*dir / "settings.json").string() +
                        " unchanged: it is not plain JSON. Remove the server \"zephol\" from "
                        "\"mcp\".\"servers\" by hand.");
    return result(tool, true, "Disconnected zephol from VS Code", file);
  }
  if (tool == "gemini" || tool == "claude-code") {
    const bool claude = tool == "claude-code";
    const std::string label = claude ? "Claude Code" : "Gemini CLI";
    if (auto path = which(claude ? "claude" : "gemini")) {
      ProcessOptions options;
      options.timeout = kCliTimeout;
      options.env["PATH"] = env_.search_path;
      auto r = run_process({*path, "mcp", "remove", kServerName}, options);
      if (r.started && r.exit_code == 0)
        return result(tool, true, "Disconnected zephol from " + label);
    }
    return result(tool, false, "Failed to remove zephol from " + label);
  }
  auto file = get_config_path(tool);
  if (!file) return result(tool, false, "Unsupported tool: " + tool);
  Loaded loaded = load_document(*file);
  if (loaded.state != Loaded::State::kOk) return result(tool, false, "Config not found for " + tool);
  if (holds_server(loaded.doc, "mcpServers")) {
    loaded.doc["mcpServers"].erase(kServerName);
    write_document(*file, loaded.doc);
  }
  return result(tool, true, "Disconnected zephol from " + tool, *file);
}

}  // namespace zephol::shell

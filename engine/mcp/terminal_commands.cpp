/*
 * Runs one memory command for the terminal and turns its result into printed text or JSON and an
 * exit status. A space named by the user is first resolved against the spaces tool; log then reads
 * the repository directly, while the other commands go through run and call_tool like a call from
 * an MCP client. Answers go to out and failures to err through fail. Sync needs extra care,
 * because its tool can answer without having synchronised.
 */
#include "mcp/terminal_commands.h"

#include <algorithm>
#include <set>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/space_ids.h"
#include "mcp/tools.h"
#include "util/text.h"

namespace zephol::mcp {

namespace {

constexpr const char* kBold = "\x1b[1m";
constexpr const char* kRed = "\x1b[31m";
constexpr const char* kDim = "\x1b[2m";
constexpr const char* kReset = "\x1b[0m";

// One call with no client waiting for progress, so the callback is present but does nothing.
ToolResult run(const std::string& tool, ojson args) {
  ToolCall call;
  call.name = tool;
  call.arguments = std::move(args);
  call.progress = [](double, std::optional<double>, const std::string&) {};
  return call_tool(call);
}

// The id of the space `asked` names (by id or by directory), or nullopt with the ids there
// are.
std::optional<std::string> known_space(const std::string& asked, std::vector<std::string>& ids) {
  // The ids are read from the structured record, not from the text, whose lines also carry marks.
  // All of them are collected before matching, so the caller can list them on failure.
  ToolResult spaces = run("spaces", ojson::object());
  for (const auto& s : spaces.structured["spaces"]) ids.push_back(s["id"].get<std::string>());
  for (const auto& id : ids)
    if (id == asked) return id;
  // A second pass, so that an exact id anywhere in the list wins over one that merely shares its
  // directory name.
  for (const auto& id : ids)
    if (safe_id(id) == safe_id(asked)) return id;
  return std::nullopt;
}

// The text with its first line and its section headings bold, as a terminal shows it.
std::string coloured(const std::string& text) {
  std::vector<std::string> lines = split(text, '\n');
  // The headings are the lines that begin with "**"; the asterisks themselves are kept.
  for (size_t i = 0; i < lines.size(); ++i)
    if (i == 0 || lines[i].rfind("**", 0) == 0) lines[i] = kBold + lines[i] + kReset;
  return join(lines, "\n");
}

// Returns the failure status so that callers can print and leave in one statement. Only the 7
// characters of "[ERROR]" turn red, and the message after them keeps the normal colour.
int fail(std::ostream& err, const std::string& text, bool colour) {
  if (colour && text.rfind("[ERROR]", 0) == 0)
    err << kRed << "[ERROR]" << kReset << text.substr(7) << "\n";
  else
    err << text << "\n";
  return 1;
}

int log_command(const TerminalCommand& c, const std::string& space_id, std::ostream& out,
                std::ostream& err, bool colour_err) {
  // Without a word the last 10 commits are asked for; "25" asks for 25.
  int n = c.words.empty() ? 10 : std::stoi(c.words[0]);
  std::vector<CommitRecord> commits;
  try {
    commits = MemoryRepository::open(space_id).log(n);
  } catch (const std::exception& e) {
    return fail(err, std::string("[ERROR] ") + e.what(), colour_err);
  }
  // JSON output leaves before the message for an empty history, so no commits print as an empty
  // array and the output stays parseable.
  if (c.json) {
    ojson list = ojson::array();
    for (const auto& r : commits) list.push_back(r.to_json());
    out << dump_file(list);
    return 0;
  }
  for (const auto& r : commits) {
    // Sixteen characters keep an ISO time down to the minute: YYYY-MM-DDTHH:MM:SS becomes
    // YYYY-MM-DD HH:MM.
    std::string time = r.time.substr(0, 16);
    std::replace(time.begin(), time.end(), 'T', ' ');
    if (c.colour)
      out << kBold << r.sha << kReset << "  " << kDim << time << kReset << "  " << r.author_name
          << "  " << r.subject << "\n";
    else
      out << r.sha << "  " << time << "  " << r.author_name << "  " << r.subject << "\n";
  }
  if (commits.empty()) out << "No commits yet in " << space_id << ".\n";
  return 0;
}

}  // namespace

int run_terminal_command(const TerminalCommand& c, std::ostream& out, std::ostream& err,
                         bool colour_err) {
  std::string space_id;
  if (!c.space_id.empty()) {
    std::vector<std::string> ids;
    auto known = known_space(c.space_id, ids);
    if (!known)
      return fail(err,
                  "[ERROR] no Space named '" + c.space_id + "'. Available: " +
                      (ids.empty() ? "(none)" : join(ids, ", ")),
                  colour_err);
    space_id = *known;
  }
  ojson args = ojson::object();
  // Left out when no space was named, so the tool falls back to its own default.
  if (!space_id.empty()) args["space_id"] = space_id;
  if (c.name == "log") {
    // No tool call chooses the space for log, so the default is looked up here.
    if (space_id.empty()) space_id = default_space(session_for(""));
    if (space_id.empty())
      return fail(err, "[ERROR] No active Space. Create one in the ZEPHOL app first.", colour_err);
    return log_command(c, canonical_space_id(space_id), out, err, colour_err);
  }
  std::string tool = c.name;
  // The words are joined again, so a query of several words needs no quotes in the shell.
  if (c.name == "find" || c.name == "recall") args["query"] = join(c.words, " ");
  if (c.name == "sync" && !c.words.empty()) args["mode"] = c.words[0];
  ToolResult answer = run(tool, args);
  // The sync tool answers a failure as "[sync:MODE] Kind: message", without a record.
  const bool failed = answer.is_error || (c.name == "sync" && answer.structured.is_null());
  if (failed) return fail(err, answer.text, colour_err);
  if (c.json)
    out << dump_file(answer.structured);
  else
    out << (c.colour ? coloured(answer.text) : answer.text) << "\n";
  // A sync that reached no remote, or was refused, answered but did not sync.
  if (c.name == "sync") {
    // Checked after printing: the user sees the full answer, while a script still gets 1 for a
    // status outside the set, or for a result that is not an object.
    const ojson& result = answer.structured["result"];
    static const std::set<std::string> done = {"ok", "merged", "up_to_date", "remote_empty"};
    std::string status = result.is_object() ? json_text(result.value("status", ojson())) : "";
    if (!done.count(status)) return 1;
  }
  return 0;
}

}  // namespace zephol::mcp

// Dispatch of a tool call: the three session tools first, then the choice of space and
// the space tools.
#include "mcp/tools.h"

#include <algorithm>
#include <filesystem>

#include "core/config.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "mcp/agent_commit.h"
#include "mcp/read_tools.h"
#include "mcp/session.h"
#include "sync/remote.h"
#include "util/text.h"

namespace zephol::mcp {

namespace {

Session& session() {
  static Session s;
  return s;
}

// A local space: its id (the engine's one resolver, space_id_of_dir: the manifest's id,
// as the desktop shows it) and its directory name (the safe id).
struct LocalSpace {
  std::string id;
  std::string dir_name;
};

std::vector<LocalSpace> local_spaces() {
  std::vector<LocalSpace> spaces;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(paths().repos_base, ec)) {
    if (!e.is_directory(ec) || !holds_space(e.path())) continue;
    std::string dir_name = e.path().filename().string();
    std::string id;
    try {
      id = space_id_of_dir(e.path());
    } catch (const std::exception&) {
      id = dir_name;  // an unreadable manifest: the directory still names the space
    }
    spaces.push_back({id, dir_name});
  }
  std::sort(spaces.begin(), spaces.end(),
            [](const LocalSpace& a, const LocalSpace& b) { return a.id < b.id; });
  return spaces;
}

// True when both ids name the same space directory ("ann/me" and "ann_me" do).
bool same_space(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (trim(a).empty() || trim(b).empty()) return false;
  return safe_id(a) == safe_id(b);
}

bool is_soul(const std::string& id) { return id.rfind("soul-", 0) == 0; }

std::string whoami() {
  auto identity = get_user_identity();
  std::vector<std::string> lines = {identity.user_name + " <" + identity.user_email + ">"};
  try {
    ojson who = session().methods().dispatch("identity.whoami", ojson::object());
    lines.push_back("ZEPHOL ID: ◈ " + who["fingerprint"].get<std::string>() +
                    " (Ed25519 — signs every exported soul)");
  } catch (const std::exception&) {
  }
  lines.push_back("agent: " + identity.agent_id);
  std::string active = get_active_space();
  lines.push_back("active space (user's app): " + (active.empty() ? "(none)" : active));
  const auto& out = session().checked_out();
  lines.push_back("checked out (this session): " + (out ? *out : "(none — following the app)"));
  return join(lines, "\n");
}

std::string spaces() {
  auto spaces = local_spaces();
  if (spaces.empty()) return "No local Spaces yet.";
  std::string active = get_active_space();
  std::vector<std::string> lines = {"Local Spaces:"};
  for (const auto& space : spaces) {
    const std::string& id = space.id;
    std::vector<std::string> marks;
    if (same_space(id, active)) marks.push_back("active in app");
    if (session().checked_out() && same_space(*session().checked_out(), id))
      marks.push_back("checked out");
    if (is_soul(id)) marks.push_back("◈ soul");
    lines.push_back("  " + id + (marks.empty() ? "" : "  (" + join(marks, ", ") + ")"));
  }
  lines.push_back("");
  lines.push_back("Use checkout(space) to read/write one of these for this session.");
  return join(lines, "\n");
}

std::string checkout(const ojson& args) {
  const std::string asked = trim(text_arg(args, "space"));
  auto spaces = local_spaces();
  // Either form names a space: its id ("ann/me") or its directory ("ann_me").
  auto it = std::find_if(spaces.begin(), spaces.end(),
                         [&](const LocalSpace& s) { return s.id == asked; });
  if (it == spaces.end())
    it = std::find_if(spaces.begin(), spaces.end(),
                      [&](const LocalSpace& s) { return s.dir_name == asked; });
  if (asked.empty() || it == spaces.end()) {
    std::vector<std::string> ids;
    for (const auto& s : spaces) ids.push_back(s.id);
    return "[ERROR] no Space named '" + asked + "'. Available: " +
           (ids.empty() ? "(none)" : join(ids, ", "));
  }
  const std::string target = it->id;
  session().check_out(target);
  std::string flavour =
      is_soul(target) ? "soul mounted — you are now thinking with this mind's memory" : "checked out";
  std::string count;
  try {
    count = " · " + std::to_string(entity_count(target, session())) + " entities";
  } catch (const std::exception&) {
  }
  return "[" + flavour + "] ◈ " + target + count + "\nEvery recall/resolve/commit now targets '" +
         target + "' for this session. checkout the user's own Space to return.";
}

std::string sync_tool(const ojson& args, const std::string& space_id) {
  std::string mode = text_arg(args, "mode", "sync");
  if (mode != "sync" && mode != "pull" && mode != "push") mode = "sync";
  try {
    ojson r = mode == "pull" ? remote::pull(space_id)
              : mode == "push" ? remote::push(space_id)
                               : remote::sync(space_id);
    std::string text = dump_compact(r);
    // Cut on a character boundary.
    size_t i = 0, chars = 0;
    while (i < text.size() && chars < 300) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      i += c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      ++chars;
    }
    return "[sync:" + mode + "] " + text.substr(0, std::min(i, text.size()));
  } catch (const std::exception& e) {
    return "[sync:" + mode + "] " + failure_kind(e) + ": " + e.what();
  }
}

bool reports_progress(const std::string& name) {
  return name == "recall" || name == "find" || name == "recall_why" || name == "recall_open" ||
         name == "recall_conflicts";
}

}  // namespace

std::string call_tool(ToolCall& call) {
  const ojson& args = call.arguments;
  try {
    if (call.name == "whoami") return whoami();
    if (call.name == "spaces") return spaces();
    if (call.name == "checkout") return checkout(args);

    std::string space_id = text_arg(args, "space_id");
    if (space_id.empty() && session().checked_out()) space_id = *session().checked_out();
    if (space_id.empty()) space_id = get_active_space();
    if (space_id.empty()) return "[ERROR] No active Space. Create one in the ZEPHOL app first.";
    // One id per space whichever form named it, as the desktop and the bridge use it.
    space_id = canonical_space_id(space_id);

    if (reports_progress(call.name)) call.progress(0.5, 1.0, "◈ Recalling your context…");
    if (is_read_tool(call.name)) return run_read_tool(call.name, args, space_id, session());
    if (call.name == "commit") return run_commit(args, space_id, session());
    if (call.name == "rename") return run_rename(args, space_id, session());
    if (call.name == "status")
      return dump_compact(session().methods().dispatch("space.status", ojson{{"space_id", space_id}}));
    if (call.name == "sync") return sync_tool(args, space_id);
    return "[ERROR] Unknown tool: " + call.name;
  } catch (const std::exception& e) {
    return error_text(e);
  }
}

}  // namespace zephol::mcp

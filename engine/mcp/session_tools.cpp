// The session tools: whoami, spaces and checkout. They work on no space: checkout
// chooses the one the later calls of this session target.
#include <algorithm>
#include <filesystem>

#include "core/config.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "mcp/read_tools.h"
#include "mcp/result_schema.h"
#include "mcp/tool_schema.h"
#include "mcp/tool_table.h"
#include "packs/signing_identity.h"
#include "service/spaces.h"
#include "util/text.h"

namespace zephol::mcp {

namespace {

// A local space: its id and its directory name (the safe id).
struct LocalSpace {
  std::string id;
  std::string dir_name;
};

// The local spaces (service/spaces.h) in id order, as the tools list them.
std::vector<LocalSpace> spaces_by_id() {
  // Read afresh on each call, so a space added or removed on disk shows up in the next answer
  // without any cache to clear.
  std::vector<LocalSpace> spaces;
  for (const auto& dir : local_space_dirs())
    spaces.push_back({space_id_or_dir_name(dir), dir.filename().string()});
  // Sorting by id keeps the listing independent of the order in which the directories were found.
  std::sort(spaces.begin(), spaces.end(),
            [](const LocalSpace& a, const LocalSpace& b) { return a.id < b.id; });
  return spaces;
}

// True when both ids name the same space directory ("ann/me" and "ann_me" do).
bool same_space(const std::string& a, const std::string& b) {
  if (a == b) return true;
  // A blank id matches no named space. With no active space the app's id is "", and no entry may
  // then be marked as active.
  if (trim(a).empty() || trim(b).empty()) return false;
  return safe_id(a) == safe_id(b);
}

// Searching backwards from position 0 tests the prefix alone: "soul-ann" matches, "my-soul-ann"
// does not.
bool is_soul(const std::string& id) { return id.rfind("soul-", 0) == 0; }

// Gives the same facts twice, as lines to read and as the record identity_schema describes.
// Missing values read "(none)" in the text and are null in the record.
ToolResult whoami(Session& session) {
  auto identity = get_user_identity();
  std::vector<std::string> lines = {identity.user_name + " <" + identity.user_email + ">"};
  // Starts as null and stays so if the key cannot be loaded; the exception is swallowed, the
  // ZEPHOL ID line is left out and the rest of the answer still goes out.
  ojson fingerprint;
  try {
    std::string fp = SigningIdentity::load_default().fingerprint();
    lines.push_back("ZEPHOL ID: ◈ " + fp + " (Ed25519 — signs every exported soul)");
    fingerprint = fp;
  } catch (const std::exception&) {
  }
  lines.push_back("agent: " + identity.agent_id);
  std::string active = get_active_space();
  lines.push_back("active space (user's app): " + (active.empty() ? "(none)" : active));
  // This is the session's own choice and is shown beside the app's, because the two can differ:
  // checkout changes only this one.
  const auto& out = session.checked_out();
  lines.push_back("checked out (this session): " + (out ? *out : "(none — following the app)"));
  ToolResult answer(join(lines, "\n"));
  answer.structured = ojson{{"user_name", identity.user_name},
                            {"user_email", identity.user_email},
                            {"fingerprint", fingerprint},
                            {"agent_id", identity.agent_id},
                            {"active_space", active.empty() ? ojson() : ojson(active)},
                            {"checked_out", out ? ojson(*out) : ojson()}};
  return answer;
}

ToolResult spaces(Session& session) {
  auto spaces = spaces_by_id();
  ToolResult answer;
  // Set before the early return, so an empty listing still carries the required spaces array.
  answer.structured = ojson{{"spaces", ojson::array()}};
  if (spaces.empty()) {
    answer.text = "No local Spaces yet.";
    return answer;
  }
  std::string active = get_active_space();
  std::vector<std::string> lines = {"Local Spaces:"};
  for (const auto& space : spaces) {
    const std::string& id = space.id;
    std::vector<std::string> marks;
    // Compared through same_space, not by plain equality, because the app or the session can hold
    // the other spelling of the same space.
    const bool in_app = same_space(id, active);
    const bool checked = session.checked_out() && same_space(*session.checked_out(), id);
    if (in_app) marks.push_back("active in app");
    if (checked) marks.push_back("checked out");
    if (is_soul(id)) marks.push_back("◈ soul");
    lines.push_back("  " + id + (marks.empty() ? "" : "  (" + join(marks, ", ") + ")"));
    answer.structured["spaces"].push_back(ojson{
        {"id", id}, {"active_in_app", in_app}, {"checked_out", checked}, {"soul", is_soul(id)}});
  }
  lines.push_back("");
  lines.push_back("Use checkout(space) to read/write one of these for this session.");
  answer.text = join(lines, "\n");
  return answer;
}

// Looks the space up before touching the session, so a failed checkout leaves the earlier choice
// in force.
std::string checkout(const ojson& args, Session& session) {
  const std::string asked = trim(text_arg(args, "space"));
  auto spaces = spaces_by_id();
  // Either form names a space: its id ("ann/me") or its directory ("ann_me").
  auto it = std::find_if(spaces.begin(), spaces.end(),
                         [&](const LocalSpace& s) { return s.id == asked; });
  // Directory names are tried only after no id has matched, so an exact id wins over another space
  // whose directory happens to have that name.
  if (it == spaces.end())
    it = std::find_if(spaces.begin(), spaces.end(),
                      [&](const LocalSpace& s) { return s.dir_name == asked; });
  if (asked.empty() || it == spaces.end()) {
    // The error lists the ids in sorted order, so the caller can choose a valid one without
    // calling spaces first.
    std::vector<std::string> ids;
    for (const auto& s : spaces) ids.push_back(s.id);
    return "[ERROR] no Space named '" + asked + "'. Available: " +
           (ids.empty() ? "(none)" : join(ids, ", "));
  }
  // The id found is stored, not the text asked for: "ann_me" checks out "ann/me" when that is the
  // id of that directory.
  const std::string target = it->id;
  session.check_out(target);
  std::string flavour =
      is_soul(target) ? "soul mounted — you are now thinking with this mind's memory" : "checked out";
  // The count is only decoration. The checkout has already happened, so if counting fails the
  // answer leaves the number out instead of reporting an error.
  std::string count;
  try {
    count = " · " + std::to_string(entity_count(target, session)) + " entities";
  } catch (const std::exception&) {
  }
  return "[" + flavour + "] ◈ " + target + count + "\nEvery recall/resolve/commit now targets '" +
         target + "' for this session. checkout the user's own Space to return.";
}

}  // namespace

std::vector<Tool> session_tools() {
  // The size is fixed and the entries are filled by index, so a fourth tool needs this number
  // raised as well.
  std::vector<Tool> tools(3);
  tools[0].definition = tool_definition("whoami", "Who am I", 
      R"ZD(Current user identity + active Space + checked-out Space.)ZD", true, {}, false);
  // The schema and the record built by whoami have to change together.
  tools[0].definition["outputSchema"] = identity_schema();
  tools[0].handler = [](const ToolRequest& r) { return whoami(r.session); };
  tools[1].definition = tool_definition("spaces", "List spaces", 
      R"ZD(List every local Space — the user's vaults AND mounted souls (a soul = a .zepholpack imported as a Space: someone's whole mind, readable). Call this before checkout().)ZD", true, {}, false);
  tools[1].definition["outputSchema"] = space_list_schema();
  tools[1].handler = [](const ToolRequest& r) { return spaces(r.session); };
  // Not marked read-only, since it changes the session's target. It answers with text alone and so
  // declares no output schema.
  tools[2].definition =
      tool_definition("checkout", "Switch space", 
      R"ZD(Switch THIS session's reading/writing to another Space — e.g. mount a soul and start thinking with that mind's memory. After checkout, every recall/resolve/commit targets that Space until you checkout again. The user's app selection is untouched. Per-call space_id still overrides.)ZD", false,
                      {{"space", string_schema(), "Space id from spaces()", true}}, false);
  tools[2].handler = [](const ToolRequest& r) { return checkout(r.args, r.session); };
  // Goes with the false passed as the last argument above: these tools offer no space_id and are
  // not run against a space.
  for (auto& t : tools) t.uses_space = false;
  return tools;
}

}  // namespace zephol::mcp

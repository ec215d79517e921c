// The tools on a space as a whole: status and sync.
#include <algorithm>

#include "mcp/result_schema.h"
#include "mcp/tool_schema.h"
#include "mcp/tool_table.h"
#include "service/space_documents.h"
#include "service/space_status.h"
#include "sync/remote.h"

namespace zephol::mcp {

namespace {

// The text, and beside it the whole result record (the text shows its first 300
// characters); a failure has no structured content.
ToolResult sync_answer(const ojson& args, const std::string& space_id) {
  // A wrong JSON type fails here, outside the try, and reaches the caller as an exception. An
  // unknown word such as "fetch" becomes a full sync.
  std::string mode = text_arg(args, "mode", "sync");
  if (mode != "sync" && mode != "pull" && mode != "push") mode = "sync";
  try {
    ojson r = mode == "pull" ? remote::pull(space_id)
              : mode == "push" ? remote::push(space_id)
                               : remote::sync(space_id);
    // Serialised before r is moved into the record below.
    std::string text = dump_compact(r);
    // Cut on a character boundary.
    size_t i = 0, chars = 0;
    // The lead byte gives the length of each UTF-8 character, so i counts bytes and chars counts
    // characters: 300 two-byte letters end at i = 600.
    while (i < text.size() && chars < 300) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      i += c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      ++chars;
    }
    // The last step can carry i past the end if the text stops inside a character, hence the min.
    ToolResult answer("[sync:" + mode + "] " + text.substr(0, std::min(i, text.size())));
    answer.structured = ojson{{"mode", mode}, {"result", std::move(r)}};
    return answer;
  } catch (const std::exception& e) {
    // The text alone is returned; run_terminal_command takes the absent record as the sign of
    // failure.
    return "[sync:" + mode + "] " + failure_kind(e) + ": " + e.what();
  }
}

}  // namespace

Tool status_tool() {
  Tool t;
  t.definition = tool_definition("status", "Memory status", 
      R"ZD(Memory Space status — commit count, contributors, remote state.)ZD", true, {});
  t.definition["outputSchema"] = status_schema();
  t.handler = [](const ToolRequest& r) {
    // Text and record come from one reading of the status, so they cannot disagree.
    ojson status = space_status(MemoryRepository::open(resolve_space(r.space_id))).to_json();
    ToolResult answer(dump_compact(status));
    answer.structured = std::move(status);
    return answer;
  };
  return t;
}

Tool sync_tool() {
  Tool t;
  // These modes repeat the ones sync_answer accepts; a mode added only here would run as sync.
  t.definition = tool_definition("sync", "Sync remote", 
      R"ZD(Sync with the team remote: pull + push (mode: sync|pull|push).)ZD", false,
                                 {{"mode", enum_schema({"sync", "pull", "push"})}});
  t.handler = [](const ToolRequest& r) { return sync_answer(r.args, r.space_id); };
  return t;
}

}  // namespace zephol::mcp

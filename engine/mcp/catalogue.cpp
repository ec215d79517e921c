// The sixteen tools as tools/list sends them: name, title, description, input schema
// and annotations, in catalogue order.
#include "mcp/catalogue_texts.h"
#include "mcp/tools.h"

namespace zephol::mcp {

namespace {

// One input argument of a tool. The entries in build_catalogue are written positionally, so the
// order of these members is part of the contract: adding one in the middle would shift the later
// values in each entry.
struct Property {
  const char* name;
  ojson schema;
  // Null leaves the "description" key out of the schema altogether instead of sending an empty
  // text.
  const char* description = nullptr;
  bool required = false;
};

ojson string_schema() { return ojson{{"type", "string"}}; }
ojson integer_schema() { return ojson{{"type", "integer"}}; }
ojson boolean_schema() { return ojson{{"type", "boolean"}}; }
// The list starts as an explicit array, so it stays a JSON array whatever number of values is
// passed in.
ojson enum_schema(std::initializer_list<const char*> values) {
  ojson e = ojson::array();
  for (const char* v : values) e.push_back(v);
  return ojson{{"type", "string"}, {"enum", e}};
}

// Builds the inputSchema of one tool. For `recall` this gives the properties query and space_id,
// with required holding just "query".
ojson object_schema(const std::vector<Property>& props, bool with_space) {
  ojson properties = ojson::object();
  ojson required = ojson::array();
  for (const auto& p : props) {
    ojson s = p.schema;
    // The description goes onto the copy `s`, so a schema that is shared between properties keeps
    // its own content.
    if (p.description) s["description"] = p.description;
    properties[p.name] = s;
    if (p.required) required.push_back(p.name);
  }
  // space_id is added after the tool's own arguments and never enters `required`, so a call may
  // leave it out.
  if (with_space)
    properties["space_id"] =
        ojson{{"type", "string"}, {"description", "(optional) defaults to active Space"}};
  ojson schema;
  schema["type"] = "object";
  schema["properties"] = properties;
  // A tool without mandatory arguments, such as `status`, gets no "required" key rather than an
  // empty list.
  if (!required.empty()) schema["required"] = required;
  return schema;
}

// Assembles one catalogue entry. The name does double duty: clients see it, and it is the key for
// the description text, so renaming a tool means changing both places together.
ojson tool(const char* name, const char* title, bool read_only, const std::vector<Property>& props,
           bool with_space = true) {
  ojson t;
  t["name"] = name;
  t["title"] = title;
  // at() throws std::out_of_range when the map has no text for this name. The exception leaves
  // through build_catalogue and tool_catalogue, so one missing text makes the whole list fail, not
  // just this tool.
  t["description"] = tool_descriptions().at(name);
  t["inputSchema"] = object_schema(props, with_space);
  // read_only drives two hints at once: `recall` is sent as read-only and idempotent, `commit` as
  // neither. The destructive and open-world hints are false for each tool.
  t["annotations"] = ojson{{"title", title},
                           {"readOnlyHint", read_only},
                           {"destructiveHint", false},
                           {"idempotentHint", read_only},
                           {"openWorldHint", false}};
  return t;
}

// The order of the push_back calls is the order clients receive. The nested schemas are built
// first because they don't fit a one-line property entry.
ojson build_catalogue() {
  ojson flags_item = enum_schema({"open", "contradicted", "superseded"});
  ojson flags{{"type", "array"}, {"items", flags_item}};
  // Neither role nor target is marked required here, so the schema accepts a parent lacking one of
  // them; the commit code has to cope with such entries itself.
  ojson parent_item{{"type", "object"},
                    {"properties", ojson{{"role", string_schema()}, {"target", string_schema()}}}};
  ojson parents{{"type", "array"}, {"items", parent_item}};
  ojson tools = ojson::array();
  tools.push_back(tool("recall", "Recall memory", true,
                       {{"query", string_schema(), "natural-language query", true}}));
  tools.push_back(tool("find", "Find entities", true,
                       {{"query", string_schema(), nullptr, true},
                        {"k", integer_schema(), "max results (default 5)"}}));
  tools.push_back(tool("recall_facts", "Recall facts", true,
                       {{"entity", string_schema(), "entity id or label", true}}));
  tools.push_back(tool("recall_why", "Trace the why", true,
                       {{"entity", string_schema(), "entity id or label", true},
                        {"depth", integer_schema(), "max chain depth (default 6)"}}));
  tools.push_back(tool("recall_open", "What's open", true, {}));
  tools.push_back(tool("recall_conflicts", "Find contradictions", true,
                       {{"entity", string_schema(), "(optional) scope to one entity"}}));
  // The nullptr fills the description slot so that the positional `required` flag after it can be
  // set.
  tools.push_back(tool("expand", "Expand node", true, {{"entity_id", string_schema(), nullptr, true}}));
  tools.push_back(tool(
      "query", "Query memory", true,
      {{"type", string_schema(), "entity type, e.g. decision/question/blocker/insight/project/goal"},
       {"layer", enum_schema({"subject", "knowing"}), "(optional) epistemic layer"},
       {"flags", flags, "(optional) require these relational-state flags"},
       {"role", string_schema(),
        "(optional) a typed edge the node authors: "
        "closes/derived-from/supports/raises/supersedes/contradicts/part-of/goal-of"},
       {"target_type", string_schema(), "(optional) the type the `role` edge points at"},
       {"in_endeavor", string_schema(),
        "(optional) scope to a project/goal by name (containment + direct anchor)"},
       {"limit", integer_schema(), "(optional) max results, default 200"}}));
  tools.push_back(tool("resolve", "Resolve name", true, {{"name", string_schema(), nullptr, true}}));
  // Only the entity is mandatory. The last three booleans are the caller's answers to the gates:
  // confirm_new is read by duplicate_gate, name_confirmed by naming_gate and standalone by
  // orphan_gate.
  tools.push_back(tool(
      "commit", "Remember this", false,
      {{"entity", string_schema(), nullptr, true},
       {"type", string_schema()},
       {"endeavor", string_schema(),
        "Owning project/goal — links this thought into that endeavor's history."},
       {"fields", ojson{{"type", "object"}}},
       {"parents", parents},
       {"body", string_schema()},
       {"confirm_new", boolean_schema(),
        "Set true ONLY after the engine flags a near-duplicate and you've confirmed this is a "
        "genuinely distinct, new entity."},
       {"name_confirmed", boolean_schema(),
        "For NEW project/goal entities: set true ONLY when the user explicitly stated or "
        "approved this exact name in conversation. Names belong to the user — ask before "
        "creating."},
       {"standalone", boolean_schema(),
        "Set true ONLY for a genuine ROOT thought that belongs to no project and descends from "
        "nothing yet. Bypasses the orphan gate. Do NOT use it to skip attaching a thought that "
        "really does have a parent — attach the real edge instead."}}));
  tools.push_back(tool("rename", "Rename entity", false,
                       {{"entity", string_schema(), nullptr, true},
                        {"to", string_schema(), nullptr, true}}));
  tools.push_back(tool("status", "Memory status", true, {}));
  // The final false drops space_id, which leaves this tool with an empty properties object.
  tools.push_back(tool("whoami", "Who am I", true, {}, false));
  tools.push_back(tool("spaces", "List spaces", true, {}, false));
  // The space to switch to is the tool's own mandatory `space` argument, so the optional space_id
  // is turned off.
  tools.push_back(tool("checkout", "Switch space", false,
                       {{"space", string_schema(), "Space id from spaces()", true}}, false));
  tools.push_back(tool("sync", "Sync remote", false, {{"mode", enum_schema({"sync", "pull", "push"})}}));
  return tools;
}

}  // namespace

// The static local is built on the first call, guarded by the language against concurrent first
// calls; if building throws, the next call tries again. Callers receive a copy and may change it
// freely.
ojson tool_catalogue() {
  static const ojson catalogue = build_catalogue();
  return catalogue;
}

}  // namespace zephol::mcp

/*
 * Builds the JSON that describes a tool to its clients. The small schema functions give the type
 * of one argument, and callers put them into Property values. tool_definition passes those to
 * object_schema, which makes the input schema, and adds the title and the hints.
 */
#include "mcp/tool_schema.h"

namespace zephol::mcp {

namespace {

ojson object_schema(const std::vector<Property>& props, bool with_space) {
  ojson properties = ojson::object();
  ojson required = ojson::array();
  for (const auto& p : props) {
    // A copy, so that adding the description leaves the caller's Property unchanged.
    ojson s = p.schema;
    if (p.description) s["description"] = p.description;
    properties[p.name] = s;
    if (p.required) required.push_back(p.name);
  }
  // Added last and never listed as required; it would replace a property of the same name.
  if (with_space)
    properties["space_id"] =
        ojson{{"type", "string"}, {"description", "(optional) defaults to active Space"}};
  ojson schema;
  schema["type"] = "object";
  schema["properties"] = properties;
  // Left out when no argument is required, so no empty list appears.
  if (!required.empty()) schema["required"] = required;
  return schema;
}

}  // namespace

ojson string_schema() { return ojson{{"type", "string"}}; }
ojson integer_schema() { return ojson{{"type", "integer"}}; }
ojson boolean_schema() { return ojson{{"type", "boolean"}}; }
ojson enum_schema(std::initializer_list<const char*> values) {
  ojson e = ojson::array();
  for (const char* v : values) e.push_back(v);
  return ojson{{"type", "string"}, {"enum", e}};
}

ojson tool_definition(const char* name, const char* title, const char* description,
                      bool read_only, const std::vector<Property>& props, bool with_space) {
  ojson t;
  t["name"] = name;
  t["title"] = title;
  t["description"] = description;
  t["inputSchema"] = object_schema(props, with_space);
  t["annotations"] = ojson{{"title", title},
                           {"readOnlyHint", read_only},
                           {"destructiveHint", false},
                           {"idempotentHint", read_only},
                           {"openWorldHint", false}};
  return t;
}

}  // namespace zephol::mcp

// Builders of a tool's tools/list definition: JSON Schema of its arguments and the
// annotations every tool carries.
#pragma once

#include <initializer_list>
#include <vector>

#include "util/json.h"

namespace zephol::mcp {

struct Property {
  const char* name;
  ojson schema;
  const char* description = nullptr;
  bool required = false;
};

ojson string_schema();
ojson integer_schema();
ojson boolean_schema();
ojson enum_schema(std::initializer_list<const char*> values);

// A tool's definition; `with_space` adds the optional space_id argument. Read-only tools
// are idempotent; no tool is destructive or reaches outside the machine.
ojson tool_definition(const char* name, const char* title, const char* description,
                      bool read_only, const std::vector<Property>& props, bool with_space = true);

}  // namespace zephol::mcp

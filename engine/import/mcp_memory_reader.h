// Reads the common MCP memory file: JSON lines of {"type": "entity", "name", "entityType",
// "observations"} and {"type": "relation", "from", "to", "relationType"}, in any order.
// Duplicate entities merge (first type wins, observations unite), duplicate relations
// collapse, records of other types are counted and skipped. Thread-safe (no state).
#pragma once

#include <filesystem>
#include <string_view>

#include "import/import_model.h"

namespace zephol {

// Throws Error with a message naming the line when the text is not JSON lines of objects:
// a line cut short, a line that is not JSON, a JSON value that is not an object.
ImportModel read_mcp_memory_text(std::string_view text, std::string source_name);

// Reads the file; throws Error when it does not exist or cannot be read.
ImportModel read_mcp_memory_file(const std::filesystem::path& path);

}  // namespace zephol

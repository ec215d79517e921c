// JSON conventions: UTF-8 out (never \u escapes for non-ASCII), invalid UTF-8 replaced
// rather than thrown on, two-space indentation for files.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace zephol {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// One line of the wire protocols: compact, UTF-8, no trailing newline.
std::string dump_compact(const json& value);
std::string dump_compact(const ojson& value);

// The text of a JSON file: two-space indentation, UTF-8, a trailing newline.
std::string dump_file(const json& value);
std::string dump_file(const ojson& value);

}  // namespace zephol

// JSON conventions: UTF-8 out (never \u escapes for non-ASCII), invalid UTF-8 replaced
// rather than thrown on, two-space indentation for files.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephol {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// One line of the wire protocols: compact, UTF-8, no trailing newline.
std::string dump_compact(const json& value);
std::string dump_compact(const ojson& value);

// The text of a JSON file: two-space indentation, UTF-8, a trailing newline.
std::string dump_file(const json& value);
std::string dump_file(const ojson& value);

// A value as text: a string as it is, null as "", anything else as compact JSON.
std::string json_text(const ojson& value);

// The members of a JSON object text, each value as its exact text, without building the
// values: a large answer can be passed on unparsed. Null when `text` is not one valid
// JSON object. Member names are decoded; a repeated name appears twice.
using JsonMemberTexts = std::vector<std::pair<std::string, std::string_view>>;
std::optional<JsonMemberTexts> object_member_texts(std::string_view text);

}  // namespace zephol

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

// The deepest nesting of arrays and objects accepted from outside the engine (wire
// lines, settings, manifests, queue files, invites, AI tools' configuration files).
// Values are copied, dumped and compared recursively, so a line nested tens of thousands
// deep would overflow the stack of whichever thread touched it next.
inline constexpr size_t kMaxJsonDepth = 512;

// Byte offset of the bracket that opens nesting level kMaxJsonDepth + 1 (strings are
// skipped), or npos when the text nests no deeper than that. Exact for valid JSON.
// With `comments`, // and /* */ comments (as J::parse's ignore_comments reads them) are
// skipped.
size_t json_too_deep_at(std::string_view text, bool comments = false);

// Parses JSON that came from outside the engine: like J::parse, but text nested deeper
// than kMaxJsonDepth is refused with a json::parse_error before anything is built.
// `ignore_comments` as in J::parse.
template <typename J = ojson>
J parse_json(std::string_view text, bool ignore_comments = false) {
  if (size_t at = json_too_deep_at(text, ignore_comments); at != std::string_view::npos)
    throw nlohmann::json::parse_error::create(
        101, at + 1,
        "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
  return J::parse(text, nullptr, /*allow_exceptions=*/true, ignore_comments);
}

// The description of a JSON reader's fault without the library's "[json.exception...] "
// tag, for messages a user reads: "parse error at line 2, column 1: syntax error ...".
std::string json_fault_text(const std::exception& e);

// parse_json without exceptions: a discarded value (is_discarded()) for text that does
// not parse or nests too deeply.
template <typename J = ojson>
J parse_json_or_discarded(std::string_view text, bool ignore_comments = false) {
  if (json_too_deep_at(text, ignore_comments) != std::string_view::npos)
    return J(J::value_t::discarded);
  return J::parse(text, nullptr, /*allow_exceptions=*/false, ignore_comments);
}

// A value as text: a string as it is, null as "", anything else as compact JSON.
std::string json_text(const ojson& value);

// The members of a JSON object text, each value as its exact text, without building the
// values: a large answer can be passed on unparsed. Null when `text` is not one valid
// JSON object. Member names are decoded; a repeated name appears twice.
using JsonMemberTexts = std::vector<std::pair<std::string, std::string_view>>;
std::optional<JsonMemberTexts> object_member_texts(std::string_view text);

}  // namespace zephol

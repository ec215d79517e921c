// Reading method parameters. A required parameter that is absent fails with its key in
// single quotes ("'space_id'"); a params value that is not an object fails every read.
// A parameter of the wrong JSON type is never turned into something else: it fails with
// "'<key>' must be <kind>, not <what it is>" (for example "'space_id' must be text, not a
// number"), before the method has written anything. An optional parameter that is null
// counts as absent. Used by the bridge methods and the MCP tools alike.
#pragma once

#include <optional>
#include <string>

#include "util/json.h"

namespace zephol {

// Fails unless params is an object.
const ojson& params_object(const ojson& params);

// "a number", "an object", "null", ... : what a JSON value is, for messages.
std::string json_kind(const ojson& value);

// Checks a value given for `key` (null passes: it means absent); fails naming the key.
void expect_text(const std::string& key, const ojson& value);
void expect_object(const std::string& key, const ojson& value);
void expect_array(const std::string& key, const ojson& value);
// An array of objects whose `text_keys` are text when present (e.g. parents with role
// and target).
void expect_array_of_objects(const std::string& key, const ojson& value,
                             std::initializer_list<const char*> text_keys);

// Required text parameter; absent fails with "'<key>'", null or another type with the
// wrong-type message.
std::string param_string(const ojson& params, const std::string& key);
// Optional text parameter: `fallback` when absent or null.
std::string param_string_or(const ojson& params, const std::string& key,
                            const std::string& fallback = "");
std::optional<std::string> param_optional_string(const ojson& params, const std::string& key);
// Whole number (a fraction is cut); `fallback` when absent or null; anything but a JSON
// number fails, text holding digits included.
long long param_int_or(const ojson& params, const std::string& key, long long fallback);
double param_double_or(const ojson& params, const std::string& key, double fallback);
// Truth value of a parameter (JSON booleans, numbers, and truthy texts); `fallback` when absent.
bool param_bool_or(const ojson& params, const std::string& key, bool fallback);
// The raw value, or nullptr when absent.
const ojson* param_value(const ojson& params, const std::string& key);
// The raw value, or a JSON null when absent.
const ojson& param_value_or_null(const ojson& params, const std::string& key);

}  // namespace zephol

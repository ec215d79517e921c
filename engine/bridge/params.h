// Reading method parameters. A required parameter that is absent fails with its key in
// single quotes ("'space_id'"); a params value that is not an object fails every read.
#pragma once

#include <optional>
#include <string>

#include "util/json.h"

namespace zephol {

// Fails unless params is an object.
const ojson& params_object(const ojson& params);

// Required text parameter (a non-text value is turned into its JSON text).
std::string param_string(const ojson& params, const std::string& key);
// Optional text parameter: `fallback` when absent or null.
std::string param_string_or(const ojson& params, const std::string& key,
                            const std::string& fallback = "");
std::optional<std::string> param_optional_string(const ojson& params, const std::string& key);
// Whole number; `fallback` when absent or null; fails with a clear message when not a number.
long long param_int_or(const ojson& params, const std::string& key, long long fallback);
double param_double_or(const ojson& params, const std::string& key, double fallback);
// Truth value of a parameter (JSON booleans, numbers, and truthy texts); `fallback` when absent.
bool param_bool_or(const ojson& params, const std::string& key, bool fallback);
// The raw value, or nullptr when absent.
const ojson* param_value(const ojson& params, const std::string& key);

}  // namespace zephol

/*
 * Reads typed values out of a JSON params object and throws an Error that names the key when a
 * value does not fit. The param_ readers go through param_value, which first checks that params is
 * an object and then tells an absent key from a present one. The expect_ functions check a value
 * that the caller already holds. Type failures end in wrong_type, so their messages share one
 * wording.
 */
#include "bridge/params.h"

#include "util/error.h"
#include "util/text.h"

namespace zephol {

const ojson& params_object(const ojson& params) {
  if (!params.is_object()) throw Error("params must be an object");
  return params;
}

// The pointer refers into params and is valid only as long as params lives unchanged. A key that
// is present with null gives a pointer to that null, not nullptr.
const ojson* param_value(const ojson& params, const std::string& key) {
  const ojson& p = params_object(params);
  auto it = p.find(key);
  return it == p.end() ? nullptr : &*it;
}

const ojson& param_value_or_null(const ojson& params, const std::string& key) {
  // Static, so the reference returned for an absent key stays valid after the call.
  static const ojson none;
  const ojson* v = param_value(params, key);
  return v ? *v : none;
}

std::string json_kind(const ojson& v) {
  switch (v.type()) {
    case ojson::value_t::null: return "null";
    case ojson::value_t::object: return "an object";
    case ojson::value_t::array: return "an array";
    case ojson::value_t::string: return "text";
    case ojson::value_t::boolean: return "a boolean";
    case ojson::value_t::number_integer:
    case ojson::value_t::number_unsigned:
    case ojson::value_t::number_float: return "a number";
    default: return "an unknown value";
  }
}

namespace {

// Marked noreturn so that callers can use the value right after the check, knowing that its type
// fits.
[[noreturn]] void wrong_type(const std::string& key, const char* wanted, const ojson& v) {
  throw Error("'" + key + "' must be " + wanted + ", not " + json_kind(v));
}

const std::string& as_text(const std::string& key, const ojson& v) {
  if (!v.is_string()) wrong_type(key, "text", v);
  return v.get_ref<const std::string&>();
}

}  // namespace

void expect_text(const std::string& key, const ojson& v) {
  if (!v.is_null() && !v.is_string()) wrong_type(key, "text", v);
}

void expect_object(const std::string& key, const ojson& v) {
  if (!v.is_null() && !v.is_object()) wrong_type(key, "an object", v);
}

void expect_array(const std::string& key, const ojson& v) {
  if (!v.is_null() && !v.is_array()) wrong_type(key, "an array", v);
}

// Checks the list, then each item, then the named keys inside it; keys not listed are ignored.
// With key "parents" and text key "role", an item {"role": 5} fails with "'parents.role' must be
// text, not a number".
void expect_array_of_objects(const std::string& key, const ojson& v,
                             std::initializer_list<const char*> text_keys) {
  expect_array(key, v);
  if (v.is_null()) return;
  for (const ojson& item : v) {
    if (!item.is_object()) wrong_type(key, "an array of objects", v);
    for (const char* k : text_keys)
      if (auto it = item.find(k); it != item.end()) expect_text(key + "." + k, *it);
  }
}

std::string param_string(const ojson& params, const std::string& key) {
  const ojson* v = param_value(params, key);
  // Only absence is caught here. A present null goes on to as_text and fails there as a wrong
  // type.
  if (!v) throw Error("'" + key + "'");
  return as_text(key, *v);
}

std::string param_string_or(const ojson& params, const std::string& key,
                            const std::string& fallback) {
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return fallback;
  return as_text(key, *v);
}

std::optional<std::string> param_optional_string(const ojson& params, const std::string& key) {
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return std::nullopt;
  return as_text(key, *v);
}

long long param_int_or(const ojson& params, const std::string& key, long long fallback) {
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return fallback;
  if (!v->is_number()) wrong_type(key, "a number", *v);
  if (v->is_number_float()) {
    // The test is written as a negated range because NaN fails both comparisons and is thus
    // rejected too. The bounds lie just inside the range of long long, about 9.22e18. The cast
    // then cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    double d = v->get<double>();
    // Out of range (or not finite) would be undefined in the conversion.
    if (!(d > -9.2e18 && d < 9.2e18)) throw Error("'" + key + "' must be a whole number");
    return static_cast<long long>(d);
  }
  // The parser stores non-negative integers as unsigned, so values beyond long long can arrive
  // here and would turn negative in the conversion below.
  if (v->is_number_unsigned() && v->get<unsigned long long>() > 9'000'000'000'000'000'000ULL)
    throw Error("'" + key + "' must be a whole number");
  return v->get<long long>();
}

double param_double_or(const ojson& params, const std::string& key, double fallback) {
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return fallback;
  if (!v->is_number()) wrong_type(key, "a number", *v);
  return v->get<double>();
}

// Texts, arrays and objects count as true when they are not empty, so the text "false" is true
// while "" and [] are false.
bool param_bool_or(const ojson& params, const std::string& key, bool fallback) {
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return fallback;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) return !v->get<std::string>().empty();  // truth value of a text
  if (v->is_array() || v->is_object()) return !v->empty();
  return fallback;
}

}  // namespace zephol

#include "bridge/params.h"

#include "util/error.h"
#include "util/text.h"

namespace zephol {

const ojson& params_object(const ojson& params) {
  if (!params.is_object()) throw Error("params must be an object");
  return params;
}

const ojson* param_value(const ojson& params, const std::string& key) {
  const ojson& p = params_object(params);
  auto it = p.find(key);
  return it == p.end() ? nullptr : &*it;
}

namespace {
std::string as_text(const ojson& v) { return v.is_string() ? v.get<std::string>() : dump_compact(v); }
}  // namespace

std::string param_string(const ojson& params, const std::string& key) {
  const ojson* v = param_value(params, key);
  if (!v) throw Error("'" + key + "'");
  return as_text(*v);
}

std::string param_string_or(const ojson& params, const std::string& key,
                            const std::string& fallback) {
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return fallback;
  return as_text(*v);
}

std::optional<std::string> param_optional_string(const ojson& params, const std::string& key) {
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return std::nullopt;
  return as_text(*v);
}

long long param_int_or(const ojson& params, const std::string& key, long long fallback) {
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return fallback;
  if (v->is_number()) return v->get<long long>();
  if (v->is_string()) {
    try {
      size_t used = 0;
      std::string s = trim(v->get<std::string>());
      long long n = std::stoll(s, &used);
      if (used == s.size()) return n;
    } catch (const std::exception&) {
    }
  }
  throw Error("'" + key + "' must be a whole number");
}

double param_double_or(const ojson& params, const std::string& key, double fallback) {
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return fallback;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) {
    try {
      return std::stod(v->get<std::string>());
    } catch (const std::exception&) {
    }
  }
  throw Error("'" + key + "' must be a number");
}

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

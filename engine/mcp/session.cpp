#include "mcp/session.h"

#include <stdexcept>

#include "handlers/all_methods.h"
#include "sync/remote_error.h"
#include "util/error.h"
#include "util/text.h"

namespace zephol::mcp {

Session::Session() { register_all_methods(methods_); }

std::string norm(const std::string& name) { return replace_all(lower_unicode(name), " ", "_"); }

long long int_arg(const ojson& args, const char* key, long long fallback) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return fallback;
  if (it->is_number_integer()) return it->get<long long>();
  if (it->is_number_float()) return static_cast<long long>(it->get<double>());
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_string()) {
    std::string s = trim(it->get<std::string>());
    try {
      size_t used = 0;
      long long v = std::stoll(s, &used);
      if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("invalid literal for int() with base 10: '" + s + "'");
  }
  throw std::invalid_argument(std::string("'") + key + "' must be an integer");
}

std::string text_arg(const ojson& args, const char* key, const std::string& fallback) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return fallback;
  return it->is_string() ? it->get<std::string>() : dump_compact(*it);
}

std::string failure_kind(const std::exception& e) {
  if (dynamic_cast<const RemoteError*>(&e)) return "RemoteError";
  if (dynamic_cast<const std::invalid_argument*>(&e)) return "ValueError";
  if (dynamic_cast<const nlohmann::json::exception*>(&e)) return "JSONError";
  if (dynamic_cast<const Error*>(&e)) return "Error";
  return "Exception";
}

std::string error_text(const std::exception& e) {
  std::string message = e.what();
  // A space or file that does not exist is reported in its own words.
  bool missing = (message.rfind("Space '", 0) == 0 && message.find("not found") != std::string::npos) ||
                 message.find("No such file") != std::string::npos;
  if (missing) return "[ERROR] " + message;
  return "[ERROR] " + failure_kind(e) + ": " + message;
}

}  // namespace zephol::mcp

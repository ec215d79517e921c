/*
 * Reads tool arguments, normalises names and turns exceptions into the error texts that tools
 * answer with. The two argument readers hand over to the bridge parameter readers, so type checks
 * and fallbacks happen there. error_text takes the message from the exception and asks
 * failure_kind for a kind name, except when the message already says what is missing.
 */
#include "mcp/session.h"

#include <stdexcept>

#include "bridge/params.h"
#include "sync/remote_error.h"
#include "util/error.h"
#include "util/text.h"

namespace zephol::mcp {

std::string norm(const std::string& name) { return replace_all(lower_unicode(name), " ", "_"); }

long long int_arg(const ojson& args, const char* key, long long fallback) {
  return param_int_or(args, key, fallback);
}

std::string text_arg(const ojson& args, const char* key, const std::string& fallback) {
  return param_string_or(args, key, fallback);
}

std::string failure_kind(const std::exception& e) {
  // The first cast that matches names the kind, so a derived type has to be tested before its
  // base.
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

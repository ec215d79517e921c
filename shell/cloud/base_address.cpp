/*
 * Checks and normalises the workspace service address and keeps it as one member of a JSON
 * settings file. An address from the environment takes precedence over the stored one, and both go
 * through check_base_address whenever they are read. A result with empty url and empty error means
 * that no address is set, while a refusal carries an error text.
 */
#include "cloud/base_address.h"

#include <cctype>
#include <cstdlib>

#include "util/error.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/text.h"

namespace zephol::shell {

namespace {

constexpr const char* kMember = "cloud_base_url";

bool valid_port(const std::string& port) {
  // Five digits at most keep std::stoi within range: 99999 still converts and is then refused by
  // the range check.
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const int n = std::stoi(port);
  return n >= 1 && n <= 65535;
}

// Splits "host[:port]" (host possibly "[v6]"); false when malformed.
bool split_authority(const std::string& authority, std::string& host, std::string& port) {
  if (authority.empty()) return false;
  // An IPv6 host contains colons itself, so the port is looked for only after the bracket:
  // "[::1]:8080" gives host "[::1]" and port "8080".
  if (authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(0, close + 1);
    const std::string rest = authority.substr(close + 1);
    if (rest.empty()) return true;
    if (rest[0] != ':') return false;
    port = rest.substr(1);
    return valid_port(port);
  }
  // Splits at the first colon; a second one ends up in the port and fails its digit check, as in
  // "a:80:90".
  const size_t colon = authority.find(':');
  host = authority.substr(0, colon);
  if (colon != std::string::npos) {
    port = authority.substr(colon + 1);
    if (!valid_port(port)) return false;
  }
  if (host.empty()) return false;
  for (char c : host) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '.' || c == '-')) return false;
  }
  return true;
}

}  // namespace

CheckedAddress check_base_address(const std::string& text) {
  std::string url = trim(text);
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (url.empty()) return {"", ""};
  const CheckedAddress refused{
      "", "The workspace address must be https://… (or http:// to this computer only)"};
  // Refuses spaces, control characters and DEL anywhere inside the address; trim only dealt with
  // the ends.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return refused;
  std::string lower = url;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool https = lower.rfind("https://", 0) == 0;
  if (!https && lower.rfind("http://", 0) != 0) return refused;
  const size_t start = https ? 8 : 7;
  const size_t end = url.find('/', start);
  const std::string authority = lower.substr(start, end == std::string::npos ? end : end - start);
  // No user name or password in the address (it would be kept in clear), no query or
  // fragment (paths are appended to it).
  if (authority.find('@') != std::string::npos || url.find_first_of("?#\\") != std::string::npos)
    return refused;
  std::string host, port;
  if (!split_authority(authority, host, port)) return refused;
  if (!https && host != "127.0.0.1" && host != "localhost" && host != "[::1]") return refused;
  // Scheme and host in lower case, the path as typed.
  return {lower.substr(0, start) + authority + (end == std::string::npos ? "" : url.substr(end)),
          ""};
}

BaseAddressSetting::BaseAddressSetting(std::filesystem::path settings_file)
    : file_(std::move(settings_file)) {}

std::string BaseAddressSetting::effective() const {
  if (const char* env = std::getenv("ZEPHOL_CLOUD_URL"); env && *env) {
    CheckedAddress checked = check_base_address(env);
    // A variable that is set but refused gives an empty address; it does not fall back to the
    // stored one.
    return checked.error.empty() ? checked.url : "";
  }
  return stored();
}

std::string BaseAddressSetting::stored() const {
  auto text = read_file(file_);
  if (!text) return "";
  json settings = parse_json_or_discarded<json>(*text);
  if (!settings.is_object() || !settings.contains(kMember) || !settings[kMember].is_string())
    return "";
  // Checked again on reading, since the file can be changed outside this class.
  CheckedAddress checked = check_base_address(settings[kMember].get<std::string>());
  return checked.error.empty() ? checked.url : "";
}

void BaseAddressSetting::store(const std::string& url) {
  // A settings file that cannot be read is not overwritten (it may hold other settings).
  auto text = read_existing_file(file_);
  json settings = text ? parse_json_or_discarded<json>(*text) : json::object();
  // Content that is not a JSON object is replaced by a fresh one; otherwise the other members are
  // kept and only this one changes.
  if (!settings.is_object()) settings = json::object();
  if (url.empty())
    settings.erase(kMember);
  else
    settings[kMember] = url;
  write_file_atomic(file_, dump_file(settings), 0600);
}

}  // namespace zephol::shell

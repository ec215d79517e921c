#include "cloud/workspace_client.h"

#include <optional>

#include "util/error.h"
#include "util/http_client.h"
#include "util/text.h"
#include "util/json.h"

namespace zephol::shell {
namespace {

ojson failed(const std::string& reason) { return ojson{{"ok", false}, {"reason", reason}}; }

// The type is tested before get<bool>(), which throws on other types; {"ok":1} or a missing member
// counts as a failure.
bool answered_ok(const ojson& answer) {
  return answer.contains("ok") && answer["ok"].is_boolean() && answer["ok"].get<bool>();
}

// A number keeps its type, so an id of 7 stays 7; null, objects and other types become "".
ojson text_or_empty(const ojson& answer, const char* key) {
  if (answer.contains(key) && (answer[key].is_string() || answer[key].is_number()))
    return answer[key];
  return "";
}

}  // namespace

WorkspaceClient::WorkspaceClient(std::filesystem::path settings_file)
    : setting_(std::move(settings_file)) {}

// Reads the address once and looks up the token under that same string, so the two belong together
// even if the setting changes afterwards. An empty token stands for no credential store as well as
// for not signed in.
WorkspaceClient::Session WorkspaceClient::session() const {
  Session s;
  s.base_url = setting_.effective();
  if (s.base_url.empty() || !store_.available()) return s;
  if (auto token = store_.lookup(s.base_url)) s.token = *token;
  return s;
}

ojson WorkspaceClient::config() const {
  // Held over all three reads, so that signed_in speaks of the address reported beside it.
  MutexLock guard(mu_);
  const std::string base = setting_.effective();
  const bool keyring = store_.available();
  const bool signed_in = !base.empty() && keyring && store_.lookup(base).has_value();
  return ojson{{"configured", !base.empty()},
               {"base_url", base},
               {"keyring", keyring},
               {"signed_in", signed_in}};
}

void WorkspaceClient::forget_token_of(const std::string& base_url) {
  if (!base_url.empty() && store_.available()) store_.forget(base_url);
}

ojson WorkspaceClient::set_base_url(const std::string& url) {
  // Checked before the lock and before any write, so a refused address leaves the setting and the
  // token as they were.
  CheckedAddress checked = check_base_address(url);
  if (!checked.error.empty()) throw Error(checked.error);
  {
    MutexLock guard(mu_);
    // The two differ while ZEPHOL_CLOUD_URL overrides the file.
    const std::string old_stored = setting_.stored();
    const std::string old_effective = setting_.effective();
    if (checked.url != old_stored) {
      // Written first: if this throws, the old address still has its token.
      setting_.store(checked.url);
      forget_token_of(old_stored);
    }
    // While the variable is set the effective address does not move, so this step forgets nothing
    // then.
    if (setting_.effective() != old_effective) forget_token_of(old_effective);
  }
  // config() takes mu_ itself, so the block above has to release it first.
  return config();
}

std::optional<ojson> WorkspaceClient::exchange(const std::string& method, const std::string& base,
                                               const std::string& path, const ojson& body,
                                               const std::string& bearer,
                                               std::chrono::milliseconds timeout) {
  http::Request request;
  request.method = method;
  request.url = base + path;
  request.headers = {"Content-Type: application/json", "Accept: application/json"};
  if (!bearer.empty()) request.headers.push_back("Authorization: Bearer " + bearer);
  if (method == "POST") request.body = dump_compact(body);
  request.user_agent = "zephol-desktop";
  request.timeout = timeout;
  request.connect_timeout = std::chrono::milliseconds(std::min<long long>(timeout.count(), 15000));
  request.max_redirects = 0;  // the token and password go to the one address only
  http::Response answer;
  try {
    answer = http::fetch(request);
  } catch (const http::HttpError&) {
    return std::nullopt;  // libcurl's text may hold the address, never the body
  }
  // Whatever the status, a JSON object is the service's answer.
  ojson parsed = parse_json_or_discarded(answer.body);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

ojson WorkspaceClient::sign_in(const std::string& email, const std::string& password, bool create) {
  // Read once: the request goes to this address and the token is stored under it.
  const std::string base = setting_.effective();
  if (base.empty()) return failed("not_configured");
  // Without a store the token could not be kept: nothing is sent.
  if (!store_.available()) return failed("no_keyring");

  const std::string address = trim(email);
  ojson body{{"email", address}, {"password", password}};
  if (create) body["org"] = address.substr(0, address.find('@'));
  auto answer =
      exchange("POST", base, create ? "/auth/signup" : "/auth/login", body, "", request_timeout);
  if (!answer) return failed("network");
  if (!answered_ok(*answer)) {
    const auto& a = *answer;
    if (a.contains("reason") && a["reason"].is_string() && !a["reason"].get<std::string>().empty())
      return failed(a["reason"].get<std::string>());
    return failed("failed");
  }
  // Signed in only with a token to keep.
  if (!answer->contains("token") || !(*answer)["token"].is_string() ||
      (*answer)["token"].get<std::string>().empty())
    return failed("failed");
  {
    MutexLock guard(mu_);
    // The exchange ran without the lock. Storing now would keep a token for an address that is no
    // longer the one in use.
    if (setting_.effective() != base) return failed("not_configured");  // changed meanwhile
    if (!store_.store(base, (*answer)["token"].get<std::string>())) return failed("no_keyring");
  }
  ojson email_out = text_or_empty(*answer, "email");
  // An answer without an email, or with an empty one, falls back to the trimmed address that was
  // sent.
  if (email_out == "") email_out = address;
  return ojson{{"ok", true},
               {"email", email_out},
               {"org", text_or_empty(*answer, "org")},
               {"workspace_id", text_or_empty(*answer, "workspace_id")}};
}

// Purely local: the token is dropped from the credential store and no request is made.
void WorkspaceClient::sign_out() {
  MutexLock guard(mu_);
  forget_token_of(setting_.effective());
}

void WorkspaceClient::register_device(const std::string& fingerprint, const std::string& name) {
  Session s = session();
  if (s.base_url.empty() || s.token.empty()) return;
  // The token travels in the body here, as it does for switching and uploading; only workspaces()
  // sends it as a bearer header.
  exchange("POST", s.base_url, "/device/register",
           ojson{{"token", s.token}, {"fingerprint", fingerprint}, {"name", name}}, "",
           request_timeout);
}

ojson WorkspaceClient::workspaces() {
  Session s = session();
  if (s.base_url.empty()) return failed("not_configured");
  if (s.token.empty()) return failed("no_auth");
  auto answer = exchange("GET", s.base_url, "/workspaces", ojson(), s.token, request_timeout);
  // The service's object is passed on unchanged, its own {ok:false} included.
  return answer ? *answer : failed("network");
}

// The id goes into the request as the JSON value it came as, so a string stays a string and a
// number a number.
ojson WorkspaceClient::switch_workspace(const ojson& workspace_id) {
  Session s = session();
  if (s.base_url.empty()) return failed("not_configured");
  if (s.token.empty()) return failed("no_auth");
  auto answer =
      exchange("POST", s.base_url, "/workspace/switch",
               ojson{{"token", s.token}, {"workspace_id", workspace_id}}, "", request_timeout);
  return answer ? *answer : failed("network");
}

ojson WorkspaceClient::upload_pack(const std::string& name,
                                   const std::function<std::string()>& read_content) {
  Session s = session();
  if (s.base_url.empty()) return failed("not_configured");
  if (s.token.empty()) return failed("no_auth");
  // Comes after both checks, so a pack is not read for a request that would be turned down here.
  const std::string content = read_content();
  auto answer = exchange("POST", s.base_url, "/pack/upload",
                         ojson{{"token", s.token}, {"name", name}, {"content_b64", content}}, "",
                         upload_timeout);
  if (!answer) return failed("network");
  if (!answered_ok(*answer) && answer->contains("reason") && (*answer)["reason"] == "no_auth") {
    // The service no longer knows the token: forget it (if it is still this address's).
    MutexLock guard(mu_);
    if (setting_.effective() == s.base_url) {
      // An upload may take up to five minutes, long enough to sign in again meanwhile. Comparing
      // the tokens keeps a newer one from being dropped on account of the old one's rejection.
      auto current = store_.lookup(s.base_url);
      if (current && *current == s.token) store_.forget(s.base_url);
    }
  }
  return *answer;
}

}  // namespace zephol::shell

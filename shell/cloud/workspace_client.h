// The hosted-workspace client of the shell: the page asks, the shell sends (the page's
// content policy stays connect-src 'self'). Requests go to the one base address of the
// settings; the sign-in token lives in the credential store and never leaves the shell
// except to that address; the password is sent once and never kept or logged.
//
// Failures of the service never throw: the answers are {ok:false, reason} records with
// "not_configured", "no_keyring", "no_auth", "network" or the service's own reason.
// Thread-safe: settings and token changes are serialised, requests run in parallel.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "cloud/base_address.h"
#include "cloud/credential_store.h"
#include "util/json.h"
#include "util/mutex.h"

namespace zephol::shell {

class WorkspaceClient {
 public:
  explicit WorkspaceClient(std::filesystem::path settings_file);

  // {configured, base_url, keyring, signed_in}
  ojson config() const EXCLUDES(mu_);
  // Checks and keeps a new address ("" unsets) and answers as config(). A changed address
  // forgets the stored token (it belonged to another service). Throws zephol::Error with
  // the reason an address is refused.
  ojson set_base_url(const std::string& url) EXCLUDES(mu_);

  // {ok:true, email, org, workspace_id} or {ok:false, reason}.
  ojson sign_in(const std::string& email, const std::string& password, bool create) EXCLUDES(mu_);
  void sign_out() EXCLUDES(mu_);
  // Tells the service about this device; the outcome is ignored.
  void register_device(const std::string& fingerprint, const std::string& name);
  ojson workspaces();
  ojson switch_workspace(const ojson& workspace_id);
  // `read_content` gives the pack as base64; it runs only once the request can be made
  // (its failures propagate).
  ojson upload_pack(const std::string& name, const std::function<std::string()>& read_content)
      EXCLUDES(mu_);

  // Time limits of one exchange (tests shorten them).
  std::chrono::milliseconds request_timeout{30000};
  std::chrono::milliseconds upload_timeout{300000};

 private:
  struct Session {
    std::string base_url;
    std::string token;  // empty when not signed in
  };
  Session session() const;
  // One JSON exchange; its answer object, or nullopt on no answer or no JSON object.
  std::optional<ojson> exchange(const std::string& method, const std::string& base,
                                const std::string& path, const ojson& body,
                                const std::string& bearer, std::chrono::milliseconds timeout);
  void forget_token_of(const std::string& base_url) REQUIRES(mu_);

  // Read without the lock (the settings file is replaced whole, the credential store is
  // thread-safe), so not GUARDED_BY: mu_ orders their changes, and what a change reads.
  BaseAddressSetting setting_;
  CredentialStore store_;
  mutable Mutex mu_;
};

}  // namespace zephol::shell

/*
 * Keeps, finds and clears one token per base address through libsecret's blocking calls. The calls
 * share one schema whose only attribute is the address, so the string given to store must be
 * exactly the one later given to lookup or forget. Failures of these three end in a log line, not
 * an exception.
 */
#include "cloud/credential_store.h"

#include <libsecret/secret.h>

#include "util/log.h"

namespace zephol::shell {
namespace {

// The name takes part in matching because no flag turns that off. Changing it or the attribute
// would leave tokens kept earlier unfindable.
const SecretSchema* token_schema() {
  static const SecretSchema schema = {
      "com.zephol.personal.WorkspaceToken",
      SECRET_SCHEMA_NONE,
      {{"base_url", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// Takes a GError, logs what went wrong (never a secret: libsecret's texts name buses and
// objects) and frees it.
void report(GError* error, const char* doing) {
  // Callers pass their error unconditionally; null means nothing failed.
  if (!error) return;
  log_line(std::string("credential store: cannot ") + doing + ": " + error->message);
  g_error_free(error);
}

}  // namespace

bool CredentialStore::available() const {
  GError* error = nullptr;
  // Opening a session makes the service answer, not just the bus.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!service) {
    // Freed without a log line: a desktop with no Secret Service is an expected answer here.
    if (error) g_error_free(error);
    return false;
  }
  g_object_unref(service);
  return true;
}

bool CredentialStore::store(const std::string& base_url, const std::string& token) const {
  GError* error = nullptr;
  const std::string label = "ZEPHOL workspace sign-in (" + base_url + ")";
  // The trailing arguments are attribute name and value pairs, ended by nullptr.
  gboolean ok = secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                           token.c_str(), nullptr, &error, "base_url",
                                           base_url.c_str(), nullptr);
  report(error, "keep the sign-in");
  return ok;
}

std::optional<std::string> CredentialStore::lookup(const std::string& base_url) const {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(token_schema(), nullptr, &error, "base_url",
                                              base_url.c_str(), nullptr);
  report(error, "read the sign-in");
  // Null stands for a failure as well as for no stored token; only a failure has been logged.
  if (!secret) return std::nullopt;
  std::string token = secret;
  secret_password_free(secret);  // wipes the copy
  return token;
}

void CredentialStore::forget(const std::string& base_url) const {
  GError* error = nullptr;
  secret_password_clear_sync(token_schema(), nullptr, &error, "base_url", base_url.c_str(),
                             nullptr);
  report(error, "forget the sign-in");
}

}  // namespace zephol::shell

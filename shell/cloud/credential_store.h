// The desktop's credential store (Secret Service, through libsecret): the only code that
// calls libsecret. Holds the hosted-workspace token, one per base address, in the
// default collection. Thread-safe (libsecret's synchronous calls are).
//
// Every call talks to the session bus; none throws. Without a session bus or a Secret
// Service, available() is false and nothing is kept.
#pragma once

#include <optional>
#include <string>

namespace zephol::shell {

class CredentialStore {
 public:
  // True when a Secret Service answers on the session bus.
  bool available() const;
  // Stores the token for `base_url`, replacing an earlier one; false when it was not kept.
  bool store(const std::string& base_url, const std::string& token) const;
  std::optional<std::string> lookup(const std::string& base_url) const;
  // Forgets the token of `base_url` (nothing when there is none).
  void forget(const std::string& base_url) const;
};

}  // namespace zephol::shell

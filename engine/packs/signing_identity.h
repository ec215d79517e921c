// The user's Ed25519 signing identity: ~/.zephol/identity/id_ed25519 (PKCS #8 PEM,
// unencrypted, mode 0600 from its first byte; folder 0700). The first load creates
// it; two processes creating it at once end up sharing one key, never two.
// A loaded identity is immutable: sign() may be called from any thread.
#pragma once

#include <filesystem>
#include <string>

#include "util/crypto.h"

namespace zephol {

class SigningIdentity {
 public:
  // Loads the key from `dir`/id_ed25519, creating it when missing.
  static SigningIdentity load_or_create(const std::filesystem::path& dir);
  // The same for the home directory's identity folder.
  static SigningIdentity load_default();

  const std::string& public_key_hex() const { return public_hex_; }  // 64 hex
  std::string fingerprint() const { return public_hex_.substr(0, 16); }
  // 64-byte signature of `message`.
  std::string sign(std::string_view message) const { return key_.sign(message); }

 private:
  explicit SigningIdentity(crypto::Ed25519Key key);
  crypto::Ed25519Key key_;
  std::string public_hex_;
};

}  // namespace zephol

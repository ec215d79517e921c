// The one adapter over OpenSSL's libcrypto: digests (SHA-256, and SHA-1 for git object
// ids) and Ed25519 (PKCS #8 PEM keys). Every handle is owned with RAII; failures become
// zephol::Error. Thread-safe: no state is shared between calls.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zephol::crypto {

using Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  Digest finish();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

Digest sha256(std::string_view bytes);

enum class FileDigest { kSha1, kSha256 };
// The lower-case hex digest of `prefix` followed by the file's bytes, read in chunks
// (git's object id of a blob is SHA-1 of "blob <size>\0" + bytes). Fails naming the file
// when it cannot be read.
std::string file_digest_hex(const std::filesystem::path& path, FileDigest kind,
                            std::string_view prefix = {});
std::string to_hex(const uint8_t* data, size_t size);
template <size_t N>
std::string to_hex(const std::array<uint8_t, N>& a) { return to_hex(a.data(), N); }
// Decodes lower- or upper-case hex; nullopt-like empty result and false on malformed input.
bool from_hex(std::string_view hex, std::string* out);

// An Ed25519 private key.
class Ed25519Key {
 public:
  static Ed25519Key generate();
  static Ed25519Key from_pem(const std::string& pem);  // PKCS #8, unencrypted
  Ed25519Key(Ed25519Key&&) noexcept;
  Ed25519Key& operator=(Ed25519Key&&) noexcept;
  ~Ed25519Key();

  std::string to_pem() const;            // PKCS #8, unencrypted
  std::string public_key_raw() const;    // 32 bytes
  std::string sign(std::string_view message) const;  // 64 bytes

 private:
  explicit Ed25519Key(void* pkey) : pkey_(pkey) {}
  void* pkey_ = nullptr;  // EVP_PKEY*
};

// Verifies a 64-byte signature with a 32-byte raw public key; false on any malformed input.
bool ed25519_verify(std::string_view public_key_raw, std::string_view signature,
                    std::string_view message);

}  // namespace zephol::crypto

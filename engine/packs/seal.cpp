/*
 * Signs a pack's source rows and checks such signatures. Both directions reduce the rows to one
 * digest through pack_digest, so signer and verifier agree whatever order the rows arrive in. The
 * signature is made over the raw digest bytes, and the result of a check travels in a Seal, whose
 * two flags tell an absent signature from one that fails.
 */
#include "packs/seal.h"

#include <algorithm>

namespace zephol {

crypto::Digest pack_digest(std::vector<SourceRow> rows) {
  std::sort(rows.begin(), rows.end());
  crypto::Sha256 h;
  // The explicit length keeps the single NUL byte; built from the bare literal, the view would be
  // empty. With it, the rows ("ab", "c") and ("a", "bc") hash differently.
  const std::string_view nul("\0", 1);
  for (const auto& [id, content] : rows) {
    h.update(id);
    h.update(nul);
    h.update(content);
    h.update(nul);
  }
  return h.finish();
}

std::vector<std::pair<std::string, std::string>> sign_rows(const std::vector<SourceRow>& rows,
                                                           const SigningIdentity& identity) {
  crypto::Digest digest = pack_digest(rows);
  std::string sig = identity.sign(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  return {{"author_pubkey", identity.public_key_hex()},
          {"signature", crypto::to_hex(reinterpret_cast<const uint8_t*>(sig.data()), sig.size())},
          {"signed_digest", "sha256:" + crypto::to_hex(digest)}};
}

ojson Seal::to_json() const {
  ojson j;
  j["signed"] = is_signed;
  j["valid"] = valid;
  j["signed_by"] = is_signed ? ojson(signed_by) : ojson(nullptr);
  return j;
}

Seal verify_rows(const std::map<std::string, std::string>& manifest,
                 const std::vector<SourceRow>& rows) {
  auto get = [&](const char* key) {
    auto it = manifest.find(key);
    return it == manifest.end() ? std::string() : it->second;
  };
  std::string pub_hex = get("author_pubkey"), sig_hex = get("signature");
  Seal seal;
  if (pub_hex.empty() || sig_hex.empty()) return seal;
  seal.is_signed = true;
  seal.signed_by = pub_hex.substr(0, 16);
  std::string pub, sig;
  // Malformed hex returns with is_signed true and valid false, so the claimed signer stays
  // visible.
  if (!crypto::from_hex(pub_hex, &pub) || !crypto::from_hex(sig_hex, &sig)) return seal;
  crypto::Digest digest = pack_digest(rows);
  seal.valid = crypto::ed25519_verify(
      pub, sig, std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  return seal;
}

}  // namespace zephol

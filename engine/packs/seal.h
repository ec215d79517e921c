// Pack signatures. The digest covers only a pack's source rows, sorted, so that any
// rewrite of the SQLite file that keeps the sources keeps the signature valid.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "util/crypto.h"
#include "packs/signing_identity.h"
#include "util/json.h"

namespace zephol {

using SourceRow = std::pair<std::string, std::string>;  // shard id, content

// SHA-256 over the rows sorted by (shard id, content): id, NUL, content, NUL for each.
crypto::Digest pack_digest(std::vector<SourceRow> rows);

// The manifest entries a signature adds: author_pubkey, signature, signed_digest.
std::vector<std::pair<std::string, std::string>> sign_rows(const std::vector<SourceRow>& rows,
                                                           const SigningIdentity& identity);

struct Seal {
  bool is_signed = false;
  bool valid = false;
  std::string signed_by;  // empty when unsigned
  ojson to_json() const;  // signed, valid, signed_by (null when unsigned)
};

// Checks the signature entries of `manifest` against the rows (recomputing the digest).
Seal verify_rows(const std::map<std::string, std::string>& manifest,
                 const std::vector<SourceRow>& rows);

}  // namespace zephol

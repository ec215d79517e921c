// One fuzz input as a pack file received from someone else, through every read the
// engine makes of such a file: the untrusted open, the manifest, the statistics, the
// document and graph rebuilt from the rows, the searches, and the seal over the source
// rows. Any of them may refuse the file with an exception; none may crash, and nothing
// may be written through the untrusted connection. Shared by the libFuzzer target and
// the corpus replay test of the normal build.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "packs/seal.h"
#include "store/pack.h"
#include "store/sqlite.h"

namespace zephol::fuzzing {

using Fail = void (*)(const char* what);

inline void check_pack_input(std::string_view input, const std::filesystem::path& file, Fail fail) {
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  const std::string path = file.string();
  try {
    auto pack = ZepholPack::open_untrusted(path);
    (void)pack->manifest_get("name");
    (void)pack->stats();
    ZMDDocument doc = pack->to_document();
    for (const auto& [name, entity] : doc.entities)
      if (name.empty()) fail("entity with an empty name");
    (void)pack->hydrate();
    (void)pack->find("entity alpha", 5);
    (void)pack->phrase_hits("Entity 1", 5);
    (void)pack->find_hybrid("alpha beta gamma", nullptr, 5, nullptr);
    if (pack->has_sparse()) (void)pack->find_sparse({{"alpha", 1.0}, {"entiti", 0.5}}, 5);
    if (pack->has_dense()) (void)pack->find_dense(std::vector<float>(8, 0.25f), 5);
    bool wrote = false;
    try {
      pack->manifest_set("fuzz", "written");
      wrote = true;
    } catch (const std::exception&) {
    }
    if (wrote) fail("a write went through an untrusted pack");
    pack->close();
  } catch (const std::exception&) {
    // Refused: not a readable pack.
  }
  try {
    // The seal over the source rows, read the way a received pack's rows are read.
    auto db = sqlite::Database::open_untrusted(path);
    std::map<std::string, std::string> manifest;
    sqlite::Statement m = db->prepare("SELECT key, value FROM manifest");
    while (m.step() && manifest.size() < 1000) manifest[m.text(0)] = m.is_null(1) ? "" : m.text(1);
    std::vector<SourceRow> rows;
    sqlite::Statement s = db->prepare("SELECT shard_id, content FROM zmd_source ORDER BY rowid");
    while (s.step() && rows.size() < 10000)
      rows.emplace_back(s.is_null(0) ? "" : s.text(0), s.is_null(1) ? "" : s.text(1));
    Seal seal = verify_rows(manifest, rows);
    if (seal.valid && !seal.is_signed) fail("valid seal without a signature");
  } catch (const std::exception&) {
  }
  std::error_code ec;
  for (const char* suffix : {"-journal", "-wal", "-shm"})
    if (std::filesystem::exists(path + suffix, ec)) fail("reading left a file beside the pack");
}

}  // namespace zephol::fuzzing

// Where a model's files come from: the folder named by ZEPHOL_MODEL_DIR (offline; nothing
// is fetched), else the local cache ($XDG_CACHE_HOME/zephol/models/<repo>/<revision>, or
// ~/.cache/... without XDG_CACHE_HOME), filled on first use from the model hub
// ($ZEPHOL_MODEL_HUB_URL, else $HF_ENDPOINT, else the public hub). With HF_HUB_OFFLINE
// set nothing is fetched either; HF_HUB_ETAG_TIMEOUT bounds the listing request and
// HF_HUB_DOWNLOAD_TIMEOUT how long a download may stall (seconds, as the hub's own client
// reads them).
//
// Revisions. Downloads are pinned to one revision (a commit id of the model's
// repository) and the cache folder is named after it. The hub's listing of that revision
// gives every file's size and digest (SHA-256 for large files, the git blob id for small
// ones), and digests recorded here in advance must agree. A hub that does not know the
// pinned commit (a mirror that keeps only branches) is asked for "main" instead, and that
// revision is used only when every file to fetch is pinned and listed with exactly the
// pinned size and digest: the bytes are then the pinned revision's whatever the name, so
// they go into the pinned folder. A digest that differs is refused before anything is
// fetched. Files come from the hub's per-file download address
// (<hub>/<repo>/resolve/<revision>/<file>), each into "<name>.part", resumed from there
// after an interruption, checked against its size, its listed digest and its pinned
// SHA-256, and only then renamed into place, so the cache never holds a partial or
// unverified file. Only the fixed files of the model (JSON configs, the sentencepiece
// model, safetensors weights) are fetched; nothing executable or pickled. One process
// fetches a model at a time (a lock file in the model's cache folder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dense/embedding_model.h"

namespace zephol::dense {

// A file's content known in advance: the hub's listing must give exactly these.
struct PinnedFile {
  std::string sha256;   // hex, of the content
  int64_t size = -1;    // bytes; -1 when not pinned
  std::string blob_id;  // git blob id (hex), which the hub lists for small files; may be empty
};

struct ModelSource {
  std::string repo;      // e.g. "intfloat/multilingual-e5-large"
  std::string revision;  // pinned commit id
  std::vector<std::string> required_files;
  std::vector<std::string> optional_files;  // fetched when the revision has them
  EncodingOptions options;
  // Digests (and sizes) known in advance; a hub listing that disagrees is refused before
  // anything is fetched.
  std::map<std::string, PinnedFile> pinned;
};

// The known models; nullptr for any other name.
const ModelSource* find_model_source(const std::string& model_name);

// What EmbeddingModel::load does for a known model's source: finds or fetches its files
// and loads them.
std::unique_ptr<EmbeddingModel> load_model_from_source(const ModelSource& source,
                                                       const ProgressFn& progress);

// The folder that holds (or will hold) a model's files, honouring ZEPHOL_MODEL_DIR: with
// it, "<dir>/<repo>" when that holds config.json, else "<dir>" itself.
std::filesystem::path model_folder(const ModelSource& source);

// True when every required file of the named known model is already in its folder (the
// cache, or ZEPHOL_MODEL_DIR): loading it then fetches nothing.
bool model_files_present(const std::string& model_name);

// Makes sure every required file is in `folder`, fetching what is missing from the hub
// at `hub_url` (with ZEPHOL_MODEL_DIR set the caller passes an empty hub_url: a missing
// file then fails). Throws zephol::Error with a readable message.
void fetch_model_files(const ModelSource& source, const std::filesystem::path& folder,
                       const std::string& hub_url, const ProgressFn& progress);

// The hub address from ZEPHOL_MODEL_HUB_URL, else HF_ENDPOINT, else the public hub; no
// trailing "/". Empty when HF_HUB_OFFLINE asks for no downloads.
std::string model_hub_url();

// Hex digests of a file's content, for checking downloads.
std::string sha256_file(const std::filesystem::path& path);
std::string git_blob_id_file(const std::filesystem::path& path);

}  // namespace zephol::dense

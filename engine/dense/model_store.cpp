/*
 * Looks up the pinned source of a known model, picks the folder for its files and fills it over
 * HTTP when required files are absent. fetch_model_files drives the work: it checks the disk,
 * takes a lock, checks again, compares the hub's listing with the pins and passes files one by one
 * to fetch_one. That function streams into a .part file through write_part, with a Download record
 * carrying progress and failure between them, then verifies and renames. The folder is the only
 * lasting state: a file under its final name counts as done and is not hashed again here.
 */
#include "dense/model_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "util/crypto.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/http_client.h"
#include "util/json.h"

namespace zephol::dense {
namespace {

constexpr const char* kPublicHub = "https://huggingface.co";

// The list is built on the first call and lives until the program ends, so pointers into it from
// find_model_source stay valid. The order of the required files matters: they are fetched in that
// order, and the first absent one is named in the offline error.
const std::vector<ModelSource>& known_sources() {
  // The first entry pins only a digest, so its size stays -1 and is not compared; the second pins
  // both.
  static const std::vector<ModelSource> sources = {
      {kDefaultModel,
       "e8f8c211226b894fcb81acc59f3b34ba3efd5f42",
       {"config.json", "sentencepiece.bpe.model", "model.safetensors"},
       {"sentence_bert_config.json"},
       {"", "", false, 0},
       {{"model.safetensors", {"eaa086f0ffee582aeb45b36e34cdd1fe2d6de2bef61f8a559a1bbc9bd955917b"}}}},
      // The e5 models are trained with these prefixes and compared after normalising.
      {kMaxRecallModel,
       "3d7cfbdacd47fdda877c5cd8a79fbcc4f2a574f3",
       {"config.json", "sentencepiece.bpe.model", "model.safetensors"},
       {"sentence_bert_config.json"},
       {"query: ", "passage: ", true, 0},
       // As public listings of this revision give it.
       {{"model.safetensors",
         {"020afdebf2762b29fcaf286629a96c3b3b65af241f6a08226b1cfee60a21def6", 2'239'611'368}}}},
  };
  return sources;
}

// An unset variable and an empty one look the same to callers, which then use their default.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Options shared by every request: http(s) only, redirects followed (the hub sends large
// files to a content host), no total time limit but a stall limit.
http::Request hub_request(const std::string& url) {
  http::Request r;
  r.url = url;
  r.max_redirects = 10;
  r.connect_timeout = std::chrono::seconds(30);
  // A total time limit would break large files on slow lines: at 1 MB/s the 2,239,611,368 bytes of
  // the e5 weights take about 37 minutes.
  r.low_speed_bytes = 1024;
  r.low_speed_time = std::chrono::seconds(60);
  r.user_agent = "zephol-sidecar";
  return r;
}

// What the listing says about one file. list_revision fills one of the two digests, and that
// choice decides how verify hashes. A size of -1 or two empty digests means the listing gave
// nothing usable, and fetch_one then refuses the file.
struct RemoteFile {
  int64_t size = -1;
  std::string sha256;    // large (LFS) files
  std::string blob_id;   // small files: the git blob id
};

// The hub's listing of the revision's top folder: path -> size and digest.
std::map<std::string, RemoteFile> list_revision(const ModelSource& source, const std::string& hub) {
  const std::string url = hub + "/api/models/" + source.repo + "/tree/" + source.revision;
  http::Response answer;
  try {
    answer = http::fetch(hub_request(url));  // a listing is never over the 16 MiB cap
  } catch (const http::HttpError& e) {
    throw Error("cannot reach the model hub at " + hub + ": " + e.what());
  }
  const long status = answer.status;
  const std::string& body = answer.body;
  if (status != 200)
    throw Error("the model hub has no revision " + source.revision + " of " + source.repo +
                " (HTTP " + std::to_string(status) + ")");
  // With exceptions turned off, broken JSON gives a discarded value that is not an array, so bad
  // syntax and a wrong shape end in the same error.
  json listing = json::parse(body, nullptr, false);
  if (!listing.is_array()) throw Error("the model hub sent an unreadable file list for " + source.repo);
  std::map<std::string, RemoteFile> files;
  for (auto& entry : listing) {
    // Subfolders and entries without a usable path are skipped, not treated as errors.
    if (!entry.is_object() || entry.value("type", "") != "file" || !entry.contains("path") ||
        !entry["path"].is_string())
      continue;
    RemoteFile f;
    // For a large file the outer id belongs to the small pointer that git stores, not to the
    // content, so digest and size must come from the lfs object.
    if (entry.contains("lfs") && entry["lfs"].is_object()) {
      f.sha256 = entry["lfs"].value("oid", "");
      f.size = entry["lfs"].value("size", int64_t{-1});
    } else {
      f.blob_id = entry.value("oid", "");
      f.size = entry.value("size", int64_t{-1});
    }
    files[entry["path"].get<std::string>()] = f;
  }
  return files;
}

// State of one transfer, shared by fetch_one and the callback that receives its bytes. The
// expected size is that of the whole file, not of the requested range, and the byte count starts
// at what an earlier attempt left.
struct Download {
  FILE* out = nullptr;
  bool first = true;
  int64_t have = 0;      // bytes in the .part file
  int64_t expected = 0;
  int last_step = -1;
  std::string failure;
  const std::string* label = nullptr;
  const ProgressFn* progress = nullptr;
};

// Appends one piece to the partial file. Returning false asks for the transfer to stop, with the
// reason left in the failure field for fetch_one to report.
bool write_part(Download* d, long status, std::string_view piece) {
  const char* data = piece.data();
  const size_t bytes = piece.size();
  if (d->first) {
    d->first = false;
    // A 200 answer carries the file from byte 0. Appending it to the bytes already there would
    // duplicate the beginning, so the partial file is emptied first. The flush before the cut
    // keeps buffered bytes from landing in it afterwards.
    if (status == 200 && d->have > 0) {
      // The server ignored the range: start over.
      if (std::fflush(d->out) != 0 || ::ftruncate(::fileno(d->out), 0) != 0) {
        d->failure = "cannot restart the partial file";
        return false;
      }
      std::rewind(d->out);
      d->have = 0;
    } else if (status != 200 && status != 206) {
      d->failure = "HTTP " + std::to_string(status);
      return false;
    }
  }
  // Checked before writing, so the partial file never grows past the listed size: with 900 of 1000
  // bytes present, a piece of 200 is refused whole.
  if (d->have + static_cast<int64_t>(bytes) > d->expected) {
    d->failure = "the server sent more bytes than the file has";
    return false;
  }
  if (std::fwrite(data, 1, bytes, d->out) != bytes) {
    d->failure = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  d->have += static_cast<int64_t>(bytes);
  // Progress in tenths, rounded down: 250 of 1000 bytes is step 2, shown as 20%. An expected size
  // of 0 counts as finished, which avoids a division by zero.
  const int step = d->expected > 0 ? static_cast<int>(d->have * 10 / d->expected) : 10;
  // A line is sent only when the step changes, so many small pieces do not flood the receiver.
  // Starting from -1 lets step 0 be reported too.
  if (step != d->last_step && d->progress && *d->progress) {
    d->last_step = step;
    char line[256];
    std::snprintf(line, sizeof line, "downloading %s: %d%% (%.1f of %.1f MB)", d->label->c_str(),
                  step * 10, static_cast<double>(d->have) / 1e6,
                  static_cast<double>(d->expected) / 1e6);
    (*d->progress)(line);
  }
  return true;
}

// The size is compared first because it is cheap and gives a clearer message than a checksum
// mismatch for a short file.
void verify(const std::filesystem::path& file, const RemoteFile& remote, const std::string& label) {
  std::error_code ec;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(file, ec));
  if (ec || size != remote.size)
    throw Error("download of " + label + " is incomplete (" + std::to_string(ec ? 0 : size) +
                " of " + std::to_string(remote.size) + " bytes)");
  // Git's blob id is a SHA-1 over a short header and then the content: for a 12-byte file the
  // header is "blob 12" and a zero byte. The zero is added as a char because a string literal
  // would end before it.
  const std::string got = remote.sha256.empty()
                              ? crypto::file_digest_hex(file, crypto::FileDigest::kSha1, "blob " + std::to_string(size) + '\0')
                              : crypto::file_digest_hex(file, crypto::FileDigest::kSha256);
  const std::string& want = remote.sha256.empty() ? remote.blob_id : remote.sha256;
  if (got != want) throw Error("download of " + label + " is corrupt (checksum mismatch)");
}

// Used on the folder after a rename, so that the new name itself reaches the disk. It is best
// effort: a folder that cannot be opened is passed over without an error.
void fsync_path(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Brings one file into place by resuming or starting its .part file, verifying it and renaming it.
// The folder must exist and the caller must hold the download lock, since two writers on the same
// .part file would mix their bytes.
void fetch_one(const ModelSource& source, const std::filesystem::path& folder, const std::string& hub,
               const std::string& name, const RemoteFile& remote, const ProgressFn& progress) {
  const std::string label = source.repo + "/" + name;
  // Without a size and a digest the result could not be verified, so nothing is requested.
  if (remote.size < 0 || (remote.sha256.empty() && remote.blob_id.empty()))
    throw Error("the model hub lists no size or checksum for " + label);
  const auto final_path = folder / name;
  const auto part = folder / (name + ".part");
  std::error_code ec;
  int64_t have = std::filesystem::exists(part, ec)
                     ? static_cast<int64_t>(std::filesystem::file_size(part, ec))
                     : 0;
  // A partial file longer than the listed size cannot be a beginning of the right content, so it
  // is dropped and the download starts from zero.
  if (ec || have > remote.size) {
    std::filesystem::remove(part, ec);
    have = 0;
  }
  // When the partial file already has the full size, for instance after a stop just before the
  // rename, no request is made and the code goes straight to verification.
  if (have < remote.size) {
    if (have > 0 && progress) progress("resuming download of " + label + " at " + std::to_string(have) + " bytes");
    FILE* out = std::fopen(part.c_str(), have > 0 ? "ab" : "wb");
    if (!out) throw Error("cannot write " + part.string() + ": " + std::strerror(errno));
    // Closes the file on every way out of this block, including the throws, and before verify
    // reads it by path.
    std::unique_ptr<FILE, int (*)(FILE*)> closer(out, std::fclose);
    http::Request request =
        hub_request(hub + "/" + source.repo + "/resolve/" + source.revision + "/" + name);
    request.fail_on_http_error = true;
    // An open-ended range: with 1000 bytes present, "1000-" asks for byte 1000 to the end.
    if (have > 0) request.range = std::to_string(have) + "-";
    Download d;
    d.out = out;
    d.have = have;
    d.expected = remote.size;
    d.label = &label;
    d.progress = &progress;
    std::string transfer_failure;
    try {
      http::stream(request, [&d](long status, std::string_view piece) {
        return write_part(&d, status, piece);
      });
    } catch (const http::HttpError& e) {
      // The error is kept instead of thrown at once, so that the bytes received so far are flushed
      // and synced before the failure is reported.
      transfer_failure = e.what();
    }
    // Writes are buffered, so a full disk may show up only here. An earlier failure keeps its own
    // message.
    if (std::fflush(out) != 0 && d.failure.empty()) d.failure = std::strerror(errno);
    ::fsync(::fileno(out));
    if (!transfer_failure.empty() || !d.failure.empty()) {
      // Keep what arrived: the next attempt resumes from it.
      throw Error("download of " + label + " failed: " +
                  (d.failure.empty() ? transfer_failure : d.failure) +
                  " (it resumes on the next attempt)");
    }
  }
  try {
    verify(part, remote, label);
  } catch (...) {
    std::filesystem::remove(part, ec);  // a corrupt file must not be resumed
    throw;
  }
  // Both names are in one folder, so the rename replaces the name in one step and readers never
  // see half a file. If it fails, the verified .part file remains and the next attempt needs no
  // download.
  std::filesystem::rename(part, final_path, ec);
  if (ec) throw Error("cannot store " + final_path.string() + ": " + ec.message());
  fsync_path(folder);
  if (progress) progress("downloaded " + label);
}

}  // namespace

// Names must match exactly, including case. The result points into the static list and must not be
// freed.
const ModelSource* find_model_source(const std::string& model_name) {
  for (const auto& s : known_sources())
    if (s.repo == model_name) return &s;
  return nullptr;
}

bool is_known_model(const std::string& model_name) { return find_model_source(model_name) != nullptr; }

std::string model_hub_url() {
  std::string hub = env("ZEPHOL_MODEL_HUB_URL");
  if (hub.empty()) hub = kPublicHub;
  while (!hub.empty() && hub.back() == '/') hub.pop_back();
  return hub;
}

// Only chooses a path; creating the folder is left to fetch_model_files.
std::filesystem::path model_folder(const ModelSource& source) {
  const std::string offline = env("ZEPHOL_MODEL_DIR");
  if (!offline.empty()) {
    std::filesystem::path nested = std::filesystem::path(offline) / source.repo;
    std::error_code ec;
    if (std::filesystem::exists(nested / "config.json", ec)) return nested;
    return offline;
  }
  std::filesystem::path cache;
  const std::string xdg = env("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored, as the XDG base directory rules require, and HOME is
  // used instead.
  if (!xdg.empty() && std::filesystem::path(xdg).is_absolute()) {
    cache = xdg;
  } else {
    const std::string home = env("HOME");
    if (home.empty()) throw Error("cannot find a model cache folder: neither XDG_CACHE_HOME nor HOME is set");
    cache = std::filesystem::path(home) / ".cache";
  }
  // The revision is part of the path, so changing the pinned revision starts a new folder and
  // never mixes files of two revisions.
  return cache / "zephol" / "models" / source.repo / source.revision;
}

void fetch_model_files(const ModelSource& source, const std::filesystem::path& folder,
                       const std::string& hub_url, const ProgressFn& progress) {
  // Reads the disk anew on each call, which makes the second check under the lock meaningful. A
  // file that cannot be examined counts as missing.
  auto missing = [&](const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& n : names)
      if (!std::filesystem::is_regular_file(folder / n, ec)) out.push_back(n);
    return out;
  };
  // The usual case ends here, before a lock, a folder or a request is made, so a complete model
  // also loads from a read-only folder.
  if (missing(source.required_files).empty()) return;
  if (hub_url.empty()) {
    throw Error("the model folder " + folder.string() + " does not hold " +
                missing(source.required_files).front() + " of " + source.repo);
  }
  // The folder must exist first, because the lock file lives in it.
  ensure_dir(folder);
  FileLock lock(folder / ".download.lock");
  const auto need = missing(source.required_files);
  if (need.empty()) return;  // another process fetched them meanwhile
  if (progress) progress("fetching model " + source.repo + " (revision " + source.revision.substr(0, 8) + ")");
  const auto remote = list_revision(source, hub_url);
  // Required names are checked before the first download, so a listing without the weights fails
  // before time is spent on the other files.
  for (const auto& name : need)
    if (!remote.count(name))
      throw Error("the model hub's revision " + source.revision + " of " + source.repo +
                  " has no file " + name);
  for (const auto& [name, pin] : source.pinned) {
    auto it = remote.find(name);
    // A pinned file that is also required cannot be absent here, as the loop above would have
    // thrown.
    if (it == remote.end()) continue;
    // A file listed without an lfs entry has an empty SHA-256 and is therefore refused too.
    if (it->second.sha256 != pin.sha256)
      throw Error("the model hub lists " + source.repo + "/" + name +
                  " with another checksum than the pinned one; refusing to download it");
    if (pin.size >= 0 && it->second.size != pin.size)
      throw Error("the model hub lists " + source.repo + "/" + name + " with " +
                  std::to_string(it->second.size) + " bytes instead of the pinned " +
                  std::to_string(pin.size) + "; refusing to download it");
  }
  // Optional files first: once the required ones are all present nothing is fetched again.
  for (const auto& name : missing(source.optional_files)) {
    auto it = remote.find(name);
    if (it != remote.end()) fetch_one(source, folder, hub_url, name, it->second, progress);
  }
  for (const auto& name : need) fetch_one(source, folder, hub_url, name, remote.at(name), progress);
}

std::string sha256_file(const std::filesystem::path& path) {
  return crypto::file_digest_hex(path, crypto::FileDigest::kSha256);
}

// Gives the same id as "git hash-object" for the file's bytes. The size is read first because it
// is part of the hashed header.
std::string git_blob_id_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw Error("cannot read " + path.string());
  return crypto::file_digest_hex(path, crypto::FileDigest::kSha1, "blob " + std::to_string(size) + '\0');
}

}  // namespace zephol::dense

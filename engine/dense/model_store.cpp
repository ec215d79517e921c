/*
 * Finds a model's files on disk and, when a required one is missing, downloads what is needed so
 * that only checked bytes get their final names. fetch_model_files takes the folder's lock, lists
 * the revision, compares the listing with the pins and then calls fetch_one for each file, which
 * streams through write_part into a .part file, runs verify on it and renames it. The presence of
 * the required files is what marks a folder as complete, so their order relative to the optional
 * ones matters. Addresses, folders and time limits come from environment variables that are read
 * again at each use.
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
#include <optional>
#include <algorithm>
#include <cctype>

#include "util/crypto.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/http_client.h"
#include "util/json.h"

namespace zephol::dense {
namespace {

constexpr const char* kPublicHub = "https://huggingface.co";

// Built once, on the first call, and constant from then on, so find_model_source can hand out
// pointers into it. A pin without a blob id can be matched only by SHA-256, which is what the
// listing gives for large files.
const std::vector<ModelSource>& known_sources() {
  static const std::vector<ModelSource> sources = {
      {kDefaultModel,
       "e8f8c211226b894fcb81acc59f3b34ba3efd5f42",
       {"config.json", "sentencepiece.bpe.model", "model.safetensors"},
       {"sentence_bert_config.json"},
       {"", "", false, 0},
       // Every file of the revision is pinned, so a hub that serves it only as "main" can
       // be checked file by file.
       {{"config.json",
         {"6300193cb75e01cf80c96decef7187dfb33094d97cc1490b7ead6ff134476e4e", 645,
          "c06d5b49495f044e6380e68a60538be17a6bd5d1"}},
        {"sentence_bert_config.json",
         {"70f4448f31320443fe3557cacea5abf2dcc4915dda8c80646bec9f3bb0aa5a1f", 53,
          "5fd10429389515d3e5cccdeda08cae5fea1ae82e"}},
        {"sentencepiece.bpe.model",
         {"cfc8146abe2a0488e9e2a0c56de7952f7c11ab059eca145a0a727afce0db2865", 5'069'051}},
        {"model.safetensors",
         {"eaa086f0ffee582aeb45b36e34cdd1fe2d6de2bef61f8a559a1bbc9bd955917b", 470'641'600}}}},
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

// Unset and set-to-empty variables both come back as an empty string, and the callers treat both
// as not set.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A whole number of seconds from the environment, or `fallback` when unset or unusable.
std::chrono::seconds env_seconds(const char* name, std::chrono::seconds fallback) {
  const std::string text = env(name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Turns down text without a number, trailing characters as in "30s", zero, negative values and
  // NaN. NaN is why the test is written !(v > 0): v <= 0 would be false for it and let it through.
  if (end == text.c_str() || *end != '\0' || !(v > 0)) return fallback;
  // A day is more than any request needs; larger values mean "no limit" to the user.
  return std::chrono::seconds(static_cast<int64_t>(std::min(v, 86400.0)));
}

bool env_flag(const char* name) {
  std::string v = env(name);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127, which are negative
  // where plain char is signed.
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

// Options shared by every request: http(s) only, redirects followed (the hub sends large
// files to a content host), no total time limit but a stall limit.
http::Request hub_request(const std::string& url) {
  http::Request r;
  r.url = url;
  r.max_redirects = 10;
  r.connect_timeout = std::chrono::seconds(30);
  // The stall limit is this pair: a rate, and how long a transfer may stay below it, 60 seconds
  // unless the environment gives another value. A download of gigabytes may therefore take as long
  // as it needs while it keeps moving.
  r.low_speed_bytes = 1024;
  r.low_speed_time = env_seconds("HF_HUB_DOWNLOAD_TIMEOUT", std::chrono::seconds(60));
  r.user_agent = "zephol-sidecar";
  return r;
}

// One entry of the listing. list_revision fills at most one of the two digests, and an empty
// sha256 is how the rest of the code tells a small file from a large one. A size of -1 means that
// the listing gave none; fetch_one refuses such a file.
struct RemoteFile {
  int64_t size = -1;
  std::string sha256;    // large (LFS) files
  std::string blob_id;   // small files: the git blob id
};

// The hub's listing of a revision's top folder: path -> size and digest. nullopt when the
// hub answers that it has no such revision (any answer but 200).
std::optional<std::map<std::string, RemoteFile>> list_revision(const ModelSource& source,
                                                               const std::string& revision,
                                                               const std::string& hub) {
  const std::string url = hub + "/api/models/" + source.repo + "/tree/" + revision;
  http::Response answer;
  try {
    http::Request request = hub_request(url);
    request.timeout = env_seconds("HF_HUB_ETAG_TIMEOUT", std::chrono::seconds(300));
    answer = http::fetch(request);  // a listing is never over the 16 MiB cap
  } catch (const http::HttpError& e) {
    throw Error("cannot reach the model hub at " + hub + ": " + e.what());
  }
  // Only an answered request with another status makes the caller try "main"; a hub that could not
  // be reached has already thrown above.
  if (answer.status != 200) return std::nullopt;
  json listing = parse_json_or_discarded<json>(answer.body);
  // A body that does not parse comes back as a discarded value, which is not an array either, so
  // one test covers both cases.
  if (!listing.is_array()) throw Error("the model hub sent an unreadable file list for " + source.repo);
  std::map<std::string, RemoteFile> files;
  for (auto& entry : listing) {
    // Folders and malformed entries are passed over without an error. If a required file is lost
    // this way, fetch_model_files reports it as absent from the revision.
    if (!entry.is_object() || entry.value("type", "") != "file" || !entry.contains("path") ||
        !entry["path"].is_string())
      continue;
    RemoteFile f;
    // Git itself holds only a small pointer for an LFS file, so the digest and size of the real
    // content must come from the "lfs" object and not from the entry's own fields.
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

// The state of one transfer, which write_part updates piece by piece. The FILE belongs to
// fetch_one, which closes it. failure carries the reason out, because write_part can only return
// false to stop the stream.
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

// Appends one piece of the body to the .part file. On false the reason is in failure, and what was
// written before stays in the file.
bool write_part(Download* d, long status, std::string_view piece) {
  const char* data = piece.data();
  const size_t bytes = piece.size();
  // The status is judged once, before anything is written: 206 continues the file, 200 is the
  // whole file from byte 0, and any other status must not end up in the file as content.
  if (d->first) {
    d->first = false;
    if (status == 200 && d->have > 0) {
      // The server ignored the range: start over.
      if (std::fflush(d->out) != 0 || ::ftruncate(::fileno(d->out), 0) != 0) {
        d->failure = "cannot restart the partial file";
        return false;
      }
      // A resumed file is open in append mode, so writes go to its end, which the truncation has
      // moved to 0. have must return to 0 as well, or the size check below would count the
      // discarded bytes.
      std::rewind(d->out);
      d->have = 0;
    } else if (status != 200 && status != 206) {
      d->failure = "HTTP " + std::to_string(status);
      return false;
    }
  }
  // Tested before the write, so the .part file does not grow past the listed size: with 900 of
  // 1000 bytes present, a piece of 200 is refused whole.
  if (d->have + static_cast<int64_t>(bytes) > d->expected) {
    d->failure = "the server sent more bytes than the file has";
    return false;
  }
  if (std::fwrite(data, 1, bytes, d->out) != bytes) {
    d->failure = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  d->have += static_cast<int64_t>(bytes);
  // Progress goes in tenths, so a line is sent only when the tenth changes: 350 of 1000 bytes
  // gives step 3, shown as 30%. last_step starts at -1 so that step 0 is reported too. An expected
  // size of 0 counts as done, which avoids dividing by zero.
  const int step = d->expected > 0 ? static_cast<int>(d->have * 10 / d->expected) : 10;
  // progress is a pointer to a function object that may itself be empty, hence the two tests.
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

// Compares size, listed digest and pin in that order, the cheapest first, and throws at the first
// difference; removing the file is left to the caller. The pin of a large file needs no second
// look here, because fetch_model_files has already required the listed SHA-256 to equal it.
void verify(const std::filesystem::path& file, const RemoteFile& remote, const PinnedFile* pin,
            const std::string& label) {
  std::error_code ec;
  const auto size = static_cast<int64_t>(std::filesystem::file_size(file, ec));
  if (ec || size != remote.size)
    throw Error("download of " + label + " is incomplete (" + std::to_string(ec ? 0 : size) +
                " of " + std::to_string(remote.size) + " bytes)");
  // A git blob id is the SHA-1 of a header followed by the content. For a file of 645 bytes the
  // header is "blob 645" and a zero byte. Large files are hashed without a header.
  const std::string got = remote.sha256.empty()
                              ? crypto::file_digest_hex(file, crypto::FileDigest::kSha1, "blob " + std::to_string(size) + '\0')
                              : crypto::file_digest_hex(file, crypto::FileDigest::kSha256);
  const std::string& want = remote.sha256.empty() ? remote.blob_id : remote.sha256;
  if (got != want) throw Error("download of " + label + " is corrupt (checksum mismatch)");
  // Small files are listed by their git blob id; their pinned SHA-256 is checked here.
  if (pin && !pin->sha256.empty() && remote.sha256.empty() &&
      crypto::file_digest_hex(file, crypto::FileDigest::kSha256) != pin->sha256)
    throw Error("download of " + label + " differs from the pinned file (checksum mismatch)");
}

// Used on the folder after a rename, so that the new directory entry reaches the disk and not only
// the file's data. A path that cannot be opened is passed over.
void fsync_path(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void fetch_one(const ModelSource& source, const std::string& revision,
               const std::filesystem::path& folder, const std::string& hub,
               const std::string& name, const RemoteFile& remote, const ProgressFn& progress) {
  const std::string label = source.repo + "/" + name;
  // Without a size neither the resume point nor the end of the transfer can be judged, and without
  // a digest verify has nothing to compare with.
  if (remote.size < 0 || (remote.sha256.empty() && remote.blob_id.empty()))
    throw Error("the model hub lists no size or checksum for " + label);
  const auto final_path = folder / name;
  const auto part = folder / (name + ".part");
  std::error_code ec;
  int64_t have = std::filesystem::exists(part, ec)
                     ? static_cast<int64_t>(std::filesystem::file_size(part, ec))
                     : 0;
  // A leftover longer than the listed file cannot be its beginning, so the download starts again
  // from 0. One of exactly the listed size skips the transfer and goes straight to verify.
  if (ec || have > remote.size) {
    std::filesystem::remove(part, ec);
    have = 0;
  }
  if (have < remote.size) {
    if (have > 0 && progress) progress("resuming download of " + label + " at " + std::to_string(have) + " bytes");
    FILE* out = std::fopen(part.c_str(), have > 0 ? "ab" : "wb");
    if (!out) throw Error("cannot write " + part.string() + ": " + std::strerror(errno));
    // Closes the file on the throw below and at the end of this block, so it is closed before
    // verify reads it by its path.
    std::unique_ptr<FILE, int (*)(FILE*)> closer(out, std::fclose);
    http::Request request =
        hub_request(hub + "/" + source.repo + "/resolve/" + revision + "/" + name);
    request.fail_on_http_error = true;
    // An open-ended range: with 1000 bytes present, "1000-" asks for everything from offset 1000
    // on. write_part deals with a server that sends the whole file instead.
    if (have > 0) request.range = std::to_string(have) + "-";
    Download d;
    d.out = out;
    d.have = have;
    d.expected = remote.size;
    d.label = &label;
    d.progress = &progress;
    std::string transfer_failure;
    // The exception is held back so that what has arrived is flushed and synced first, and so that
    // a more exact reason from write_part can take the place of the transport's message.
    try {
      http::stream(request, [&d](long status, std::string_view piece) {
        return write_part(&d, status, piece);
      });
    } catch (const http::HttpError& e) {
      transfer_failure = e.what();
    }
    // A full disk may show only when the buffer is written out, so the flush is checked as well as
    // each fwrite. An earlier reason is kept, as it is the cause.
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
    // A file without a pin is checked against the hub's listing alone.
    auto pin = source.pinned.find(name);
    verify(part, remote, pin == source.pinned.end() ? nullptr : &pin->second, label);
  } catch (...) {
    std::filesystem::remove(part, ec);  // a corrupt file must not be resumed
    throw;
  }
  // Both names are in one folder, so the rename is a single step: another process sees either no
  // file or the whole verified one.
  std::filesystem::rename(part, final_path, ec);
  if (ec) throw Error("cannot store " + final_path.string() + ": " + ec.message());
  fsync_path(folder);
  if (progress) progress("downloaded " + label);
}

}  // namespace

// The match is exact, case included. The result points into the static table, so the caller must
// not free it.
const ModelSource* find_model_source(const std::string& model_name) {
  for (const auto& s : known_sources())
    if (s.repo == model_name) return &s;
  return nullptr;
}

bool is_known_model(const std::string& model_name) { return find_model_source(model_name) != nullptr; }

std::string model_hub_url() {
  std::string hub = env("ZEPHOL_MODEL_HUB_URL");
  // Read after ZEPHOL_MODEL_HUB_URL and before HF_ENDPOINT: an address in the first wins over the
  // offline switch, one in the second does not.
  if (hub.empty() && env_flag("HF_HUB_OFFLINE")) return std::string();
  if (hub.empty()) hub = env("HF_ENDPOINT");
  if (hub.empty()) hub = kPublicHub;
  while (!hub.empty() && hub.back() == '/') hub.pop_back();
  return hub;
}

std::filesystem::path model_folder(const ModelSource& source) {
  const std::string offline = env("ZEPHOL_MODEL_DIR");
  if (!offline.empty()) {
    std::filesystem::path nested = std::filesystem::path(offline) / source.repo;
    std::error_code ec;
    // config.json alone decides between the nested and the flat layout. With the error_code
    // overload, a path that cannot be examined counts as absent instead of throwing.
    if (std::filesystem::exists(nested / "config.json", ec)) return nested;
    return offline;
  }
  std::filesystem::path cache;
  const std::string xdg = env("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored, as the XDG specification asks; the cache would otherwise
  // move with the working directory.
  if (!xdg.empty() && std::filesystem::path(xdg).is_absolute()) {
    cache = xdg;
  } else {
    const std::string home = env("HOME");
    if (home.empty()) throw Error("cannot find a model cache folder: neither XDG_CACHE_HOME nor HOME is set");
    cache = std::filesystem::path(home) / ".cache";
  }
  // The revision is part of the path, so a new pin starts with an empty folder and files of two
  // revisions do not mix.
  return cache / "zephol" / "models" / source.repo / source.revision;
}

namespace {

// The files of `names` that `folder` does not hold.
std::vector<std::string> missing_files(const std::filesystem::path& folder,
                                       const std::vector<std::string>& names) {
  // Looks at presence only, not at content, and keeps the order of names, so front() is the first
  // file missing.
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& n : names)
    if (!std::filesystem::is_regular_file(folder / n, ec)) out.push_back(n);
  return out;
}

}  // namespace

bool model_files_present(const std::string& model_name) {
  const ModelSource* source = find_model_source(model_name);
  if (!source) return false;
  // model_folder throws when the environment names no place for a cache; for this yes-or-no
  // question that simply means no.
  try {
    return missing_files(model_folder(*source), source->required_files).empty();
  } catch (const Error&) {
    return false;
  }
}

void fetch_model_files(const ModelSource& source, const std::filesystem::path& folder,
                       const std::string& hub_url, const ProgressFn& progress) {
  auto missing = [&](const std::vector<std::string>& names) { return missing_files(folder, names); };
  // Comes before the folder is created or locked, so a complete folder may be read-only and needs
  // no hub. Missing optional files alone do not start a download.
  if (missing(source.required_files).empty()) return;
  if (hub_url.empty()) {
    throw Error("the model folder " + folder.string() + " does not hold " +
                missing(source.required_files).front() + " of " + source.repo +
                (std::getenv("ZEPHOL_MODEL_DIR") || !env_flag("HF_HUB_OFFLINE")
                     ? std::string()
                     : std::string(" and HF_HUB_OFFLINE forbids downloading it")));
  }
  ensure_dir(folder);
  FileLock lock(folder / ".download.lock");
  // The first look was made without the lock and may be out of date by now, so the list that is
  // worked through is taken again under it.
  const auto need = missing(source.required_files);
  if (need.empty()) return;  // another process fetched them meanwhile
  if (progress) progress("fetching model " + source.repo + " (revision " + source.revision.substr(0, 8) + ")");
  // The name used towards the hub, which may become "main" below; the folder keeps the name of the
  // pinned revision.
  std::string revision = source.revision;
  auto listed = list_revision(source, revision, hub_url);
  if (!listed) {
    revision = "main";
    listed = list_revision(source, revision, hub_url);
    if (!listed)
      throw Error("the model hub has no revision " + source.revision + " of " + source.repo +
                  " (nor a main revision)");
    if (progress)
      progress("the model hub serves " + source.repo + " as main, not as " +
               source.revision.substr(0, 8) + "; taking it only where every file is the pinned one");
  }
  const auto& remote = *listed;
  for (const auto& name : need)
    if (!remote.count(name))
      throw Error("the model hub's revision " + revision + " of " + source.repo +
                  " has no file " + name);
  // An optional file that the revision lacks is left out without an error, unlike a required one.
  std::vector<std::string> optional;
  for (const auto& name : missing(source.optional_files))
    if (remote.count(name)) optional.push_back(name);
  // Goes through every pin, not just those of the files to fetch, so a listing that disagrees
  // about a file already present is refused as well.
  for (const auto& [name, pin] : source.pinned) {
    auto it = remote.find(name);
    if (it == remote.end()) continue;
    const RemoteFile& listed_file = it->second;
    const bool lfs = !listed_file.sha256.empty();
    // Each kind is compared by the digest the listing carries for it. A small file pinned without
    // a blob id passes here and is held to its SHA-256 in verify, after the download.
    if ((lfs && listed_file.sha256 != pin.sha256) ||
        (!lfs && !pin.blob_id.empty() && listed_file.blob_id != pin.blob_id))
      throw Error("the model hub lists " + source.repo + "/" + name +
                  " with another checksum than the pinned one; refusing to download it");
    if (pin.size >= 0 && listed_file.size != pin.size)
      throw Error("the model hub lists " + source.repo + "/" + name + " with " +
                  std::to_string(listed_file.size) + " bytes instead of the pinned " +
                  std::to_string(pin.size) + "; refusing to download it");
  }
  if (revision != source.revision) {
    // Another name than the pin: only bytes that are checkably the pinned ones will do.
    std::vector<std::string> fetched = need;
    fetched.insert(fetched.end(), optional.begin(), optional.end());
    for (const auto& name : fetched) {
      auto pin = source.pinned.find(name);
      const bool lfs = !remote.at(name).sha256.empty();
      // The loop above has already compared the pins with the listing, so here it is enough that a
      // pin, its size and the right kind of digest exist. For a small file that is the blob id,
      // since the listing has no SHA-256 to compare.
      if (pin == source.pinned.end() || pin->second.size < 0 ||
          (lfs ? pin->second.sha256.empty() : pin->second.blob_id.empty()))
        throw Error("the model hub has no revision " + source.revision + " of " + source.repo +
                    ", and its main revision's " + name +
                    " cannot be checked against a pinned digest; refusing to download it");
    }
  }
  // Optional files first: once the required ones are all present nothing is fetched again.
  for (const auto& name : optional)
    fetch_one(source, revision, folder, hub_url, name, remote.at(name), progress);
  // If one of these fails, the files stored before it stay, and the next call fetches only the
  // rest.
  for (const auto& name : need)
    fetch_one(source, revision, folder, hub_url, name, remote.at(name), progress);
}

std::string sha256_file(const std::filesystem::path& path) {
  return crypto::file_digest_hex(path, crypto::FileDigest::kSha256);
}

std::string git_blob_id_file(const std::filesystem::path& path) {
  std::error_code ec;
  // The size goes into the header that is hashed ahead of the content, so it has to be known
  // first.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw Error("cannot read " + path.string());
  return crypto::file_digest_hex(path, crypto::FileDigest::kSha1, "blob " + std::to_string(size) + '\0');
}

}  // namespace zephol::dense

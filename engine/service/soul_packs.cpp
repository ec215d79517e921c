#include "service/soul_packs.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <ctime>

#include "core/config.h"
#include "core/head_documents.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "packs/signing_identity.h"
#include "service/engine_service.h"
#include "store/pack.h"
#include "util/error.h"
#include "util/text.h"

namespace zephol {

namespace fs = std::filesystem;

// A shard id becomes the file soul/<id>.md: it must be one plain file name.
bool safe_shard_id(const std::string& id) {
  // With ".md" added, 200 bytes stay below the 255-byte limit that common file systems set for one
  // name.
  if (id.empty() || id.size() > 200) return false;
  if (id == "." || id == ".." || id.find("..") != std::string::npos) return false;
  // Unsigned, so that the bytes of UTF-8 names count as 0x80 and above and pass; as signed values
  // they would be negative and fail the test against 0x20.
  for (unsigned char c : id) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  }
  // Lowercased first, so ".GIT" is refused like ".git"; the prefix test also covers names such as
  // ".gitignore".
  std::string lowered = lower_ascii(id);
  if (lowered.starts_with(".git")) return false;
  return true;
}

static bool is_hangul_syllable_at(const std::string& s, size_t i, size_t* len) {
  // U+AC00..U+D7A3 encode as EA B0 80 .. ED 9E A3.
  if (i + 2 >= s.size()) return false;
  unsigned char a = s[i], b = s[i + 1], c = s[i + 2];
  if ((a & 0xF0) != 0xE0 || (b & 0xC0) != 0x80 || (c & 0xC0) != 0x80) return false;
  // Joins the payload bits of the three bytes: EA B0 80 gives A000 + C00 + 0 = AC00, the first
  // syllable.
  char32_t cp = ((a & 0x0F) << 12) | ((b & 0x3F) << 6) | (c & 0x3F);
  if (cp < 0xAC00 || cp > 0xD7A3) return false;
  *len = 3;
  return true;
}

// Keeps ASCII letters and digits, ".", "_", "-" and Hangul syllables, and turns each run of other
// bytes into one dash. "Soul: My Pack!" becomes "Soul-My-Pack-", then "soul-my-pack" once the
// outer dashes are cut and the letters lowered.
std::string soul_space_id(const std::string& wanted) {
  std::string in = trim(wanted), out;
  bool in_run = false;
  for (size_t i = 0; i < in.size();) {
    unsigned char c = in[i];
    size_t len = 0;
    // The limit at 0x80 matters because isalnum depends on the locale and may accept single bytes
    // of a longer character.
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
      in_run = false;
      ++i;
    } else if (c == '.' || c == '_' || c == '-') {
      out += static_cast<char>(c);
      in_run = false;
      ++i;
    } else if (is_hangul_syllable_at(in, i, &len)) {
      out.append(in, i, len);
      in_run = false;
      i += len;
    } else {
      // in_run covers only replaced bytes, so dashes already in the input are not merged: "a--b"
      // stays as it is.
      if (!in_run) out += '-';
      in_run = true;
      ++i;
    }
  }
  size_t b = out.find_first_not_of('-');
  // Nothing but dashes, or nothing at all, is left.
  if (b == std::string::npos) return "soul";
  size_t e = out.find_last_not_of('-');
  out = lower_ascii(out.substr(b, e - b + 1));
  return out.empty() ? "soul" : out;
}

// The whole number at the end of a shard id, 0 when it does not end in digits.
static unsigned long long trailing_number(const std::string& id) {
  size_t i = id.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(id[i - 1]))) --i;
  std::string digits = id.substr(i);
  if (digits.empty()) return 0;
  // Eighteen digits always fit in 64 bits, while stoull throws on a number that does not; of a
  // longer run the last digits count.
  if (digits.size() > 18) digits = digits.substr(digits.size() - 18);
  return std::stoull(digits);
}

// Orders by number, so "shard_2" comes before "shard_10", which sorting as text would reverse. Ids
// without final digits count as 0 and come first, and the stable sort keeps equal numbers in their
// given order.
std::vector<std::pair<std::string, std::string>> shards_in_mount_order(
    std::vector<std::pair<std::string, std::string>> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return trailing_number(a.first) < trailing_number(b.first);
  });
  return rows;
}

namespace {

std::string stamp_utc() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // gmtime_r fills the caller's struct, whereas gmtime shares one buffer between threads.
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

uint64_t file_size_or_zero(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

void require_existing(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw Error(path);
}

std::vector<SourceRow> as_rows(const PackContents& c) {
  return std::vector<SourceRow>(c.sources.begin(), c.sources.end());
}

}  // namespace

// Undoes the name given on export: "team__20250302-091500" yields "team". A stem without "__" is
// used whole.
std::string pack_namespace(const fs::path& path) {
  std::string stem = path.stem().string();
  size_t at = stem.find("__");
  return at == std::string::npos ? stem : stem.substr(0, at);
}

Seal verify_pack_file(const std::string& path) {
  require_existing(path);
  PackContents c = read_pack_contents(path);
  return verify_rows(c.manifest, as_rows(c));
}

namespace {

// A pack being written: "." + the final name + ".tmp-<pid>-<n>", in the final folder (so
// that the rename is atomic). The leading dot and the ending keep it out of every pack
// list.
constexpr const char* kPackTempMark = ".tmp-";

fs::path temp_path_for(const fs::path& final_path) {
  static std::atomic<unsigned> counter{0};
  return final_path.parent_path() /
         ("." + final_path.filename().string() + kPackTempMark + std::to_string(::getpid()) +
          "-" + std::to_string(counter++));
}

void remove_database_files(const fs::path& db) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(db.string() + suffix, ec);
}

// Flushes a folder's entries (a rename in it) to disk; SQLite has flushed the file itself.
void sync_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Removes what exports killed before their rename left in `dir`: temporaries (and their
// journals) whose process is gone, of any pack or, with `final_name`, of that one only.
// Those of a running export (this one's or another engine's) stay.
void clear_dead_temporaries(const fs::path& dir, const std::string& final_name = "") {
  std::error_code ec;
  std::vector<fs::path> dead;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.ends_with("-journal")) continue;  // removed with its database below
    size_t mark = name.rfind(kPackTempMark);
    if (name.empty() || name[0] != '.' || mark == std::string::npos) continue;
    if (!final_name.empty() && name.compare(1, mark - 1, final_name) != 0) continue;
    std::string rest = name.substr(mark + std::strlen(kPackTempMark));
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos) continue;
    if (!std::all_of(rest.begin(), rest.begin() + static_cast<long>(dash),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
      continue;
    pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) dead.push_back(it->path());
  }
  for (const auto& p : dead) remove_database_files(p);
}

}  // namespace

ExportedPack export_space_pack(const MemoryRepository& repo, const std::string& out_path) {
  const std::string id = repo.space_id();
  const std::string stamp = stamp_utc();
  fs::path path;
  if (!out_path.empty()) {
    path = fs::absolute(out_path);
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw Error(out_path + " is a directory");
    clear_dead_temporaries(path.parent_path(), path.filename().string());
  } else {
    ensure_data_root();
    fs::create_directories(paths().packs_dir);
    clear_dead_temporaries(paths().packs_dir);
    std::string name = id;
    std::replace(name.begin(), name.end(), '/', '_');
    path = paths().packs_dir / (name + "__" + stamp + kPackExtension);
  }

  // Written and signed under a temporary name, then renamed over the final one: a pack
  // under its final name is always complete and sealed, and an earlier pack at
  // `out_path` survives an export that is killed or fails.
  const fs::path temp = temp_path_for(path);
  remove_database_files(temp);
  ExportedPack exported;
  try {
    UserIdentity user = get_user_identity();
    exported.stats =
        export_pack(ordered_head_texts(repo), temp.string(),
                    {{"name", id}, {"space", id}, {"owner", user.user_name}, {"created", stamp}});
    SigningIdentity identity = SigningIdentity::load_default();
    PackContents written = read_pack_contents(temp.string());
    auto entries = sign_rows(as_rows(written), identity);
    {
      auto pack = ZepholPack::open(temp.string());
      for (const auto& [key, value] : entries) pack->manifest_set(key, value);
      pack->close();
    }
    exported.signed_by = identity.fingerprint();
    // A journal left beside the old file would be played back into the new one.
    std::error_code ec;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(path.string() + suffix, ec);
    fs::rename(temp, path);
    sync_folder(path.parent_path());
  } catch (...) {
    remove_database_files(temp);
    throw;
  }
  exported.path = path;
  exported.size = file_size_or_zero(path);
  return exported;
}

std::vector<ListedPack> list_packs() {
  ensure_data_root();
  fs::create_directories(paths().packs_dir);
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(paths().packs_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code type_ec;
    // Hidden names are exports still being written (see temp_path_for).
    if (name.ends_with(kPackExtension) && !name.starts_with(".") && it->is_regular_file(type_ec))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  std::vector<ListedPack> packs;
  for (const fs::path& file : files) {
    try {
      auto pack = ZepholPack::open_untrusted(file.string());
      std::string name = pack->manifest_get("name").value_or("");
      if (name.empty()) name = file.stem().string();
      std::string owner = pack->manifest_get("owner").value_or("");
      ojson stats = pack->stats();
      pack->close();
      packs.push_back({file, name, owner, file_size_or_zero(file), stats});
    } catch (const std::exception&) {
      // Not a readable pack: left out of the list.
    }
  }
  return packs;
}

MountedSoul mount_pack_as_space(const std::string& path, const std::string& wanted_id) {
  require_existing(path);
  PackContents contents = read_pack_contents(path);
  if (contents.sources.empty())
    throw Error(
        "this pack carries no ZMD source (legacy or empty pack) — re-export it from a current "
        "ZEPHOL");
  for (const auto& [shard, text] : contents.sources) {
    if (!safe_shard_id(shard)) throw Error("pack holds an unsafe shard id; nothing was imported");
  }
  // The name comes from someone else's file and becomes the creating commits' subjects.
  std::string soul_name =
      contents.manifest.count("name") ? one_line_text(contents.manifest["name"]) : "";
  if (soul_name.empty()) soul_name = pack_namespace(path);

  std::string base = soul_space_id(wanted_id.empty() ? "soul-" + soul_name : wanted_id);
  std::string id = base;
  std::error_code ec;
  for (int n = 2; fs::exists(space_dir(id), ec); ++n) id = base + "-" + std::to_string(n);

  Seal seal = verify_rows(contents.manifest, as_rows(contents));
  auto rows = shards_in_mount_order(contents.sources);

  UserIdentity user = get_user_identity();
  MemoryRepository repo = MemoryRepository::create(id, soul_name, user.user_id);
  for (const auto& [shard, text] : rows) repo.write("soul/" + shard + ".md", text);
  std::string filename = fs::path(path).filename().string();
  std::string sha = repo.commit(
      first_chars("Mount soul: " + soul_name, 72), {{"ZCP-Type", "context_init"}},
      "Imported from " + filename + " — " + std::to_string(rows.size()) + " source documents.");
  return {id, soul_name, rows.size(), sha, seal};
}

}  // namespace zephol

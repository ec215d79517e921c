// Pack methods: export a space's head into a signed pack file, list, preview and verify
// pack files, and mount a pack's source documents as a new local space.
//
// A pack may come from anyone: it is opened read-only (never created), in SQLite's
// defensive mode, with bounded reads, and its shard ids are checked before anything is
// written, so that no file can land outside the new space's soul/ folder.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include "bridge/params.h"
#include "bridge/registry.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "handlers/pack_import.h"
#include "handlers/space_context.h"
#include "packs/seal.h"
#include "packs/signing_identity.h"
#include "service/engine_service.h"
#include "store/pack.h"
#include "util/error.h"
#include "util/text.h"
#include "writing/commit_writer.h"

namespace zephol {

// A shard id becomes the file soul/<id>.md: it must be one plain file name.
bool safe_shard_id(const std::string& id) {
  if (id.empty() || id.size() > 200) return false;
  if (id == "." || id == ".." || id.find("..") != std::string::npos) return false;
  for (unsigned char c : id) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  }
  std::string lowered = lower_ascii(id);
  if (lowered.starts_with(".git")) return false;
  return true;
}

static bool is_hangul_syllable_at(const std::string& s, size_t i, size_t* len) {
  // U+AC00..U+D7A3 encode as EA B0 80 .. ED 9E A3.
  if (i + 2 >= s.size()) return false;
  unsigned char a = s[i], b = s[i + 1], c = s[i + 2];
  if ((a & 0xF0) != 0xE0 || (b & 0xC0) != 0x80 || (c & 0xC0) != 0x80) return false;
  char32_t cp = ((a & 0x0F) << 12) | ((b & 0x3F) << 6) | (c & 0x3F);
  if (cp < 0xAC00 || cp > 0xD7A3) return false;
  *len = 3;
  return true;
}

std::string soul_space_id(const std::string& wanted) {
  std::string in = trim(wanted), out;
  bool in_run = false;
  for (size_t i = 0; i < in.size();) {
    unsigned char c = in[i];
    size_t len = 0;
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
      if (!in_run) out += '-';
      in_run = true;
      ++i;
    }
  }
  size_t b = out.find_first_not_of('-');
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
  if (digits.size() > 18) digits = digits.substr(digits.size() - 18);
  return std::stoull(digits);
}

std::vector<std::pair<std::string, std::string>> shards_in_mount_order(
    std::vector<std::pair<std::string, std::string>> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return trailing_number(a.first) < trailing_number(b.first);
  });
  return rows;
}

namespace {

namespace fs = std::filesystem;

constexpr const char* kPackExtension = ".zepholpack";

std::string stamp_utc() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// The part of the file name (without extension) before the first "__".
std::string pack_namespace(const fs::path& path) {
  std::string stem = path.stem().string();
  size_t at = stem.find("__");
  return at == std::string::npos ? stem : stem.substr(0, at);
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

// ----- pack.export -------------------------------------------------------------------------

ojson pack_export(const ojson& params) {
  MemoryRepository repo = open_space(params);
  const std::string id = repo.space_id();
  const std::string stamp = stamp_utc();
  fs::path path;
  std::string out_path = param_string_or(params, "out_path", "");
  if (!out_path.empty()) {
    path = fs::absolute(out_path);
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    // The pack store writes into an existing database without clearing it: start fresh.
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw Error(out_path + " is a directory");
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      fs::remove(path.string() + suffix, ec);
    }
  } else {
    ensure_data_root();
    fs::create_directories(paths().packs_dir);
    std::string name = id;
    std::replace(name.begin(), name.end(), '/', '_');
    path = paths().packs_dir / (name + "__" + stamp + kPackExtension);
  }
  UserIdentity user = get_user_identity();
  ojson stats = export_pack(ordered_head_texts(repo), path.string(),
                            {{"name", id}, {"space", id}, {"owner", user.user_name},
                             {"created", stamp}});

  SigningIdentity identity = SigningIdentity::load_default();
  PackContents written = read_pack_contents(path.string());
  auto entries = sign_rows(as_rows(written), identity);
  {
    auto pack = ZepholPack::open(path.string());
    for (const auto& [key, value] : entries) pack->manifest_set(key, value);
    pack->close();
  }
  return ojson{{"path", path.string()},
               {"filename", path.filename().string()},
               {"dir", path.parent_path().string()},
               {"size", file_size_or_zero(path)},
               {"stats", stats},
               {"signed_by", identity.fingerprint()}};
}

// ----- pack.list / preview / verify ---------------------------------------------------------

ojson pack_list(const ojson&) {
  ensure_data_root();
  fs::create_directories(paths().packs_dir);
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(paths().packs_dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code type_ec;
    if (name.ends_with(kPackExtension) && it->is_regular_file(type_ec))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  ojson packs = ojson::array();
  for (const fs::path& file : files) {
    try {
      auto pack = ZepholPack::open_untrusted(file.string());
      std::string name = pack->manifest_get("name").value_or("");
      if (name.empty()) name = file.stem().string();
      std::string owner = pack->manifest_get("owner").value_or("");
      ojson stats = pack->stats();
      pack->close();
      packs.push_back(ojson{{"path", file.string()},
                            {"filename", file.filename().string()},
                            {"name", name},
                            {"owner", owner},
                            {"size", file_size_or_zero(file)},
                            {"stats", stats}});
    } catch (const std::exception&) {
      // Not a readable pack: left out of the list.
    }
  }
  return ojson{{"packs", packs}, {"dir", paths().packs_dir.string()}};
}

ojson pack_preview(const ojson& params) {
  std::string path = param_string(params, "path");
  PackGraph g = pack_graph(path);
  return ojson{{"namespace", pack_namespace(path)}, {"graph", g.graph}, {"stats", g.stats}};
}

ojson pack_verify(const ojson& params) {
  std::string path = param_string(params, "path");
  require_existing(path);
  PackContents c = read_pack_contents(path);
  return verify_rows(c.manifest, as_rows(c)).to_json();
}

// ----- pack.import_as_space ---------------------------------------------------------------

ojson pack_import_as_space(const ojson& params) {
  std::string path = param_string(params, "path");
  require_existing(path);
  PackContents contents = read_pack_contents(path);
  if (contents.sources.empty())
    throw Error(
        "this pack carries no ZMD source (legacy or empty pack) — re-export it from a current "
        "ZEPHOL");
  for (const auto& [shard, text] : contents.sources) {
    if (!safe_shard_id(shard))
      throw Error("pack holds an unsafe shard id; nothing was imported");
  }
  std::string soul_name = contents.manifest.count("name") ? contents.manifest["name"] : "";
  if (soul_name.empty()) soul_name = pack_namespace(path);

  std::string base = soul_space_id(param_string_or(params, "space_id", "").empty()
                                       ? "soul-" + soul_name
                                       : param_string_or(params, "space_id", ""));
  std::string id = base;
  std::error_code ec;
  for (int n = 2; fs::exists(space_dir(id), ec); ++n) id = base + "-" + std::to_string(n);

  Seal seal = verify_rows(contents.manifest, as_rows(contents));
  auto rows = shards_in_mount_order(contents.sources);

  UserIdentity user = get_user_identity();
  MemoryRepository repo = MemoryRepository::create(id, soul_name, user.user_id);
  for (const auto& [shard, text] : rows) repo.write("soul/" + shard + ".md", text);
  std::string filename = fs::path(path).filename().string();
  std::string sha = repo.commit(first_chars("Mount soul: " + soul_name, 72),
                                {{"ZCP-Type", "context_init"}},
                                "Imported from " + filename + " — " +
                                    std::to_string(rows.size()) + " source documents.");
  return ojson{{"space_id", id},
               {"name", soul_name},
               {"shards", rows.size()},
               {"sha", sha},
               {"seal", seal.to_json()}};
}

}  // namespace

void register_pack_methods(Registry& registry) {
  registry.add("pack.export", pack_export);
  registry.add("pack.list", pack_list);
  registry.add("pack.preview", pack_preview);
  registry.add("pack.verify", pack_verify);
  registry.add("pack.import_as_space", pack_import_as_space);
}

}  // namespace zephol

#include "core/space_ids.h"

#include "core/paths.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/text.h"

namespace zephol {

namespace {

bool is_safe_ascii(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Length of the UTF-8 sequence starting at s[i]; 1 for a byte that starts no valid one.
size_t sequence_length(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte's top bits give the length: 0xC3 >> 5 is 0x6, so 2 bytes. A truncated or broken
  // sequence returns 1, so the caller still moves forward.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

std::optional<std::string> manifest_space_id(const std::filesystem::path& dir) {
  for (const char* rel : {".zcp/manifest.json", ".acp/manifest.json"}) {
    auto text = read_file(dir / rel);
    if (!text) continue;
    json manifest;
    try {
      manifest = parse_json<json>(*text);
    } catch (const json::exception& e) {
      throw Error((dir / rel).string() + " is not valid JSON (" + json_fault_text(e) +
                  "). The file was left as it is.");
    }
    if (manifest.is_object() && manifest.contains("space_id") && manifest["space_id"].is_string()) {
      return manifest["space_id"].get<std::string>();
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string safe_id(const std::string& space_id) {
  std::string out;
  out.reserve(space_id.size());
  for (size_t i = 0; i < space_id.size();) {
    size_t n = sequence_length(space_id, i);
    if (n == 1 && is_safe_ascii(static_cast<unsigned char>(space_id[i]))) {
      out += space_id[i];
    } else {
      // One "_" per character, not per byte: "é/x" gives "__x", although "é" takes two bytes.
      out += '_';
    }
    i += n;
  }
  return out;
}

std::filesystem::path space_dir(const std::string& space_id) {
  std::string safe = safe_id(space_id);
  // Dots and separators never survive the rule, so only an empty id could name
  // REPOS_BASE itself; the check on "."/".." guards the rule against future change.
  if (trim(space_id).empty() || safe.empty() || safe == "." || safe == "..") {
    throw Error("Invalid space id '" + space_id +
                "': a space id needs at least one character other than white space");
  }
  return paths().repos_base / safe;
}

std::string space_id_of_dir(const std::filesystem::path& dir) {
  std::string dir_name = dir.filename().string();
  // A path with a trailing slash has an empty filename(), so the name comes from its parent path.
  if (dir_name.empty()) dir_name = dir.parent_path().filename().string();
  auto id = manifest_space_id(dir);
  // An id that does not map back to this directory is ignored, as after a copy or rename: "ann/me"
  // is accepted in "ann_me" but not in "bob".
  if (id && !trim(*id).empty() && safe_id(*id) == dir_name) return *id;
  return dir_name;
}

std::string canonical_space_id(const std::string& space_id) {
  std::filesystem::path dir;
  try {
    dir = space_dir(space_id);
  } catch (const std::exception&) {
    return space_id;
  }
  if (!holds_space(dir)) return space_id;
  try {
    return space_id_of_dir(dir);
  } catch (const std::exception&) {
    return space_id;  // a damaged manifest: the space is still there under the id it was named by
  }
}

bool holds_space(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::exists(dir / ".git", ec);
}

}  // namespace zephol

/*
 * Writes and reads the small JSON object that points to a shared space's git remote. make_invite
 * only builds the object, while read_invite checks size, format and the two required fields before
 * returning one.
 */
#include "packs/invite.h"

#include "util/error.h"
#include "util/fs.h"
#include "util/time.h"

namespace zephol {

ojson make_invite(const std::string& space_id, const std::string& git_url,
                  const std::string& user_name, const std::string& fingerprint) {
  ojson invite;
  invite["format"] = "zephol-invite/1";
  invite["space_id"] = space_id;
  invite["name"] = space_id;
  invite["git_url"] = git_url;
  invite["invited_by"] = ojson{{"name", user_name}, {"zephol_id", fingerprint}};
  std::string now = now_iso_utc();  // 2025-03-14T09:15:00+00:00
  // The first 19 characters end at the seconds, so "2025-03-14T09:15:00+00:00" becomes
  // "2025-03-14T09:15:00Z".
  invite["created"] = now.substr(0, 19) + "Z";
  return invite;
}

namespace {
constexpr size_t kMaxInviteBytes = 1 << 20;  // an invite is a few hundred bytes

bool non_empty_text(const ojson& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() && !it->get<std::string>().empty();
}
}  // namespace

ojson read_invite(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw Error(path.string());
  // When the size cannot be read, file_size returns the largest possible value, so that case is
  // refused here too.
  if (std::filesystem::file_size(path, ec) > kMaxInviteBytes) throw Error("not a valid ZEPHOL invite");
  auto text = read_file(path);
  if (!text) throw Error(path.string());
  ojson invite = parse_json_or_discarded(*text);
  // The ojson() default lets a missing or non-string format compare as unequal instead of
  // throwing.
  if (!invite.is_object() || invite.value("format", ojson()) != "zephol-invite/1" ||
      !non_empty_text(invite, "git_url") || !non_empty_text(invite, "space_id"))
    throw Error("not a valid ZEPHOL invite");
  return invite;
}

}  // namespace zephol

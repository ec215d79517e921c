#include "core/config.h"

#include <cstdlib>
#include <mutex>

#include "core/paths.h"
#include "util/error.h"
#include "util/log.h"
#include "util/fs.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {

const char* const kPlaceholderEmail = "user@zephol.local";

namespace {

std::filesystem::path lock_path() {
  std::filesystem::path p = paths().config_path;
  p += ".lock";
  return p;
}

// Holds the settings lock; the data root is created (0700) first so that the lock file
// never creates it with looser permissions.
class ConfigLock {
 public:
  // The comma expression runs ensure_data_root() for its effect and yields true. Members are
  // initialised in declaration order, so root_ready_ must stay declared above lock_, or the lock
  // would be taken before the folder is there.
  ConfigLock() : root_ready_((ensure_data_root(), true)), lock_(lock_path()) {}

 private:
  bool root_ready_;
  FileLock lock_;
};

// A variable that is set but empty gives an empty string, not nullopt; default_config relies on
// that difference.
std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// A git that is missing, slow or without the key gives "", which default_config treats as no
// identity. The timeout bounds how long the first load can wait.
std::string git_config_value(const char* key) {
  ProcessOptions opts;
  opts.timeout = std::chrono::seconds(5);
  ProcessResult r = run_process({"git", "config", "--global", key}, opts);
  if (!r.started || r.timed_out || r.exit_code != 0) return "";
  return trim(r.out);
}

// What is wrong with the settings file, named with its path. The file is the user's: it
// is never repaired or replaced, so the message says how to go on.
Error damaged_settings(const std::string& fault) {
  return Error("config.json: " + paths().config_path.string() + " " + fault +
               ". The file was left as it is: fix it, or move it away to start with new settings.");
}

ojson parse_config(const std::string& text) {
  try {
    return parse_json(text);
  } catch (const std::exception& e) {
    throw damaged_settings("is not valid JSON (" + json_fault_text(e) + ")");
  }
}

ojson default_config() {
  GitIdentity git = detect_git_identity();
  ojson c = ojson::object();
  std::string user_id;
  // Any set value wins here, even an empty one, so an empty ZEPHOL_USER_ID gives an empty user id.
  if (auto env = env_value("ZEPHOL_USER_ID")) {
    user_id = *env;
  } else if (!git.email.empty()) {
    user_id = git.email.substr(0, git.email.find('@'));
  } else {
    user_id = "user";
  }
  std::string space = env_value("ZEPHOL_SPACE_ID").value_or("");
  c["user_id"] = user_id;
  c["user_name"] = git.name.empty() ? "Anonymous" : git.name;
  c["user_email"] = git.email.empty() ? kPlaceholderEmail : git.email;
  c["default_space_id"] = space;
  c["active_space_id"] = space;
  c["agent_id"] = kDefaultAgentId;
  c["remotes"] = ojson::object();
  c["auto_sync"] = true;
  return c;
}

void fill_absent(ojson& c) {
  if (!c.is_object())
    throw damaged_settings(std::string("holds a JSON ") + c.type_name() + ", not an object");
  if (!c.contains("user_id")) c["user_id"] = "user";
  if (!c.contains("user_name")) c["user_name"] = "Anonymous";
  if (!c.contains("user_email")) c["user_email"] = kPlaceholderEmail;
  if (!c.contains("agent_id")) c["agent_id"] = kDefaultAgentId;
  if (!c.contains("remotes")) c["remotes"] = ojson::object();
  if (!c.contains("auto_sync")) c["auto_sync"] = true;
}

void write_config(const ojson& config) {
  write_file_atomic(paths().config_path, dump_file(config), 0600);
}

// The text value of a key; empty for absent, null or non-text values.
std::string text_of(const ojson& c, const char* key) {
  auto it = c.find(key);
  if (it == c.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

// An identity value as one line: it becomes a commit's ZCP-Author or ZCP-Agent header and
// its signature, where a line break would forge a header and a NUL would end the message.
// Control characters (a hand edit can hold "\u0000") read as blanks; the file is unchanged.
std::string identity_text(const ojson& c, const char* key) {
  return one_line_text(text_of(c, key));
}

// Read-modify-write of the whole file under the settings lock.
template <typename F>
void change_config(F&& change) {
  // load_config takes the same lock again when the file is missing, so FileLock has to allow
  // nesting within a thread. If the change throws, write_config is not reached and the file stays
  // as it was.
  ConfigLock lock;
  ojson c = load_config();
  change(c);
  write_config(c);
}

}  // namespace

ojson UserIdentity::to_json() const {
  ojson o = ojson::object();
  o["user_id"] = user_id;
  o["user_name"] = user_name;
  o["user_email"] = user_email;
  o["agent_id"] = agent_id;
  return o;
}

GitIdentity detect_git_identity() {
  return GitIdentity{git_config_value("user.name"), git_config_value("user.email")};
}

ojson load_config() {
  ojson c;
  // A settings file that exists but cannot be read fails: taking it for a missing one
  // would write the defaults over the user's settings.
  if (auto text = read_existing_file(paths().config_path)) {
    c = parse_config(*text);
  } else {
    ConfigLock lock;  // another thread or process may be creating it right now
    // Read again under the lock: whoever held it before may have created the file, and writing
    // defaults now would erase that content.
    if (auto again = read_existing_file(paths().config_path)) {
      c = parse_config(*again);
    } else {
      c = default_config();
      write_config(c);
    }
  }
  fill_absent(c);
  return c;
}

void save_config(const ojson& config) {
  ConfigLock lock;
  write_config(config);
}

std::string get_active_space() {
  ojson c = load_config();
  // An active id that is empty, null or not text falls back to the default space; the result is
  // empty when neither is set.
  std::string active = text_of(c, "active_space_id");
  if (!active.empty()) return active;
  return text_of(c, "default_space_id");
}

void set_active_space(const std::string& space_id) {
  change_config([&](ojson& c) { c["active_space_id"] = space_id; });
}

UserIdentity get_user_identity() {
  ojson c;
  try {
    c = load_config();
  } catch (const std::exception& e) {
    // Commits and reads of a space need an identity; while the settings file is damaged
    // (and left alone), the one a first start would choose keeps the spaces working.
    static std::once_flag told;
    std::call_once(told, [&] {
      log_line(std::string(e.what()) + " Until then the identity is the one a first start would choose.");
    });
    c = default_config();
    fill_absent(c);
  }
  return UserIdentity{identity_text(c, "user_id"), identity_text(c, "user_name"),
                      identity_text(c, "user_email"), identity_text(c, "agent_id")};
}

void set_user_identity(const std::string& user_id, const std::string& user_name,
                       const std::string& user_email, const std::string& agent_id) {
  change_config([&](ojson& c) {
    // An empty argument means "leave this one unchanged", so a field cannot be cleared through
    // this function.
    if (!user_id.empty()) c["user_id"] = user_id;
    if (!user_name.empty()) c["user_name"] = user_name;
    if (!user_email.empty()) c["user_email"] = user_email;
    if (!agent_id.empty()) c["agent_id"] = agent_id;
  });
}

std::string get_remote(const std::string& space_id) {
  ojson remotes = list_remotes();
  auto it = remotes.find(space_id);
  if (it == remotes.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

void set_remote(const std::string& space_id, const std::string& url) {
  change_config([&](ojson& c) {
    // A remotes value of another type, such as null, is replaced, since adding a key to it could
    // throw.
    if (!c["remotes"].is_object()) c["remotes"] = ojson::object();
    c["remotes"][space_id] = url;
  });
}

void remove_remote(const std::string& space_id) {
  change_config([&](ojson& c) {
    if (c["remotes"].is_object()) c["remotes"].erase(space_id);
  });
}

ojson list_remotes() {
  ojson c = load_config();
  auto it = c.find("remotes");
  // Callers can count on getting an object, which is why get_remote searches the result without
  // checking its type.
  if (it == c.end() || !it->is_object()) return ojson::object();
  return *it;
}

}  // namespace zephol

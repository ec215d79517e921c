// The user's settings file (config.json in the data root): identity, active space and
// git remotes. Every operation re-reads the file; changes are read-modify-write under
// config.json.lock and written atomically (mode 0600), so concurrent writers in any
// thread or process queue and none is lost. Thread-safe.
#pragma once

#include <string>

#include "util/json.h"

namespace zephol {

struct GitIdentity {
  std::string name;
  std::string email;
};

struct UserIdentity {
  std::string user_id;
  std::string user_name;
  std::string user_email;
  std::string agent_id;
  ojson to_json() const;  // keys in the order user_id, user_name, user_email, agent_id
};

inline constexpr const char* kDefaultAgentId = "zephol/0.3";
// Placeholder e-mail when the user has none.
extern const char* const kPlaceholderEmail;

GitIdentity detect_git_identity();
ojson load_config();            // creates the file with defaults when missing
void save_config(const ojson& config);
std::string get_active_space();
void set_active_space(const std::string& space_id);
UserIdentity get_user_identity();
void set_user_identity(const std::string& user_id, const std::string& user_name,
                       const std::string& user_email, const std::string& agent_id);
std::string get_remote(const std::string& space_id);
void set_remote(const std::string& space_id, const std::string& url);
void remove_remote(const std::string& space_id);  // used when a space's remote is removed
ojson list_remotes();

}  // namespace zephol

// MemoryRepository: a space = one git repository of ZMD documents, with the ZCP commit
// format. A value of two fields (space id, directory); every operation opens the
// repository afresh, so objects may be used from any thread. Writes that must not
// interleave (write + commit) hold the space's write lock (.git/zephol.lock, see
// SpaceWriteLock); commit() takes it itself, re-entrantly.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/fs.h"
#include "util/json.h"

namespace zephol {

// Ordered header list; a nullopt value suppresses the header and its default.
using ZcpHeaders = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct CommitRecord {
  std::string sha;       // 8 hex characters
  std::string subject;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // in message order, last wins
  std::string time;      // ISO 8601 "+00:00", whole seconds
  std::vector<std::string> parents;
  std::string author_name;
  std::string author_email;
  std::string full_sha;  // 40 hex characters (not part of the JSON form)
  int64_t unix_time = 0;
  std::optional<std::string> header(const std::string& key) const;
  ojson to_json() const;  // sha, subject, body, headers, time, parents, author_name, author_email
};

// What merge() did: its message, and the conflicting paths when it was aborted.
struct MergeResult {
  std::string message;
  std::vector<std::string> conflicts;  // current branch's side; empty unless it conflicted
};

struct TimelineEntry {
  std::string sha, time, subject;
  int steps_back = 0;
};

// Builds the ZCP commit message: subject, empty line, trimmed body + empty line when the
// body has content, then "Key: value" header lines; no trailing line feed.
std::string compose_zcp_message(const std::string& subject, const ZcpHeaders& headers,
                                const std::string& body);

class MemoryRepository {
 public:
  explicit MemoryRepository(std::string space_id);  // touches nothing on disk

  static MemoryRepository create(const std::string& space_id, const std::string& name,
                                 const std::string& owner);
  // Fails with "Space '<id>' not found. Path: <dir>\nRun `zephol init` first or check the space_id."
  static MemoryRepository open(const std::string& space_id);

  const std::string& space_id() const { return space_id_; }
  const std::filesystem::path& dir() const { return dir_; }

  // Refuses paths that leave the space or pass through a symbolic link. Takes the space's
  // write lock (re-entrantly) for the write.
  void write(const std::string& rel_path, const std::string& text) const;
  // Writes many files, each with write(), under one hold of the write lock.
  void write_all(const std::vector<std::pair<std::string, std::string>>& files) const;
  // Puts a file back as `previous` held it (removes it when nullopt). For a write whose
  // commit failed: the document must not carry a block into a later commit under another
  // subject. Never throws; a failure is logged.
  void restore(const std::string& rel_path, const std::optional<std::string>& previous) const;
  // write_all, then commit; when the commit fails every file is restored and the commit's
  // failure is rethrown.
  std::string write_and_commit(const std::vector<std::pair<std::string, std::string>>& files,
                               const std::string& subject, const ZcpHeaders& headers,
                               const std::string& body) const;
  // The file's text; nullopt when it does not exist. Fails when it exists but cannot be
  // read, so that a writer never mistakes it for an empty document.
  std::optional<std::string> read(const std::string& rel_path) const;
  std::optional<ojson> read_json(const std::string& rel_path) const;
  void write_json(const std::string& rel_path, const ojson& value) const;

  // Stages the whole working tree and commits on HEAD; returns the 8-character id.
  // Refuses while a merge is in progress.
  std::string commit(const std::string& subject, const ZcpHeaders& headers = {},
                     const std::string& body = "") const;

  // Working-tree files ending in `suffix`, excluding .git/_log and symbolic links.
  std::map<std::string, std::string> head_documents(const std::string& suffix = ".md") const;
  std::map<std::string, std::string> documents_at_commit(int steps_back = 0,
                                                         const std::string& suffix = ".md") const;
  std::vector<TimelineEntry> commit_timeline(int limit = 200) const;
  std::optional<std::string> read_log(const std::string& sha8) const;
  std::vector<std::string> list_logs() const;
  std::vector<std::string> changed_files() const;
  std::vector<CommitRecord> log(int limit = 20) const;
  ojson manifest() const;
  std::vector<std::string> branches() const;
  std::string current_branch() const;
  std::string checkout(const std::string& branch, bool create = true) const;
  // Merges the branch into the current one with a two-parent commit. A merge that would
  // conflict is not started: the space is left exactly as it was, and the result names
  // the conflicting paths ("Conflict detected — merge aborted, the space is unchanged: …").
  MergeResult merge(const std::string& branch) const;

  // Full hex id of HEAD's commit, "" when none or unreadable.
  std::string head_commit_id() const;

  // Creates the local branch `name` at the commit `revision` designates ("HEAD" when
  // empty) without moving HEAD or the working tree. Returns false, without resolving
  // the revision, when the branch already exists; fails with git's message when the
  // revision does not resolve.
  bool create_branch(const std::string& name, const std::string& revision) const;

 private:
  // The absolute path of a file inside the space; refuses paths that leave the space,
  // enter .git or pass through a symbolic link.
  std::filesystem::path inside_path(const std::string& rel_path) const;

  std::string space_id_;
  std::filesystem::path dir_;
};

// The space's write lock: hold it around every read-modify-write-commit of a space.
//
// Every write of a space's documents, index, refs and working tree happens under it, in
// every engine process; so when a thread takes it (the outermost lock of that thread),
// nothing else is writing the space, and whatever a killed writer left behind is stale.
// Taking it therefore clears (see clear_stale_write_state in the .cpp):
//   - git's lock files for what the engine writes: index.lock, HEAD.lock, ORIG_HEAD.lock
//     and refs/heads/**.lock (a SIGKILL between creating and renaming one would otherwise
//     make every later write fail with "failed to lock file");
//   - the engine's own temporary files under .git/zephol-tmp (MemoryRepository::write).
// The `git` program run for remotes never holds those lock files while this lock is
// free: the runs that touch the index, HEAD or a local branch (pull's merge, abort and
// conflict listing) happen under this lock and inherit its descriptor, so the lock stays
// held until that git ends even if the engine that ran it is killed; fetch and push only
// write remote-tracking refs (fetch is given an explicit refspec into refs/remotes), and
// automatic gc/maintenance, which could pack or expire local refs in a background git
// that outlives its command, is switched off for every git run (sync/git_runner.cpp).
class SpaceWriteLock {
 public:
  explicit SpaceWriteLock(const MemoryRepository& repo);

  // The descriptor that holds the lock, for a child process that must hold it too.
  int descriptor() const { return lock_.descriptor(); }

 private:
  FileLock lock_;  // re-entrant within a thread
};

// Where MemoryRepository::write makes its temporary files: inside .git, so that a write
// cut short by a kill never leaves a file that the next commit stages.
std::filesystem::path space_temp_dir(const std::filesystem::path& space_dir);

}  // namespace zephol

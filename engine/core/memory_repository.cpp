/*
 * Keeps a space as a git repository: documents are files in the work tree, and commit messages
 * carry metadata as header lines. Changes run under SpaceWriteLock, which nests, so
 * write_and_commit can hold it across reading the old texts, writing and committing while the
 * inner calls take it again. Taking the outermost lock first clears what an interrupted writer
 * left. commit builds its message with compose_zcp_message, and record_of parses such messages
 * back for log. Reads go either to the work tree, as in read and head_documents, or through
 * walk_history to the commits, each time with a newly opened repository handle.
 */
#include "core/memory_repository.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "core/config.h"
#include "core/git2.h"
#include "core/paths.h"
#include "core/space_index.h"
#include "core/space_merge.h"
#include "core/space_ids.h"
#include "util/error.h"
#include "util/log.h"
#include "util/mutex.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol {

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestPath = ".zcp/manifest.json";
// Consulted by manifest() only when the path above is missing or blank; create writes the path
// above.
constexpr const char* kLegacyManifestPath = ".acp/manifest.json";

std::string short_sha(const git_oid& oid) { return git2::oid_hex(oid).substr(0, 8); }

// The separator is a colon followed by a space: "ZCP-Type: x" is a header, "ZCP-Type:x" is an
// ordinary line. The prefix is case-sensitive.
bool is_header_line(const std::string& line) {
  return (line.starts_with("ZCP-") || line.starts_with("ACP-")) &&
         line.find(": ") != std::string::npos;
}

ojson parse_json_text(const std::string& text) {
  try {
    return parse_json(text);
  } catch (const ojson::exception& e) {
    // Rethrown as Error so that callers meet the same type as for a failed git call.
    throw Error(e.what());
  }
}

// Parses one commit into its record, following the ZCP reading rules: the first line of
// the trimmed message is the subject; "ZCP-"/"ACP-" lines with ": " are headers (a later
// repeat wins); other lines are body lines until the first header, and dropped after it.
CommitRecord record_of(git_commit* commit) {
  CommitRecord r;
  const git_oid* id = git_commit_id(commit);
  r.full_sha = git2::oid_hex(*id);
  r.sha = r.full_sha.substr(0, 8);
  const char* raw = git_commit_message_raw(commit);
  std::string message = trim(raw ? raw : "");
  std::vector<std::string> lines = split(message, '\n');
  std::vector<std::string> body;
  // For example, the lines "s", "", "note", "ZCP-Type: a", "more", "ZCP-Type: b" give subject "s",
  // body "note" and the single header ZCP-Type with value "b"; "more" is dropped.
  bool seen_header = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (i == 0) {
      r.subject = line;
      continue;
    }
    if (is_header_line(line)) {
      seen_header = true;
      size_t cut = line.find(": ");
      std::string key = line.substr(0, cut);
      std::string value = trim(line.substr(cut + 2));
      auto it = std::find_if(r.headers.begin(), r.headers.end(),
                             [&](const auto& kv) { return kv.first == key; });
      if (it != r.headers.end()) {
        // Overwrites in place, so a repeated key keeps its first position in the list and stays
        // unique.
        it->second = value;
      } else {
        r.headers.emplace_back(key, value);
      }
    } else if (!seen_header) {
      body.push_back(line);
    }
  }
  // Drops the blank lines that separate the body from the subject above and the headers below.
  r.body = trim(join(body, "\n"));
  r.unix_time = git_commit_time(commit);
  r.time = iso_utc_seconds(r.unix_time);
  for (unsigned i = 0; i < git_commit_parentcount(commit); ++i) {
    r.parents.push_back(short_sha(*git_commit_parent_id(commit, i)));
  }
  const git_signature* author = git_commit_author(commit);
  r.author_name = author && author->name ? author->name : "";
  r.author_email = author && author->email ? author->email : "";
  return r;
}

// Walks history from HEAD, newest first, in time order constrained by topology, calling
// visit(commit, position) until it returns false.
template <typename Visit>
void walk_history(git_repository* repo, Visit&& visit) {
  // An unborn HEAD has no commit to start from, and git_revwalk_push_head would fail; the walk is
  // simply empty.
  if (git2::head_unborn(repo)) return;
  git_revwalk* raw = nullptr;
  git2::check(git_revwalk_new(&raw, repo), "cannot walk history");
  git2::Revwalk walk(raw);
  git2::check(git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME),
              "cannot walk history");
  git2::check(git_revwalk_push_head(walk.get()), "cannot walk history");
  git_oid oid;
  int position = 0;
  while (true) {
    int rc = git_revwalk_next(&oid, walk.get());
    if (rc == GIT_ITEROVER) break;
    git2::check(rc, "cannot walk history");
    // The commit is freed at the end of this iteration, so a visitor that wants to keep it must
    // duplicate it, as documents_at_commit does.
    git2::Commit commit = git2::lookup_commit(repo, oid);
    // Position 0 is HEAD's own commit.
    if (!visit(commit.get(), position++)) break;
  }
}

// Stages the working tree into `index`: new, changed and deleted files; ignored files
// are skipped unless already tracked.
void stage_all(git_index* index) {
  // git_strarray holds non-const char pointers, so the pattern needs a writable array instead of a
  // string literal.
  char star[] = "*";
  char* patterns[] = {star};
  git_strarray spec = {patterns, 1};
  git2::check(git_index_add_all(index, &spec, GIT_INDEX_ADD_DEFAULT, nullptr, nullptr),
              "cannot stage the working tree");
  // Goes over the tracked entries and removes those whose file is gone from the work tree.
  git2::check(git_index_update_all(index, &spec, nullptr, nullptr),
              "cannot stage the working tree");
}

std::string commit_author_email(const UserIdentity& id) {
  return id.user_email.empty() ? kPlaceholderEmail : id.user_email;
}

// A document's text as UTF-8: invalid bytes (a hand edit, a file from elsewhere) become
// U+FFFD, so that every entity of the document stays readable. Says so on standard error
// once per process for each document and content, not on every read.
Mutex told_mu;
std::set<std::string> told_undecodable GUARDED_BY(told_mu);  // space path, document, content hash

std::string decoded_document(const fs::path& space, const std::string& rel, std::string text) {
  if (is_valid_utf8(text)) return text;
  // The hash is part of the key, so a document that changes and is still not valid UTF-8 is
  // reported again, while rereading the same bytes stays silent.
  std::string key = (space / rel).string() + '\n' + std::to_string(std::hash<std::string>{}(text));
  bool first = false;
  {
    // The lock covers only the set; the log line is written after it has been released.
    MutexLock lock(told_mu);
    first = told_undecodable.insert(std::move(key)).second;
  }
  if (first)
    log_line("document " + rel + " of " + space.string() +
             " holds bytes that are not UTF-8; read with replacement characters (U+FFFD)");
  return sanitize_utf8(text);
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  // remove returns true only when something was deleted, so a missing file and a failed removal
  // both pass without a log line.
  if (fs::remove(path, ec)) log_line("cleared stale " + path.string());
}

// Called with the space's write lock just taken (see SpaceWriteLock): removes what a
// killed writer left behind.
void clear_stale_write_state(const fs::path& dir) {
  const fs::path git_dir = dir / ".git";
  std::error_code ec;
  if (!fs::is_directory(git_dir, ec)) return;
  // While the write lock is held, no other writer that takes it can own these files. One left in
  // place would make git refuse to update the index or HEAD.
  for (const char* name : {"index.lock", "HEAD.lock", "ORIG_HEAD.lock"})
    remove_quietly(git_dir / name);
  const fs::path heads = git_dir / "refs" / "heads";
  if (fs::is_directory(heads, ec)) {
    std::vector<fs::path> stale;
    // Branch names may contain slashes, so a lock can lie deeper, such as
    // refs/heads/feature/a.lock.
    for (fs::recursive_directory_iterator it(heads, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code sec;
      if (it->is_regular_file(sec) && it->path().extension() == ".lock") stale.push_back(it->path());
    }
    // Deleted only after the walk has ended, so the iterator never runs over a folder that is
    // changing under it.
    for (const auto& p : stale) remove_quietly(p);
  }
  // write() hands this folder to write_file_atomic. Under the outermost lock no write is in
  // progress yet, so whatever lies here is a leftover.
  const fs::path temp = space_temp_dir(dir);
  if (fs::is_directory(temp, ec)) {
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(temp, ec)) stale.push_back(entry.path());
    for (const auto& p : stale) remove_quietly(p);
  }
}

}  // namespace

// Lies under .git because staging and head_documents both skip that folder: a half-written file
// here cannot be committed or read as a document.
fs::path space_temp_dir(const fs::path& space_dir) { return space_dir / ".git" / "zephol-tmp"; }

SpaceWriteLock::SpaceWriteLock(const MemoryRepository& repo)
    : lock_(repo.dir() / ".git" / "zephol.lock") {
  // Only the outermost lock cleans up. A nested one is taken in the middle of an operation and
  // could delete files that operation is using. Stale lock files go first, so that they cannot
  // block git work needed to finish the merge.
  if (lock_.outermost()) {
    clear_stale_write_state(repo.dir());
    finish_interrupted_merge(repo.dir());
  }
}

std::optional<std::string> CommitRecord::header(const std::string& key) const {
  for (const auto& [k, v] : headers) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// full_sha and unix_time are left out; the JSON carries the 8-digit id and the time as text.
ojson CommitRecord::to_json() const {
  ojson o = ojson::object();
  o["sha"] = sha;
  o["subject"] = subject;
  o["body"] = body;
  ojson h = ojson::object();
  for (const auto& [k, v] : headers) h[k] = v;
  o["headers"] = h;
  o["time"] = time;
  o["parents"] = parents;
  o["author_name"] = author_name;
  o["author_email"] = author_email;
  return o;
}

// Joins subject, body and headers with blank lines between them: subject "s", body "b" and
// ZCP-Type "x" become "s\n\nb\n\nZCP-Type: x". A blank body leaves no gap of its own, and a header
// without a value is skipped.
std::string compose_zcp_message(const std::string& subject, const ZcpHeaders& headers,
                                const std::string& body) {
  std::vector<std::string> lines = {subject, ""};
  std::string trimmed = trim(body);
  if (!trimmed.empty()) {
    lines.push_back(trimmed);
    lines.push_back("");
  }
  for (const auto& [key, value] : headers) {
    if (value) lines.push_back(key + ": " + *value);
  }
  return join(lines, "\n");
}

MemoryRepository::MemoryRepository(std::string space_id)
    : space_id_(std::move(space_id)), dir_(space_dir(space_id_)) {}

MemoryRepository MemoryRepository::create(const std::string& space_id, const std::string& name,
                                          const std::string& owner) {
  MemoryRepository repo(space_id);
  ensure_data_root();  // private (0700) before anything is created below it
  ensure_dir(repo.dir_);
  // Must come before the lock, whose file lies inside the .git folder that this call creates.
  git2::init_repository(repo.dir_);
  SpaceWriteLock lock(repo);
  // Git does not track empty folders, so these exist on disk but add nothing to the first commit.
  for (const char* sub : {"person", "task", "project", "decision", ".zcp", "_log"}) {
    ensure_dir(repo.dir_ / sub);
  }
  std::string display = name.empty() ? space_id : name;
  ojson manifest = ojson::object();
  manifest["zcp_version"] = "0.3.0";
  manifest["space_id"] = space_id;
  manifest["owner"] = owner;
  manifest["name"] = display;
  manifest["created_at"] = now_iso_utc_micro();
  manifest["lifecycle"] = "ACTIVE";
  repo.write_json(kManifestPath, manifest);
  repo.commit("init(space): create " + display, {{"ZCP-Type", "context_init"},
                                                 {"ZCP-Space", space_id},
                                                 {"ZCP-Agent", kDefaultAgentId},
                                                 {"ZCP-Confidence", "1.0"}});
  return repo;
}

MemoryRepository MemoryRepository::open(const std::string& space_id) {
  MemoryRepository repo(space_id);
  // Checked here because the constructor accepts an id whether or not its space exists.
  if (!holds_space(repo.dir_)) {
    throw Error("Space '" + space_id + "' not found. Path: " + repo.dir_.string() +
                "\nRun `zephol init` first or check the space_id.");
  }
  return repo;
}

fs::path MemoryRepository::inside_path(const std::string& rel_path) const {
  // Normalising first lets the checks below see where the path really leads: "task/../.git/config"
  // becomes ".git/config", and "../x" keeps its leading "..".
  fs::path rel = fs::path(rel_path).lexically_normal();
  fs::path full = dir_ / rel;
  // An absolute path needs its own test, since joining it to dir_ with "/" would discard dir_.
  if (rel_path.empty() || rel.is_absolute() || !path_is_inside(dir_, full)) {
    throw Error("Path '" + rel_path + "' is outside the space '" + space_id_ + "'");
  }
  if (passes_through_symlink(dir_, rel)) {
    throw Error("Path '" + rel_path + "' passes through a symbolic link in the space '" +
                space_id_ + "'");
  }
  // rel has at least one component, as an empty path was refused above, so begin() can be
  // dereferenced.
  auto first = *rel.begin();
  if (first == ".git") {
    throw Error("Path '" + rel_path + "' is inside the space's git directory");
  }
  return full;
}

void MemoryRepository::write(const std::string& rel_path, const std::string& text) const {
  // A refused path throws here, before the lock is taken or a folder is made.
  fs::path full = inside_path(rel_path);
  SpaceWriteLock lock(*this);
  ensure_dir(full.parent_path());
  // Re-check after creating the folders: a folder may have been replaced meanwhile.
  if (passes_through_symlink(dir_, fs::path(rel_path).lexically_normal())) {
    throw Error("Path '" + rel_path + "' passes through a symbolic link in the space '" +
                space_id_ + "'");
  }
  write_file_atomic(full, text, 0644, true, space_temp_dir(dir_));
}

void MemoryRepository::write_all(
    const std::vector<std::pair<std::string, std::string>>& files) const {
  SpaceWriteLock lock(*this);  // once for the batch; each write() nests inside it
  // If one write throws, the files before it stay written; write_and_commit is the method that
  // puts the old texts back.
  for (const auto& [rel_path, text] : files) write(rel_path, text);
}

// Puts one file back as it was: an empty previous means the file did not exist, so it is removed.
// Standard exceptions are logged and not passed on, because write_and_commit calls this from its
// catch block, where a new exception would replace the original one and leave the remaining files
// unrestored.
void MemoryRepository::restore(const std::string& rel_path,
                               const std::optional<std::string>& previous) const {
  try {
    SpaceWriteLock lock(*this);
    if (previous) {
      write(rel_path, *previous);
    } else {
      std::error_code ec;
      fs::remove(inside_path(rel_path), ec);
      if (ec) throw Error(ec.message());
    }
  } catch (const std::exception& e) {
    log_line("cannot restore " + rel_path + " in " + dir_.string() + " after a failed commit: " +
             e.what());
  }
}

std::string MemoryRepository::write_and_commit(
    const std::vector<std::pair<std::string, std::string>>& files, const std::string& subject,
    const ZcpHeaders& headers, const std::string& body) const {
  // Held from reading the old texts until the commit is done, so no other holder of this lock can
  // change a file in between and have its change undone by the restore.
  SpaceWriteLock lock(*this);
  std::vector<std::pair<std::string, std::optional<std::string>>> previous;
  // All old texts are read before the first write, so a path listed twice still records its
  // original content both times.
  for (const auto& [rel_path, text] : files) previous.emplace_back(rel_path, read(rel_path));
  try {
    write_all(files);
    return commit(subject, headers, body);
  } catch (...) {
    for (const auto& [rel_path, text] : previous) restore(rel_path, text);
    // Rethrows the error that caused the rollback, with its type unchanged.
    throw;
  }
}

std::optional<std::string> MemoryRepository::read(const std::string& rel_path) const {
  return read_existing_file(inside_path(rel_path));
}

std::optional<ojson> MemoryRepository::read_json(const std::string& rel_path) const {
  auto text = read(rel_path);
  // A missing or blank file counts as no value; text that is present but malformed throws Error.
  if (!text || trim(*text).empty()) return std::nullopt;
  return parse_json_text(*text);
}

void MemoryRepository::write_json(const std::string& rel_path, const ojson& value) const {
  write(rel_path, dump_file(value));
}

std::string MemoryRepository::commit(const std::string& subject, const ZcpHeaders& headers,
                                     const std::string& body) const {
  SpaceWriteLock lock(*this);
  UserIdentity id = get_user_identity();
  ZcpHeaders all = headers;
  // A key counts as present even when its value is empty. A caller can thus suppress a default:
  // passing ZCP-Agent without a value stops it being added, and compose_zcp_message then skips it.
  auto has = [&](const char* key) {
    return std::any_of(all.begin(), all.end(), [&](const auto& kv) { return kv.first == key; });
  };
  if (!has("ZCP-Author")) all.emplace_back("ZCP-Author", id.user_id);
  if (!has("ZCP-Agent")) all.emplace_back("ZCP-Agent", id.agent_id);
  std::string message = compose_zcp_message(subject, all, body);

  git2::Repository repo = git2::open_repository(dir_);
  // Set when a merge was left unfinished; this commit then records it as its second parent.
  git2::Commit merge_parent = pending_merge_parent(repo.get(), space_id_);
  // Never fail for lack of identity: git refuses an empty name.
  std::string name = !id.user_name.empty() ? id.user_name : !id.user_id.empty() ? id.user_id : "zephol";
  git2::Signature sig = git2::make_signature(name, commit_author_email(id), now_unix(), 0);

  // Being unborn is not enough to refuse, since the first commit of a new space also finds HEAD
  // unborn, but with no history.
  if (git2::head_unborn(repo.get()) && git2::has_history(repo.get())) {
    // A commit here would start a new root on that branch and hide the real history.
    std::vector<std::string> others = branches();
    throw Error("Space '" + space_id_ + "': HEAD names the branch '" +
                git2::head_branch_name(repo.get()) +
                "', which does not exist; nothing was committed. Switch to one of the space's "
                "branches first" +
                (others.empty() ? std::string() : " (" + join(others, ", ") + ")"));
  }

  git2::Index index = staging_index(repo.get(), *this);
  // Staging would take the work tree's files as resolved, conflict markers and all.
  if (git_index_has_conflicts(index.get())) {
    throw Error("Space '" + space_id_ + "' has unresolved conflicts; nothing was committed");
  }
  stage_all(index.get());
  git2::Commit parent = git2::head_commit(repo.get());
  // Looks at the staged index before the commit exists, so a refusal leaves HEAD where it was.
  refuse_conflict_markers(repo.get(), parent.get(), index.get(), space_id_);
  git2::Tree tree = git2::write_index_tree(repo.get(), index.get());

  const git_commit* parents[] = {parent.get(), merge_parent.get()};
  // The first commit has 0 parents, an ordinary one 1, and one that finishes a merge 2. libgit2
  // reads only that many entries, so a null slot in the array is not touched.
  const size_t parent_count = !parent ? 0 : merge_parent ? 2 : 1;
  git_oid commit_id;
  // Naming "HEAD" moves the current branch to the new commit, or creates the branch if it is
  // unborn. libgit2 requires the first parent to be the branch's tip. The tree is not compared
  // with the parent's, so a commit without file changes is possible.
  git2::check(git_commit_create(&commit_id, repo.get(), "HEAD", sig.get(), sig.get(), nullptr,
                                message.c_str(), tree.get(), parent_count, parents),
              "cannot create the commit");
  // The merge state is cleared only once the commit exists; a failure before this point leaves the
  // merge pending for a later commit.
  if (merge_parent) {
    git2::check(git_repository_state_cleanup(repo.get()), "cannot clear the merge state");
    log_line("finished the merge of " + git2::oid_hex(*git_commit_id(merge_parent.get())).substr(0, 8) +
             " left in " + dir_.string());
  }
  return short_sha(commit_id);
}

// Reads the work tree, not HEAD's tree, so edits that are not committed yet are included. Keys are
// paths relative to the space with forward slashes, the same form documents_at_commit uses. If the
// folder cannot be walked to the end, the documents found so far are returned.
std::map<std::string, std::string> MemoryRepository::head_documents(const std::string& suffix) const {
  std::map<std::string, std::string> docs;
  std::error_code ec;
  if (!fs::is_directory(dir_, ec)) return docs;
  fs::recursive_directory_iterator it(dir_, fs::directory_options::skip_permission_denied, ec);
  if (ec) return docs;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::string name = entry.path().filename().string();
    std::error_code sec;
    // Tested first, because is_directory and is_regular_file follow links and would report the
    // target's type.
    if (entry.is_symlink(sec)) {
      // Symbolic links could reach outside the space; neither files nor folders behind
      // them are part of the memory.
      continue;
    }
    if (entry.is_directory(sec)) {
      // Applies at every depth, not only at the top of the space.
      if (name == ".git" || name == "_log") it.disable_recursion_pending();
      continue;
    }
    if (!entry.is_regular_file(sec) || !name.ends_with(suffix)) continue;
    std::string rel = entry.path().lexically_relative(dir_).generic_string();
    if (auto text = read_file(entry.path()))
      docs.emplace(rel, decoded_document(dir_, rel, std::move(*text)));
  }
  return docs;
}

// steps_back counts positions in walk_history, the same number commit_timeline reports, so across
// merges it is not a count of first parents. With 2, positions 0 and 1 are passed over and the
// third commit is read. Going past the oldest commit gives an empty map.
std::map<std::string, std::string> MemoryRepository::documents_at_commit(
    int steps_back, const std::string& suffix) const {
  std::map<std::string, std::string> docs;
  git2::Repository repo = git2::open_repository(dir_);
  git2::Commit target;
  walk_history(repo.get(), [&](git_commit* c, int position) {
    if (position < steps_back) return true;
    // walk_history frees its commit after the visit, so the target needs a handle of its own.
    git_commit* copy = nullptr;
    git2::check(git_commit_dup(&copy, c), "cannot read commit");
    target.reset(copy);
    return false;
  });
  if (!target) return docs;
  git2::Tree tree = git2::commit_tree(target.get());
  // libgit2 takes a plain function pointer, so the lambda cannot capture anything; what it needs
  // travels through the payload pointer.
  struct WalkState {
    git_repository* repo;
    const std::string* suffix;
    std::map<std::string, std::string>* docs;
    const fs::path* dir;
  } state{repo.get(), &suffix, &docs, &dir_};
  auto callback = [](const char* root, const git_tree_entry* entry, void* payload) -> int {
    auto* s = static_cast<WalkState*>(payload);
    std::string name = git_tree_entry_name(entry);
    if (git_tree_entry_type(entry) == GIT_OBJECT_TREE) {
      return (name == "_log" || name == ".git") ? 1 : 0;  // 1 skips the subtree
    }
    if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB) return 0;
    // root is empty at the top level and otherwise ends with a slash: "task/" and "a.md" give
    // "task/a.md".
    std::string path = std::string(root) + name;
    if (!path.ends_with(*s->suffix)) return 0;
    git_blob* raw = nullptr;
    // A blob that cannot be read is left out, and the walk goes on with the other documents.
    if (git_blob_lookup(&raw, s->repo, git_tree_entry_id(entry)) != 0) {
      git_error_clear();
      return 0;
    }
    git2::Blob blob(raw);
    // Built from pointer and length, so a NUL byte inside the document does not cut it short.
    std::string text(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                     static_cast<size_t>(git_blob_rawsize(blob.get())));
    s->docs->emplace(path, decoded_document(*s->dir, path, std::move(text)));
    return 0;
  };
  // Pre-order is needed for the skip: the callback has to see a folder before its contents.
  git2::check(git_tree_walk(tree.get(), GIT_TREEWALK_PRE, callback, &state), "cannot walk tree");
  return docs;
}

std::vector<TimelineEntry> MemoryRepository::commit_timeline(int limit) const {
  std::vector<TimelineEntry> out;
  git2::Repository repo = git2::open_repository(dir_);
  walk_history(repo.get(), [&](git_commit* c, int position) {
    const char* raw = git_commit_message_raw(c);
    std::string message = trim(raw ? raw : "");
    TimelineEntry e;
    e.sha = short_sha(*git_commit_id(c));
    e.time = iso_utc_seconds(git_commit_time(c));
    // In a message of one line, find returns npos and substr keeps the whole text.
    e.subject = message.substr(0, message.find('\n'));
    e.steps_back = position;
    out.push_back(std::move(e));
    // With limit 3, the third entry makes 3 < 3 false and ends the walk, so older commits are not
    // loaded.
    return static_cast<int>(out.size()) < limit;
  });
  return out;
}

std::optional<std::string> MemoryRepository::read_log(const std::string& sha8) const {
  // A commit id is hexadecimal; anything else would name some other file.
  if (sha8.empty() || !std::all_of(sha8.begin(), sha8.end(), [](char c) {
        // The cast matters because isxdigit is undefined for negative values, which a plain char
        // may hold.
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return std::nullopt;
  }
  // A log is read for context only: one that cannot be read is skipped like a missing one.
  return read_file(inside_path("_log/" + sha8 + ".md"));
}

std::vector<std::string> MemoryRepository::list_logs() const {
  std::vector<std::string> names;
  fs::path logs = dir_ / "_log";
  std::error_code ec;
  // symlink_status looks at the link itself, so a _log that is a symbolic link is treated as
  // having no logs.
  if (fs::is_symlink(fs::symlink_status(logs, ec)) || !fs::is_directory(logs, ec)) return names;
  for (const auto& entry : fs::directory_iterator(logs, ec)) {
    std::string name = entry.path().filename().string();
    std::error_code sec;
    if (entry.is_regular_file(sec) && name.ends_with(".md")) {
      // Drops the three characters of ".md": "1a2b3c4d.md" is listed as "1a2b3c4d", the form
      // read_log accepts.
      names.push_back(name.substr(0, name.size() - 3));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Merges two views: HEAD against the work tree staged in memory, then git's status based on the
// index on disk. The second adds, for example, a change that was staged and then undone in the
// work tree, which the first cannot see. Only .json and .md paths are kept, each once, and a space
// without a commit reports nothing.
std::vector<std::string> MemoryRepository::changed_files() const {
  std::vector<std::string> out;
  git2::Repository repo = git2::open_repository(dir_);
  git2::Commit head = git2::head_commit(repo.get());
  if (!head) return out;
  std::set<std::string> seen;
  auto add = [&](const char* path) {
    if (!path) return;
    std::string p = path;
    if ((p.ends_with(".json") || p.ends_with(".md")) && seen.insert(p).second) out.push_back(p);
  };
  // Stage in memory only: the index is never written back (unless it had to be rebuilt).
  git2::Index index = staging_index(repo.get(), *this);
  stage_all(index.get());
  git2::Tree tree = git2::commit_tree(head.get());
  git_diff* diff_raw = nullptr;
  git2::check(git_diff_tree_to_index(&diff_raw, repo.get(), tree.get(), index.get(), nullptr),
              "cannot diff");
  git2::Diff diff(diff_raw);
  for (size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
    add(git_diff_get_delta(diff.get(), i)->new_file.path);
  }
  // A fresh handle for the status: it must not see the in-memory staging above.
  git2::Repository repo2 = git2::open_repository(dir_);
  git_status_options opts = GIT_STATUS_OPTIONS_INIT;
  // Without the recursion flag a new folder would be listed as a single "dir/" entry, which the
  // suffix test in add would reject.
  opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  git_status_list* status_raw = nullptr;
  git2::check(git_status_list_new(&status_raw, repo2.get(), &opts), "cannot read status");
  git2::StatusList status(status_raw);
  for (size_t i = 0; i < git_status_list_entrycount(status.get()); ++i) {
    const git_status_entry* e = git_status_byindex(status.get(), i);
    // One entry can carry both halves, and a side without a change is null; seen removes the
    // duplicates.
    if (e->head_to_index) add(e->head_to_index->new_file.path);
    if (e->index_to_workdir) add(e->index_to_workdir->new_file.path);
  }
  return out;
}

std::vector<CommitRecord> MemoryRepository::log(int limit) const {
  std::vector<CommitRecord> out;
  git2::Repository repo = git2::open_repository(dir_);
  walk_history(repo.get(), [&](git_commit* c, int) {
    out.push_back(record_of(c));
    return static_cast<int>(out.size()) < limit;
  });
  return out;
}

ojson MemoryRepository::manifest() const {
  for (const char* rel : {kManifestPath, kLegacyManifestPath}) {
    auto text = read_file(dir_ / rel);
    // Only a missing or blank file leads on to the next path. Malformed JSON in the first one
    // throws instead of falling back.
    if (!text || trim(*text).empty()) continue;
    return parse_json_text(*text);
  }
  return ojson::object();
}

std::vector<std::string> MemoryRepository::branches() const {
  std::vector<std::string> names;
  git2::Repository repo = git2::open_repository(dir_);
  git_branch_iterator* raw = nullptr;
  git2::check(git_branch_iterator_new(&raw, repo.get(), GIT_BRANCH_LOCAL), "cannot list branches");
  git2::BranchIterator it(raw);
  git_reference* ref = nullptr;
  git_branch_t type;
  while (true) {
    int rc = git_branch_next(&ref, &type, it.get());
    if (rc == GIT_ITEROVER) break;
    git2::check(rc, "cannot list branches");
    // Owned before the name is read, so a throw below still frees it. The name points into the
    // reference and is therefore copied into the list while owned is alive.
    git2::Reference owned(ref);
    const char* name = nullptr;
    git2::check(git_branch_name(&name, owned.get()), "cannot read branch name");
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string MemoryRepository::current_branch() const {
  git2::Repository repo = git2::open_repository(dir_);
  // An unborn HEAD cannot be resolved by git_repository_head, so a fixed name is returned.
  if (git2::head_unborn(repo.get())) return "main";
  git_reference* raw = nullptr;
  git2::check(git_repository_head(&raw, repo.get()), "cannot read HEAD");
  git2::Reference head(raw);
  // For a detached HEAD the shorthand is "HEAD".
  return git_reference_shorthand(head.get());
}

// Switches the work tree first and HEAD second. An unknown branch is reported in the returned
// text, while git failures throw. With create set, a missing branch is made at HEAD's commit,
// which requires that there is one.
std::string MemoryRepository::checkout(const std::string& branch, bool create) const {
  SpaceWriteLock lock(*this);
  git2::Repository repo = git2::open_repository(dir_);
  git2::Reference ref = git2::lookup_local_branch(repo.get(), branch);
  std::string message;
  if (!ref) {
    git2::Commit head = git2::head_commit(repo.get());
    if (!create || !head) return "Branch not found: " + branch;
    git_reference* raw = nullptr;
    git2::check(git_branch_create(&raw, repo.get(), branch.c_str(), head.get(), 0),
                "cannot create branch");
    ref.reset(raw);
    message = "Created and switched to branch: " + branch;
  } else {
    message = "Switched to branch: " + branch;
  }
  if (git2::head_unborn(repo.get())) {
    // HEAD named a branch that is gone: point it at this one and keep the working tree,
    // whose changes then show against the branch (a checkout would call every file a
    // conflict, having no HEAD tree to compare with).
    git2::check(git_repository_set_head(repo.get(), git_reference_name(ref.get())),
                "cannot move HEAD");
    return message;
  }
  git_object* target = nullptr;
  git2::check(git_reference_peel(&target, ref.get(), GIT_OBJECT_COMMIT), "cannot read branch");
  git2::Object target_obj(target);
  // The returned handle is dropped at once; the call matters for rebuilding an index that cannot
  // be read.
  staging_index(repo.get(), *this);  // a checkout reads and writes the index too
  git_checkout_options opts = GIT_CHECKOUT_OPTIONS_INIT;
  // SAFE refuses to overwrite files with local changes. The call below then throws before HEAD
  // moves, so the space stays on its old branch.
  opts.checkout_strategy = GIT_CHECKOUT_SAFE;
  git2::check(git_checkout_tree(repo.get(), target_obj.get(), &opts), "checkout failed");
  git2::check(git_repository_set_head(repo.get(), git_reference_name(ref.get())),
              "cannot move HEAD");
  return message;
}

MergeResult MemoryRepository::merge(const std::string& branch) const {
  SpaceWriteLock lock(*this);
  {
    // The handle lives only in this block and is closed before merge_into_head starts its own
    // work.
    git2::Repository repo = git2::open_repository(dir_);
    if (!git2::lookup_local_branch(repo.get(), branch) || !git2::head_commit(repo.get()))
      return {"Branch not found: " + branch, {}};  // an empty repository has no branch tip
  }
  MergeRequest request;
  // The full reference name keeps the lookup from picking a tag or another revision with the same
  // short name.
  request.their_revision = "refs/heads/" + branch;
  request.subject = "merge(" + branch + "): context merge";
  request.always_commit = true;
  HeadMerge merged = merge_into_head(*this, request);
  // Conflicts come back as a normal result with the list of paths; other failures surface as
  // exceptions.
  if (merged.kind == HeadMerge::Kind::kConflict) {
    return {"Conflict detected — merge aborted, the space is unchanged: " +
                join(merged.conflicts, ", "),
            merged.conflicts};
  }
  return {"Merge complete: " + branch + " → " + current_branch(), {}};
}

// Returns "" alike for a folder that holds no space, a space without commits and a failed read, so
// callers cannot tell these apart but need not catch anything.
std::string MemoryRepository::head_commit_id() const {
  try {
    if (!holds_space(dir_)) return "";
    git2::Repository repo = git2::open_repository(dir_);
    git2::Commit head = git2::head_commit(repo.get());
    return head ? git2::oid_hex(*git_commit_id(head.get())) : "";
  } catch (const std::exception&) {
    return "";
  }
}

// Makes a branch without moving HEAD or touching the work tree. An existing name gives false; a
// name git does not allow passes the lookup as absent and then throws at creation.
bool MemoryRepository::create_branch(const std::string& name, const std::string& revision) const {
  SpaceWriteLock lock(*this);
  git2::Repository repo = git2::open_repository(dir_);
  if (git2::lookup_local_branch(repo.get(), name)) return false;
  // An empty revision means HEAD; in a space without commits that does not resolve and throws.
  git2::Commit target = git2::resolve_commit(repo.get(), revision.empty() ? "HEAD" : revision);
  git_reference* raw = nullptr;
  git2::check(git_branch_create(&raw, repo.get(), name.c_str(), target.get(), 0),
              "cannot create branch");
  // The new reference is not used further; the owner is there to free it.
  git2::Reference ref(raw);
  return true;
}

}  // namespace zephol

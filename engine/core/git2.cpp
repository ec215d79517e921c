/*
 * Puts libgit2 calls behind functions that return owning handles and throw Error on failure. The
 * usual path is a call that fills a raw pointer, a pass of its return code through check, and only
 * then the hand-over to the unique_ptr, so a failed call leaves nothing to free. Opening and
 * initialising a repository run ensure_init first; the other functions need a handle obtained that
 * way. HEAD has several helpers because it may name a branch without commits: head_commit relies
 * on head_unborn to return nullptr in that case instead of throwing.
 */
#include "core/git2.h"

#include <mutex>

#include "util/error.h"

namespace zephol::git2 {

// Threads that arrive together block in call_once until the first has finished, so none goes on
// with a library that is only half set up.
void ensure_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    git_libgit2_init();
    // An acknowledged commit must survive a power cut, not only a killed process: objects,
    // refs and the index are flushed to disk before a write returns.
    git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 1);
  });
}

int check(int code, const char* what) {
  // Codes above zero are answers, not failures, and pass through to the caller.
  if (code >= 0) return code;
  const git_error* e = git_error_last();
  // The message is copied at once, because libgit2 keeps it per thread and a later call may
  // replace it.
  std::string message = (e && e->message && *e->message) ? e->message : what;
  throw Error(message);
}

Repository open_repository(const std::filesystem::path& dir) {
  ensure_init();
  git_repository* raw = nullptr;
  // NO_SEARCH keeps libgit2 from walking up to parent folders, where it could open an unrelated
  // enclosing repository.
  check(git_repository_open_ext(&raw, dir.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr),
        "cannot open repository");
  return Repository(raw);
}

Repository init_repository(const std::filesystem::path& dir) {
  ensure_init();
  git_repository* raw = nullptr;
  // The 0 asks for a non-bare repository, with its data in dir/.git.
  check(git_repository_init(&raw, dir.c_str(), 0), "cannot initialise repository");
  return Repository(raw);
}

Index repository_index(git_repository* repo) {
  git_index* raw = nullptr;
  check(git_repository_index(&raw, repo), "cannot read index");
  return Index(raw);
}

Index rebuild_index(git_repository* repo) {
  const char* git_dir = git_repository_path(repo);
  std::error_code ec;
  // The file must go before repository_index runs, since that call reads it. A file that is
  // already missing sets no error code.
  std::filesystem::remove(std::filesystem::path(git_dir) / "index", ec);
  if (ec) throw Error("cannot remove the damaged index: " + ec.message());
  Index index = repository_index(repo);
  // The repository handle caches its index object, so entries loaded earlier can still be in
  // memory after the file is gone.
  check(git_index_clear(index.get()), "cannot rebuild the index");
  if (Commit head = head_commit(repo)) {
    Tree tree = commit_tree(head.get());
    check(git_index_read_tree(index.get(), tree.get()), "cannot rebuild the index");
  }
  check(git_index_write(index.get()), "cannot write the index");
  return index;
}

std::string head_branch_name(git_repository* repo) {
  git_reference* raw = nullptr;
  // Looks up HEAD itself without following it, so the name is found even when the branch does not
  // exist yet.
  if (git_reference_lookup(&raw, repo, "HEAD") != 0) {
    git_error_clear();
    return "";
  }
  Reference head(raw);
  if (git_reference_type(head.get()) != GIT_REFERENCE_SYMBOLIC) return "";
  std::string target = git_reference_symbolic_target(head.get());
  const std::string prefix = "refs/heads/";
  // "refs/heads/feature/a" gives "feature/a"; a target outside refs/heads/ is returned whole.
  return target.rfind(prefix, 0) == 0 ? target.substr(prefix.size()) : target;
}

bool has_history(git_repository* repo) {
  git_branch_iterator* raw = nullptr;
  check(git_branch_iterator_new(&raw, repo, GIT_BRANCH_LOCAL), "cannot list branches");
  BranchIterator it(raw);
  git_reference* ref = nullptr;
  git_branch_t type;
  // One branch is enough for a yes, so the iterator is advanced only once.
  int rc = git_branch_next(&ref, &type, it.get());
  if (rc == 0) {
    git_reference_free(ref);
    return true;
  }
  // GIT_ITEROVER means there is no local branch, which is no error; HEAD's reflog then decides.
  if (rc != GIT_ITEROVER) check(rc, "cannot list branches");
  git_reflog* log = nullptr;
  if (git_reflog_read(&log, repo, "HEAD") != 0) {
    git_error_clear();
    return false;
  }
  bool any = git_reflog_entrycount(log) > 0;
  git_reflog_free(log);
  return any;
}

bool head_unborn(git_repository* repo) {
  int unborn = git_repository_head_unborn(repo);
  if (unborn == 1) return true;
  if (unborn == 0) return git_repository_is_empty(repo) == 1;
  // Here the code is negative, so check throws and the return below is not reached.
  check(unborn, "cannot read HEAD");
  return true;
}

Commit head_commit(git_repository* repo) {
  if (head_unborn(repo)) return nullptr;
  git_object* raw = nullptr;
  // The ^{commit} suffix makes libgit2 return a commit object or fail, which is what makes the
  // cast below valid.
  check(git_revparse_single(&raw, repo, "HEAD^{commit}"), "cannot resolve HEAD");
  return Commit(reinterpret_cast<git_commit*>(raw));
}

Tree commit_tree(git_commit* commit) {
  git_tree* raw = nullptr;
  check(git_commit_tree(&raw, commit), "cannot read tree");
  return Tree(raw);
}

Tree write_index_tree(git_repository* repo, git_index* index) {
  check(git_index_write(index), "cannot write the index");
  git_oid tree_id;
  check(git_index_write_tree(&tree_id, index), "cannot write the tree");
  git_tree* tree = nullptr;
  check(git_tree_lookup(&tree, repo, &tree_id), "cannot read the tree");
  return Tree(tree);
}

Commit lookup_commit(git_repository* repo, const git_oid& oid) {
  git_commit* raw = nullptr;
  check(git_commit_lookup(&raw, repo, &oid), "cannot read commit");
  return Commit(raw);
}

Reference lookup_local_branch(git_repository* repo, const std::string& name) {
  git_reference* raw = nullptr;
  int rc = git_branch_lookup(&raw, repo, name.c_str(), GIT_BRANCH_LOCAL);
  // A name that git does not allow cannot belong to a branch, so it counts as absent rather than
  // as an error.
  if (rc == GIT_ENOTFOUND || rc == GIT_EINVALIDSPEC) {
    git_error_clear();
    return nullptr;
  }
  check(rc, "cannot look up branch");
  return Reference(raw);
}

Commit resolve_commit(git_repository* repo, const std::string& revision) {
  git_object* raw = nullptr;
  check(git_revparse_single(&raw, repo, revision.c_str()), "revision not found");
  Object obj(raw);
  git_object* peeled = nullptr;
  // Peeling follows an annotated tag to its commit and fails for a tree or a blob. The object
  // looked up first is freed by obj either way.
  check(git_object_peel(&peeled, obj.get(), GIT_OBJECT_COMMIT), "revision is not a commit");
  return Commit(reinterpret_cast<git_commit*>(peeled));
}

Signature make_signature(const std::string& name, const std::string& email, int64_t unix_time,
                         int offset_minutes) {
  git_signature* raw = nullptr;
  check(git_signature_new(&raw, name.c_str(), email.c_str(), unix_time, offset_minutes),
        "invalid signature");
  return Signature(raw);
}

std::string oid_hex(const git_oid& oid) {
  // Hex digits plus one byte for the terminating NUL that git_oid_tostr writes.
  char buf[GIT_OID_HEXSZ + 1];
  git_oid_tostr(buf, sizeof buf, &oid);
  return buf;
}

}  // namespace zephol::git2

// The one adapter over the libgit2 C API. It owns every libgit2 handle with RAII
// (unique_ptr with the matching git_*_free) and turns libgit2's return codes into
// zephol::Error carrying git's own message. Nothing else in the engine calls libgit2
// directly. Initialises the library once per process; safe to use from any thread as
// long as each thread works on its own handles (libgit2's rule).
#pragma once

#include <git2.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zephol::git2 {

// Calls git_libgit2_init() exactly once per process.
void ensure_init();

// Throws Error with libgit2's last error message (prefixed by `what` when the library
// has no message) when `code` is negative; returns `code` otherwise.
int check(int code, const char* what);

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};

using Repository = std::unique_ptr<git_repository, Deleter<git_repository, git_repository_free>>;
using Index = std::unique_ptr<git_index, Deleter<git_index, git_index_free>>;
using Tree = std::unique_ptr<git_tree, Deleter<git_tree, git_tree_free>>;
using Commit = std::unique_ptr<git_commit, Deleter<git_commit, git_commit_free>>;
using Reference = std::unique_ptr<git_reference, Deleter<git_reference, git_reference_free>>;
using Signature = std::unique_ptr<git_signature, Deleter<git_signature, git_signature_free>>;
using Revwalk = std::unique_ptr<git_revwalk, Deleter<git_revwalk, git_revwalk_free>>;
using Object = std::unique_ptr<git_object, Deleter<git_object, git_object_free>>;
using Blob = std::unique_ptr<git_blob, Deleter<git_blob, git_blob_free>>;
using AnnotatedCommit =
    std::unique_ptr<git_annotated_commit, Deleter<git_annotated_commit, git_annotated_commit_free>>;
using BranchIterator =
    std::unique_ptr<git_branch_iterator, Deleter<git_branch_iterator, git_branch_iterator_free>>;
using Diff = std::unique_ptr<git_diff, Deleter<git_diff, git_diff_free>>;
using StatusList = std::unique_ptr<git_status_list, Deleter<git_status_list, git_status_list_free>>;
using ConflictIterator =
    std::unique_ptr<git_index_conflict_iterator,
                    Deleter<git_index_conflict_iterator, git_index_conflict_iterator_free>>;

Repository open_repository(const std::filesystem::path& dir);
// Initialises (or harmlessly re-initialises) a repository with a working tree.
Repository init_repository(const std::filesystem::path& dir);
Index repository_index(git_repository* repo);
// Replaces an index file that cannot be read: removes it and writes a new one holding
// HEAD's tree (empty when HEAD has no commit), as `git reset` would; the new index.
// Call with the space's write lock held.
Index rebuild_index(git_repository* repo);

// True when HEAD points to no commit yet (unborn branch or empty repository).
bool head_unborn(git_repository* repo);
// The branch HEAD names ("main" for refs/heads/main); "" when HEAD is detached or unreadable.
std::string head_branch_name(git_repository* repo);
// True when the repository has a local branch, or HEAD's reflog shows that commits were
// made: then an unborn HEAD is a dangling one, not a fresh repository.
bool has_history(git_repository* repo);
// The commit HEAD points to; nullptr when there is none.
Commit head_commit(git_repository* repo);
Tree commit_tree(git_commit* commit);
// Writes the index to disk and its content as a tree object; the tree.
Tree write_index_tree(git_repository* repo, git_index* index);
Commit lookup_commit(git_repository* repo, const git_oid& oid);
// The local branch of that name, or nullptr.
Reference lookup_local_branch(git_repository* repo, const std::string& name);
// The commit a revision expression designates (git's message when it does not resolve).
Commit resolve_commit(git_repository* repo, const std::string& revision);

Signature make_signature(const std::string& name, const std::string& email, int64_t unix_time,
                         int offset_minutes);

std::string oid_hex(const git_oid& oid);

}  // namespace zephol::git2

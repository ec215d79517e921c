/*
 * Merges another revision into a space's checked-out branch and guards the commits that follow a
 * merge. merge_into_head works out the new head, a fast-forward or a two-parent commit built in
 * memory, and hands it to move_head, which changes files and branch through apply_new_head. That
 * step first writes a record under .git, so finish_interrupted_merge can complete the work after a
 * kill by comparing the branch with the recorded ids. Conflicts left by git's line merge get a
 * second attempt block by block; if one remains, neither files nor branch change. The last
 * functions serve ordinary commits: one finds a pending merge parent, the other refuses leftover
 * conflict markers.
 */
#include "core/space_merge.h"

#include <time.h>

#include <optional>
#include <string_view>

#include "core/block_merge.h"
#include "core/config.h"
#include "core/git2.h"
#include "core/space_index.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/log.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol {

namespace fs = std::filesystem;

namespace {

// The record lies inside .git, so it does not show up as a file of the space. Its first line must
// equal kIntentFormat exactly, or read_intent refuses it.
constexpr const char* kIntentFile = "zephol-merge";
constexpr const char* kIntentFormat = "zephol-merge/1";

using git2::check;

// A checkout refused before it wrote anything (local changes in the way).
class CheckoutRefused : public Error {
 public:
  using Error::Error;
};

fs::path intent_path(const fs::path& space_dir) { return space_dir / ".git" / kIntentFile; }

git_oid parse_oid(const std::string& hex) {
  git_oid oid;
  if (git_oid_fromstr(&oid, hex.c_str()) != 0) {
    git_error_clear();
    throw Error("invalid commit id in the merge record: " + hex);
  }
  return oid;
}

// A null entry means that side has no such file and reads as empty text. When both sides added the
// same path there is no ancestor, so the merge runs against an empty base.
std::string blob_text(git_repository* repo, const git_index_entry* entry) {
  if (!entry) return "";
  git_blob* raw = nullptr;
  check(git_blob_lookup(&raw, repo, &entry->id), "cannot read a file to merge");
  git2::Blob blob(raw);
  return std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                     static_cast<size_t>(git_blob_rawsize(blob.get())));
}

// git's own line merge of three texts; nullopt when it conflicts.
std::optional<std::string> line_merge(const std::string& base, const std::string& ours,
                                      const std::string& theirs) {
  // The input only points into the caller's string, so the three texts must outlive the
  // git_merge_file call. Taking the text by value here would leave a dangling pointer.
  auto input = [](const std::string& text) {
    git_merge_file_input in = GIT_MERGE_FILE_INPUT_INIT;
    in.ptr = text.data();
    in.size = text.size();
    return in;
  };
  git_merge_file_input b = input(base), o = input(ours), t = input(theirs);
  git_merge_file_result result = {};
  if (git_merge_file(&result, &b, &o, &t, nullptr) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  // A conflict is not an error to git_merge_file: it returns 0 with automergeable unset and a text
  // full of markers. That text is dropped, but the result still has to be freed.
  std::optional<std::string> out;
  if (result.automergeable) out = std::string(result.ptr ? result.ptr : "", result.len);
  git_merge_file_result_free(&result);
  return out;
}

// The full name of the branch HEAD points to ("refs/heads/main").
std::string head_ref_name(git_repository* repo) {
  // Looks up HEAD itself without resolving it, so this also works on an unborn branch, where HEAD
  // already names refs/heads/main but that ref does not exist yet.
  git_reference* raw = nullptr;
  check(git_reference_lookup(&raw, repo, "HEAD"), "cannot read HEAD");
  git2::Reference head(raw);
  if (git_reference_type(head.get()) != GIT_REFERENCE_SYMBOLIC)
    throw Error("HEAD is detached: check out a branch before merging");
  return git_reference_symbolic_target(head.get());
}

// The commit id a ref holds directly. A ref that cannot be looked up and a symbolic ref both give
// nullopt, which finish_interrupted_merge reads as a branch that is not there.
std::optional<git_oid> ref_target(git_repository* repo, const std::string& name) {
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, repo, name.c_str()) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  git2::Reference ref(raw);
  const git_oid* oid = git_reference_target(ref.get());
  if (!oid) return std::nullopt;
  return *oid;
}

// Paths whose content differs between two commits (old may be absent).
std::vector<std::string> changed_paths(git_repository* repo, const git_oid* old_id,
                                       const git_oid& new_id) {
  // Without an old commit the tree stays null, which the diff treats as empty, so every file of
  // the new commit is listed.
  git2::Tree old_tree;
  if (old_id) old_tree = git2::commit_tree(git2::lookup_commit(repo, *old_id).get());
  git2::Commit new_commit = git2::lookup_commit(repo, new_id);
  git2::Tree new_tree = git2::commit_tree(new_commit.get());
  git_diff* raw = nullptr;
  check(git_diff_tree_to_tree(&raw, repo, old_tree.get(), new_tree.get(), nullptr),
        "cannot compare the trees");
  git2::Diff diff(raw);
  std::vector<std::string> paths;
  for (size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
    // A deleted file is listed too, which lets a forced checkout remove it. Where a delta carries
    // two different names, both are added.
    paths.emplace_back(d->new_file.path ? d->new_file.path : d->old_file.path);
    if (d->old_file.path && d->new_file.path && std::string(d->old_file.path) != d->new_file.path)
      paths.emplace_back(d->old_file.path);
  }
  return paths;
}

// Checks the work tree out from the old commit's tree to the new one. `force` rewrites the
// listed paths whatever they hold (finishing a checkout a kill cut short); otherwise a file
// with local changes that the merge would overwrite refuses the whole checkout before
// anything is written.
void checkout(git_repository* repo, const git_oid* old_id, const git_oid& new_id, bool force,
              const std::vector<std::string>& paths) {
  git2::Tree baseline;
  if (old_id) baseline = git2::commit_tree(git2::lookup_commit(repo, *old_id).get());
  git2::Commit target = git2::lookup_commit(repo, new_id);
  git_checkout_options opts = GIT_CHECKOUT_OPTIONS_INIT;
  opts.checkout_strategy = force ? GIT_CHECKOUT_FORCE : GIT_CHECKOUT_SAFE;
  // The baseline is what the files are expected to hold. Under the safe strategy a file that
  // differs from it counts as locally changed and is not overwritten.
  opts.baseline = baseline.get();
  std::vector<char*> raw_paths;
  for (const auto& p : paths) raw_paths.push_back(const_cast<char*>(p.c_str()));
  if (force) {
    // An empty path list would mean every file to git, so a forced checkout with nothing to
    // rewrite must stop here or it would discard unrelated local changes.
    if (raw_paths.empty()) return;
    opts.paths = {raw_paths.data(), raw_paths.size()};
    // Takes the paths literally. Otherwise a file named "a[1].md" would be read as a pattern
    // matching "a1.md".
    opts.checkout_strategy |= GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
  }
  int rc = git_checkout_tree(repo, reinterpret_cast<git_object*>(target.get()), &opts);
  // Only this code means that nothing was written. It gets its own exception type because
  // apply_new_head may forget the record in this case alone; other failures can leave the files
  // half changed.
  if (rc == GIT_ECONFLICT) {
    const git_error* e = git_error_last();
    std::string why = e && e->message ? e->message : "";
    git_error_clear();
    throw CheckoutRefused("local changes in the space's files would be overwritten by the "
                          "merge; nothing was changed (" + why + ")");
  }
  check(rc, "cannot check out the merged files");
}

// Moves the branch from `old_id` (absent: unborn) to `new_id`, refusing when someone else
// moved it meanwhile.
void move_branch(git_repository* repo, const std::string& ref_name, const git_oid* old_id,
                 const git_oid& new_id, const char* log_message) {
  git_reference* raw = nullptr;
  if (old_id) {
    // The force flag (1) permits replacing the ref, while old_id makes git compare the current
    // value first, so a branch that moved since it was read is not overwritten.
    check(git_reference_create_matching(&raw, repo, ref_name.c_str(), &new_id, 1, old_id,
                                        log_message),
          "cannot move the branch");
  } else {
    // With the force flag at 0 the call fails if the branch has come into being meanwhile, the
    // unborn counterpart of the old_id comparison.
    check(git_reference_create(&raw, repo, ref_name.c_str(), &new_id, 0, log_message),
          "cannot move the branch");
  }
  git2::Reference moved(raw);
}

// A planned move of one branch, as kept in the record. An absent old_id means the branch was
// unborn.
struct Intent {
  std::string ref_name;
  std::optional<git_oid> old_id;
  git_oid new_id;
};

// Writes four lines: the format, the ref name, the old id or "-", and the new id. A first merge
// into an empty space gives "zephol-merge/1", "refs/heads/main", "-" and the hex id of their
// commit.
void write_intent(const fs::path& space_dir, const Intent& intent) {
  std::string text = std::string(kIntentFormat) + "\n" + intent.ref_name + "\n" +
                     (intent.old_id ? git2::oid_hex(*intent.old_id) : "-") + "\n" +
                     git2::oid_hex(intent.new_id) + "\n";
  write_file_atomic(intent_path(space_dir), text, 0644, false, space_temp_dir(space_dir));
}

// Gives nullopt when there is no record, which is the normal case, and throws when there is one
// that does not parse.
std::optional<Intent> read_intent(const fs::path& space_dir) {
  auto text = read_file(intent_path(space_dir));
  if (!text) return std::nullopt;
  // Trimming removes the final newline, which could otherwise count as a fifth, empty line and
  // fail the length check.
  std::vector<std::string> lines = split(trim(*text), '\n');
  if (lines.size() != 4 || lines[0] != kIntentFormat)
    throw Error("unreadable merge record " + intent_path(space_dir).string());
  Intent intent;
  intent.ref_name = lines[1];
  if (lines[2] != "-") intent.old_id = parse_oid(lines[2]);
  intent.new_id = parse_oid(lines[3]);
  return intent;
}

// Removing a record that is already gone is not an error. A real failure must be reported: with
// the branch at the new commit, a leftover record would make finish_interrupted_merge force the
// merged files over later edits.
void remove_intent(const fs::path& space_dir) {
  std::error_code ec;
  fs::remove(intent_path(space_dir), ec);
  if (ec) throw Error("cannot remove " + intent_path(space_dir).string() + ": " + ec.message());
}

// The one step that changes the space: record, check out, move the branch, forget.
void apply_new_head(git_repository* repo, const fs::path& space_dir, const Intent& intent,
                    const char* log_message) {
  // The order matters. The record comes first so that a kill at any later point can be completed,
  // and the branch moves only after the checkout, so a refused checkout leaves it where it was.
  const git_oid* old_id = intent.old_id ? &*intent.old_id : nullptr;
  write_intent(space_dir, intent);
  try {
    checkout(repo, old_id, intent.new_id, false, {});
  } catch (const CheckoutRefused&) {
    // Nothing was written. Any other failure is finished by the next writer.
    remove_intent(space_dir);
    throw;
  }
  move_branch(repo, intent.ref_name, old_id, intent.new_id, log_message);
  remove_intent(space_dir);
}

// Signs with the configured identity, with a placeholder for an empty name or email. Git wants the
// zone offset in minutes while tm_gmtoff is in seconds: UTC+5:30 gives 19800 / 60 = 330.
git2::Signature merge_signature(const UserIdentity& id) {
  int64_t now = now_unix();
  time_t t = static_cast<time_t>(now);
  struct tm local;
  localtime_r(&t, &local);
  return git2::make_signature(id.user_name.empty() ? "zephol" : id.user_name,
                              id.user_email.empty() ? kPlaceholderEmail : id.user_email, now,
                              static_cast<int>(local.tm_gmtoff / 60));
}

// One conflicting path with its three versions; a null pointer means that version lacks the file.
// The entries belong to the index, so they must not be used once its conflicts are changed.
struct Side {
  const git_index_entry* ancestor;
  const git_index_entry* ours;
  const git_index_entry* theirs;
  std::string path;
};

std::vector<Side> conflicts_of(git_index* index) {
  std::vector<Side> sides;
  git_index_conflict_iterator* raw = nullptr;
  check(git_index_conflict_iterator_new(&raw, index), "cannot read conflicts");
  git2::ConflictIterator it(raw);
  const git_index_entry *ancestor = nullptr, *ours = nullptr, *theirs = nullptr;
  while (git_index_conflict_next(&ancestor, &ours, &theirs, it.get()) == 0) {
    // At least one version exists for a conflict, but it may be any of them: when ours deleted the
    // file and theirs changed it, the path comes from theirs.
    const git_index_entry* any = ours ? ours : theirs ? theirs : ancestor;
    sides.push_back({ancestor, ours, theirs, any && any->path ? any->path : ""});
  }
  git_error_clear();
  return sides;
}

// Resolves the conflicts git's line merge left in ZMD documents by merging their blocks;
// returns the paths that still conflict.
std::vector<std::string> resolve_by_blocks(git_repository* repo, git_index* index,
                                           std::vector<std::string>& block_merged) {
  std::vector<std::string> remaining;
  struct Resolution {
    git_index_entry entry;
    std::string path;
  };
  // Resolutions are collected first and applied in a second loop, because the sides still being
  // read point into the index that applying them alters.
  std::vector<Resolution> resolved;
  for (const Side& side : conflicts_of(index)) {
    // Both sides must still have the file, as a plain non-executable one. A file deleted on one
    // side, a symbolic link or an executable document therefore stays in conflict.
    const bool regular = side.ours && side.theirs && side.ours->mode == GIT_FILEMODE_BLOB &&
                         side.theirs->mode == GIT_FILEMODE_BLOB;
    std::optional<std::string> merged;
    if (regular && side.path.ends_with(".md"))
      merged = merge_zmd_blocks(blob_text(repo, side.ancestor), blob_text(repo, side.ours),
                                blob_text(repo, side.theirs), line_merge);
    if (!merged) {
      remaining.push_back(side.path);
      continue;
    }
    git_oid blob_id;
    check(git_blob_create_from_buffer(&blob_id, repo, merged->data(), merged->size()),
          "cannot store a merged document");
    // Copies our entry for its mode and other fields, then replaces what describes the content.
    // The copied path pointer still refers to index memory and is replaced before use.
    Resolution r{*side.ours, side.path};
    r.entry.id = blob_id;
    r.entry.file_size = static_cast<uint32_t>(merged->size());
    // Our side of a conflict is stored at stage 2. Clearing the stage bits makes the entry an
    // ordinary resolved one at stage 0.
    r.entry.flags &= ~GIT_INDEX_ENTRY_STAGEMASK;
    resolved.push_back(std::move(r));
  }
  for (auto& r : resolved) {
    check(git_index_conflict_remove(index, r.path.c_str()), "cannot resolve a conflict");
    // The pointer is set only now, when the vector has stopped growing: moving a short string to
    // another place in memory would invalidate an earlier c_str().
    r.entry.path = r.path.c_str();
    check(git_index_add(index, &r.entry), "cannot resolve a conflict");
    block_merged.push_back(r.path);
  }
  return remaining;
}

// Moves the head from `old_id` (absent: unborn) to `new_id` and says so in `result`.
void move_head(git_repository* repo, const fs::path& space_dir, const std::string& ref_name,
               std::optional<git_oid> old_id, const git_oid& new_id, HeadMerge::Kind kind,
               HeadMerge& result) {
  result.files = changed_paths(repo, old_id ? &*old_id : nullptr, new_id);
  apply_new_head(repo, space_dir, Intent{ref_name, old_id, new_id},
                 kind == HeadMerge::Kind::kMerged ? "merge: merged" : "merge: fast-forward");
  result.kind = kind;
  result.sha = git2::oid_hex(new_id).substr(0, 8);
}

}  // namespace

// Holds the space's write lock from reading HEAD to moving the branch. A conflict is reported in
// the result, while a refused checkout or a git failure is thrown.
HeadMerge merge_into_head(const MemoryRepository& space, const MergeRequest& request) {
  SpaceWriteLock lock(space);
  git2::Repository owned = git2::open_repository(space.dir());
  git_repository* repo = owned.get();
  staging_index(repo, space);  // the checkout reads and writes it
  HeadMerge result;

  git2::Commit theirs = git2::resolve_commit(repo, request.their_revision);
  const git_oid their_id = *git_commit_id(theirs.get());
  const std::string ref_name = head_ref_name(repo);
  git2::Commit head = git2::head_commit(repo);

  if (!head) {
    // Nothing here yet: the other side's history becomes this branch's.
    move_head(repo, space.dir(), ref_name, std::nullopt, their_id, HeadMerge::Kind::kFastForward,
              result);
    // With no HEAD there is nothing to count against, so the result reports every commit reachable
    // from theirs.
    git_revwalk* walk_raw = nullptr;
    check(git_revwalk_new(&walk_raw, repo), "cannot walk history");
    git2::Revwalk walk(walk_raw);
    check(git_revwalk_push(walk.get(), &their_id), "cannot walk history");
    git_oid oid;
    while (git_revwalk_next(&oid, walk.get()) == 0) ++result.commits;
    git_error_clear();
    return result;
  }

  const git_oid head_id = *git_commit_id(head.get());
  size_t ahead = 0, behind = 0;
  // Their commit is passed first, so ahead counts commits only they have and behind those only
  // HEAD has. Three new commits on their side and none here give 3 and 0: a fast-forward with
  // result.commits = 3.
  check(git_graph_ahead_behind(&ahead, &behind, repo, &their_id, &head_id),
        "cannot compare the histories");
  result.commits = static_cast<int>(ahead);
  const bool contains_theirs = ahead == 0;
  const bool can_fast_forward = behind == 0;

  if (!request.always_commit && contains_theirs) return result;  // up to date
  if (!request.always_commit && can_fast_forward) {
    move_head(repo, space.dir(), ref_name, head_id, their_id, HeadMerge::Kind::kFastForward,
              result);
    return result;
  }

  git_merge_options opts = GIT_MERGE_OPTIONS_INIT;
  git_index* index_raw = nullptr;
  // The merge happens in an index held in memory; the space's own index and files are untouched
  // until move_head.
  check(git_merge_commits(&index_raw, repo, head.get(), theirs.get(), &opts), "merge failed");
  git2::Index index(index_raw);
  if (git_index_has_conflicts(index.get())) {
    result.conflicts = resolve_by_blocks(repo, index.get(), result.block_merged);
    if (!result.conflicts.empty()) {
      result.kind = HeadMerge::Kind::kConflict;
      // A partly resolved merge is not kept, so the documents whose blocks did merge must not be
      // reported as merged. The blobs stored for them remain in the repository without a tree that
      // uses them.
      result.block_merged.clear();
      return result;
    }
  }

  git_oid tree_id;
  // The merged index is not attached to a repository, so the one to store the tree in is named
  // explicitly. The call fails while conflicts remain, which is why they are settled above.
  check(git_index_write_tree_to(&tree_id, index.get(), repo), "cannot write the merged tree");
  git_tree* tree_raw = nullptr;
  check(git_tree_lookup(&tree_raw, repo, &tree_id), "cannot read the merged tree");
  git2::Tree tree(tree_raw);
  // Read once for the author and the agent header; a damaged settings file still gives one.
  const UserIdentity id = get_user_identity();
  git2::Signature sig = merge_signature(id);
  const std::string message = compose_zcp_message(
      request.subject, {{"ZCP-Type", "context_merge"}, {"ZCP-Agent", id.agent_id}}, "");
  // HEAD goes first, so the branch's own history stays the first-parent line.
  const git_commit* parents[] = {head.get(), theirs.get()};
  git_oid merge_id;
  // The null ref name creates the commit without moving a branch. That is left to move_head, so
  // the record is on disk before anything visible changes.
  check(git_commit_create(&merge_id, repo, nullptr, sig.get(), sig.get(), nullptr,
                          message.c_str(), tree.get(), 2, parents),
        "cannot create the merge commit");

  move_head(repo, space.dir(), ref_name, head_id, merge_id, HeadMerge::Kind::kMerged, result);
  return result;
}

// The second parent the next commit needs when git itself has a merge open in this repository, or
// null for an ordinary commit. Other unfinished git operations are refused with an Error.
git2::Commit pending_merge_parent(git_repository* repo, const std::string& space_id) {
  const int state = git_repository_state(repo);
  if (state == GIT_REPOSITORY_STATE_NONE) return nullptr;
  if (state != GIT_REPOSITORY_STATE_MERGE) {
    throw Error("Space '" + space_id +
                "' has a git operation in progress (rebase, cherry-pick or revert): finish or "
                "abort it before committing");
  }
  git_oid other;
  git2::Commit head = git2::head_commit(repo);
  const bool readable = git_reference_name_to_id(&other, repo, "MERGE_HEAD") == 0;
  if (!readable) git_error_clear();
  // The merge state is stale when MERGE_HEAD is unreadable, there is no HEAD, or HEAD already
  // contains that commit. Equality is tested separately because git does not count a commit as its
  // own descendant.
  if (!readable || !head ||
      git_oid_equal(&other, git_commit_id(head.get())) ||
      git_graph_descendant_of(repo, git_commit_id(head.get()), &other) == 1) {
    git2::check(git_repository_state_cleanup(repo), "cannot clear the merge state");
    log_line("cleared a stale merge state in " + std::string(git_repository_workdir(repo)));
    return nullptr;
  }
  return git2::lookup_commit(repo, other);
}

namespace {

// Asks for all three markers, each at the start of a line, because "=======" alone is also a valid
// Markdown heading underline. Their order is not checked.
bool has_conflict_markers(std::string_view text) {
  auto line_starts = [&](std::string_view mark) {
    if (text.substr(0, mark.size()) == mark) return true;
    std::string needle = "\n" + std::string(mark);
    return text.find(needle) != std::string_view::npos;
  };
  return line_starts("<<<<<<< ") && line_starts("=======") && line_starts(">>>>>>> ");
}

}  // namespace

// Looks only at .md files that differ between the parent and the index, so markers committed
// earlier in an untouched document do not block an unrelated commit. Without a parent every file
// in the index counts as new.
void refuse_conflict_markers(git_repository* repo, git_commit* parent, git_index* index,
                             const std::string& space_id) {
  git2::Tree base;
  if (parent) base = git2::commit_tree(parent);
  git_diff* raw = nullptr;
  git2::check(git_diff_tree_to_index(&raw, repo, base.get(), index, nullptr), "cannot diff");
  git2::Diff diff(raw);
  std::vector<std::string> marked;
  for (size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
    if (d->status == GIT_DELTA_DELETED || !d->new_file.path ||
        !std::string_view(d->new_file.path).ends_with(".md"))
      continue;
    git_blob* blob_raw = nullptr;
    if (git_blob_lookup(&blob_raw, repo, &d->new_file.id) != 0) {
      git_error_clear();
      continue;
    }
    git2::Blob blob(blob_raw);
    std::string_view text(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                          static_cast<size_t>(git_blob_rawsize(blob.get())));
    if (has_conflict_markers(text)) marked.emplace_back(d->new_file.path);
  }
  if (!marked.empty()) {
    throw Error("Space '" + space_id + "': " + join(marked, ", ") +
                " still hold merge conflict markers (<<<<<<< … >>>>>>>); resolve them before "
                "committing. Nothing was committed");
  }
}

// Reads the record and completes the move it describes, or does nothing when there is none.
// Failures are logged, not thrown, so an unreadable record does not stop the caller.
void finish_interrupted_merge(const fs::path& space_dir) {
  std::optional<Intent> intent;
  try {
    intent = read_intent(space_dir);
    if (!intent) return;
    git2::Repository owned = git2::open_repository(space_dir);
    git_repository* repo = owned.get();
    const git_oid* old_id = intent->old_id ? &*intent->old_id : nullptr;
    std::optional<git_oid> now = ref_target(repo, intent->ref_name);
    // At the new commit, the kill came after the branch moved; at the old one, before. For a
    // record with "-" the old position is a branch that still does not exist. Anywhere else,
    // forcing the files would undo newer work.
    const bool at_new = now && git_oid_equal(&*now, &intent->new_id);
    const bool at_old = old_id ? now && git_oid_equal(&*now, old_id) : !now;
    if (!at_new && !at_old) {
      log_line("dropped the record of an interrupted merge in " + space_dir.string() +
               ": its branch has moved on since");
      remove_intent(space_dir);
      return;
    }
    // The checkout is repeated even when the branch has already moved, and is limited to the paths
    // the merge changes, so local edits in other files survive.
    checkout(repo, old_id, intent->new_id, /*force=*/true,
             changed_paths(repo, old_id, intent->new_id));
    if (at_old) move_branch(repo, intent->ref_name, old_id, intent->new_id, "merge: finished");
    remove_intent(space_dir);
    log_line("finished an interrupted merge in " + space_dir.string() + " at " +
             git2::oid_hex(intent->new_id).substr(0, 8));
  } catch (const std::exception& e) {
    // The record stays: the next writer tries again.
    log_line("cannot finish an interrupted merge in " + space_dir.string() + ": " + e.what());
  }
}

}  // namespace zephol

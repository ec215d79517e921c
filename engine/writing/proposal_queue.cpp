/*
 * Keeps suggestions in one JSON file per space until a user confirms or rejects them. A change
 * reads the whole array, edits it and writes it back under the queue's file lock. Queuing a
 * suggestion whose title and type are already waiting updates that record instead of adding one.
 * Confirming copies the proposal out, commits it as ZMD through commit_zmd without holding the
 * queue lock, and only then removes it, so a failed commit leaves the suggestion in the queue.
 */
#include "writing/proposal_queue.h"

#include <algorithm>
#include <random>

#include "core/memory_repository.h"
#include "core/paths.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/log.h"
#include "util/text.h"
#include "util/time.h"
#include "writing/commit_writer.h"
#include "writing/convention_check.h"
#include "writing/text_guard.h"
#include "zmd/models.h"

namespace zephol {

namespace {

constexpr const char* kNoParentHint =
    "This knowing-layer suggestion was proposed without a reasoning parent. Add one via the "
    "`parents` field (role + target) so the Reasoning DAG grows.";

std::string random_id() {
  // One generator per thread, seeded once, so concurrent callers need no lock.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string id;
  uint64_t bits = rng();
  // Uses the low 48 of the 64 random bits, four per hex digit.
  for (int i = 0; i < 12; ++i, bits >>= 4) id.push_back(hex[bits & 15]);
  return id;
}

// The fraction is always written, because list_proposals sorts these stamps as text. Without it
// "09:15:00Z" would sort after "09:15:00.500000Z", since "Z" is greater than ".".
std::string created_now() {
  std::string iso = now_iso_utc_micro();  // ...T09:15:00[.123456]+00:00
  // Cuts the six characters of "+00:00". What is left has 19 characters when the clock gave no
  // microseconds.
  std::string base = iso.substr(0, iso.size() - 6);
  if (base.size() == 19) base += ".000000";
  return base + "Z";
}

// The comparison is exact, so the role must already be in lower case, as clean_parents makes it.
bool is_parent_role(const std::string& role) {
  std::string dashed = replace_all(role, "_", "-");
  for (auto field : DAG_PARENT_FIELDS)
    if (field == role || field == dashed) return true;
  return false;
}

// Types with a sigil of their own give it; for others the result is empty, and confirm_proposal
// then writes a ">>type:" line instead.
std::string type_marker(const std::string& type) {
  static const std::pair<const char*, const char*> markers[] = {
      {"decision", "*"}, {"question", "?"}, {"blocker", "!"},
      {"person", "@"},   {"concept", "~"},  {"action", ">"}};
  std::string t = lower_unicode(type);
  for (auto [name, marker] : markers)
    if (t == name) return marker;
  return "";
}

// Parents of a proposal: objects whose role is a parent field and whose target is set.
ojson clean_parents(const ojson* parents) {
  ojson out = ojson::array();
  if (!parents || !parents->is_array()) return out;
  for (const auto& p : *parents) {
    // Entries that are malformed, incomplete or have an unknown role are dropped silently.
    if (!p.is_object()) continue;
    std::string role = lower_unicode(trim(json_text(p.value("role", ojson()))));
    std::string target = trim(json_text(p.value("target", ojson())));
    if (role.empty() || target.empty() || !is_parent_role(role)) continue;
    // Unlike the skips above, a target that is not a plain name fails the whole request.
    require_plain_name("parent target", target);
    out.push_back(ojson{{"role", role}, {"target", target}});
  }
  return out;
}

// Works the warnings out afresh from the record's present state, so a repeated suggestion that
// brings a first parent also clears the old warning. Call it after the parents are final.
void set_warnings(ojson& proposal) {
  std::string type = lower_unicode(proposal.value("type", std::string()));
  bool empty_parents = !proposal.contains("parents") || proposal["parents"].empty();
  if (table_contains(KNOWING_TYPES, type) && empty_parents) {
    proposal["warnings"] = ojson::array(
        {ojson{{"code", "knowing_without_parent"}, {"type", proposal["type"]}, {"hint", kNoParentHint}}});
  } else {
    proposal.erase("warnings");
  }
}

// One queue file, its lock, and the rules for reading and writing it.
class Queue {
 public:
  explicit Queue(const std::string& space_id) : path_(queue_file_for(space_id)) {}

  // What read() does with a file that is not a JSON array (cut short by a crash or a
  // full disk, edited by hand): in both cases it is first moved aside, under the queue's
  // lock, as <file>.damaged-<UTC time>, and a line on standard error names both files.
  enum class OnDamage {
    kFail,        // then fail with a message naming both files
    kStartFresh,  // then read as an empty queue: the next write starts a new file
  };

  // The proposals. A file that cannot be read at all (permissions) fails, so that no
  // write replaces it.
  ojson read(OnDamage on_damage) {
    // The first look takes no lock, so reading a sound queue does not wait for writers; this
    // relies on write() replacing the file atomically.
    auto text = read_existing_file(path_);
    if (!text) return ojson::array();
    ojson items = parse_json_or_discarded(*text);
    if (items.is_array()) return items;

    FileLock lock(lock_path());  // a no-op when the caller holds it already
    text = read_existing_file(path_);  // another process may have moved it meanwhile
    if (!text) return ojson::array();
    items = parse_json_or_discarded(*text);
    if (items.is_array()) return items;
    std::filesystem::path aside = move_aside();
    // A file of zero bytes counts as damaged; a queue with nothing in it is stored as "[]".
    std::string why = text->empty() ? "it is empty" : "it is not a JSON array of proposals";
    log_line("proposal queue " + path_.string() + " cannot be read (" + why + "); moved it to " +
             aside.string() + ", nothing in it was changed; a new queue starts beside it");
    if (on_damage == OnDamage::kStartFresh) return ojson::array();
    throw Error("The proposal queue " + path_.string() + " cannot be read (" + why +
                "). It was moved to " + aside.string() +
                " unchanged, to recover by hand; new proposals start a fresh queue.");
  }

  void write(const ojson& items) {
    // Directory and file are open to their owner only.
    ensure_dir(path_.parent_path(), 0700);
    write_file_atomic(path_, dump_file(items), 0600);
  }

  // The lock is a file beside the queue, such as "demo.json.lock". The queue file itself can be
  // renamed away by move_aside, and a lock tied to it would go with it.
  std::filesystem::path lock_path() const {
    std::filesystem::path p = path_;
    p += ".lock";
    return p;
  }

 private:
  // Renames the queue file to a name that no earlier damaged file holds. Fails, leaving
  // the file where it is, when it cannot be moved.
  std::filesystem::path move_aside() const {
    // Gives, for example, "demo.json.damaged-20250314T091500Z"; a second one within the same
    // second gets "-2" at the end.
    std::string base = path_.filename().string() + ".damaged-" + now_compact_utc();
    std::filesystem::path aside = path_.parent_path() / base;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as taken. The search
    // matters because a POSIX rename replaces an existing target without asking.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
      aside = path_.parent_path() / (base + "-" + std::to_string(n));
    std::filesystem::rename(path_, aside, ec);
    if (ec)
      throw Error("The proposal queue " + path_.string() +
                  " cannot be read, and moving it aside failed: " + ec.message() +
                  ". Nothing was written.");
    return aside;
  }

  std::filesystem::path path_;
};

// Drops the proposal `id` from the space's queue under its lock; returns how many remain.
size_t remove_proposal(const std::string& space_id, const std::string& id,
                       Queue::OnDamage on_damage) {
  Queue queue(space_id);
  FileLock lock(queue.lock_path());
  // read() may take the same lock again to move a damaged file; that works because FileLock is
  // re-entrant within a thread.
  ojson items = queue.read(on_damage);
  ojson kept = ojson::array();
  // Entries that are not objects are kept, and an id that matches nothing is no error: the queue
  // is written back and its size returned.
  for (auto& p : items)
    if (!(p.is_object() && p.value("id", ojson()) == id)) kept.push_back(std::move(p));
  queue.write(kept);
  return kept.size();
}

}  // namespace

// Turns a space id into a single file name: slashes become "__", ".." becomes "_", and bytes other
// than ASCII letters, digits, "_" and "-" are percent-encoded. "team/my space" gives
// "team__my%20space.json". Changing this mapping would cut existing queues off from their spaces.
std::filesystem::path queue_file_for(const std::string& space_id) {
  std::string name = replace_all(replace_all(space_id, "/", "__"), "..", "_");
  std::string encoded;
  static const char* hex = "0123456789ABCDEF";
  // The byte must be unsigned: a negative char shifted right would index before the start of the
  // hex table.
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      encoded.push_back(static_cast<char>(c));
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return paths().pending_dir / (encoded + ".json");
}

ojson queue_proposal(const ProposalDraft& draft) {
  std::string space_id = trim(draft.space_id);
  if (space_id.empty()) throw Error("space_id is required");
  std::string type = trim(draft.type);
  if (type.empty()) throw Error("type is required");
  std::string title = trim(draft.title);
  if (title.empty()) throw Error("title is required");
  require_plain_name("type", type);
  require_plain_name("title", title);
  // commit_zmd runs the same check on the final text; doing it here refuses an unfit body before
  // it is queued.
  require_commit_body(draft.body);

  ojson parents = clean_parents(&draft.parents);
  const std::string& body = draft.body;
  const std::string& context = draft.context;
  const std::string& reason = draft.reason_gated;
  const std::string& hint = draft.repair_hint;
  ojson candidates = ojson::array();
  for (const auto& item : draft.candidates) {
    std::string t = trim(item);
    if (!t.empty()) candidates.push_back(t);
  }

  Queue queue(space_id);
  FileLock lock(queue.lock_path());
  // A damaged file is set aside instead of failing the call, so it does not block new suggestions.
  ojson items = queue.read(Queue::OnDamage::kStartFresh);
  // Title and type together identify a waiting suggestion, ignoring case and outer white space: "
  // Use Foo" and "use foo" of the same type are one.
  std::string title_key = lower_unicode(title), type_key = lower_unicode(type);
  for (auto& existing : items) {
    if (!existing.is_object()) continue;
    if (lower_unicode(trim(existing.value("title", std::string()))) != title_key ||
        lower_unicode(trim(existing.value("type", std::string()))) != type_key)
      continue;
    // The loop below iterates over and appends to this member, so it has to be an array first.
    if (!existing.contains("parents") || !existing["parents"].is_array())
      existing["parents"] = ojson::array();
    for (const auto& p : parents) {
      // Role and target are compared exactly here, so targets that differ in case are both kept.
      bool held = std::any_of(existing["parents"].begin(), existing["parents"].end(),
                              [&](const ojson& q) {
                                return q.value("role", ojson()) == p["role"] &&
                                       q.value("target", ojson()) == p["target"];
                              });
      if (!held) existing["parents"].push_back(p);
    }
    // The first body that is not blank stays, while context, reason, hint and candidates take the
    // latest non-empty value. The id and the creation time stay as they were, so references to the
    // record remain valid.
    if (trim(existing.value("body", std::string())).empty()) existing["body"] = body;
    if (!context.empty()) existing["context"] = context;
    if (!reason.empty()) existing["reason_gated"] = reason;
    if (!hint.empty()) existing["repair_hint"] = hint;
    if (!candidates.empty()) existing["candidates"] = candidates;
    set_warnings(existing);
    queue.write(items);
    return existing;
  }

  ojson record;
  record["id"] = random_id();
  record["type"] = type;
  record["title"] = title;
  record["body"] = body;
  record["source"] = draft.source.empty() ? "manual" : draft.source;
  record["context"] = context;
  record["parents"] = parents;
  record["reason_gated"] = reason;
  record["repair_hint"] = hint;
  record["candidates"] = candidates;
  record["created_at"] = created_now();
  set_warnings(record);
  items.push_back(record);
  queue.write(items);
  return record;
}

ojson list_proposals(const std::string& space) {
  std::string space_id = trim(space);
  if (space_id.empty()) throw Error("space_id is required");
  // Fails on a damaged file, so the user learns where it went instead of seeing an empty list.
  ojson items = Queue(space_id).read(Queue::OnDamage::kFail);
  std::vector<ojson> sorted(items.begin(), items.end());
  // A record without a text time stamp gets the empty string and so sorts last.
  auto created = [](const ojson& p) {
    return p.is_object() && p.contains("created_at") && p["created_at"].is_string()
               ? p["created_at"].get<std::string>()
               : std::string();
  };
  // Newest first; records with equal stamps keep their order in the file.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const ojson& a, const ojson& b) { return created(a) > created(b); });
  ojson out;
  out["items"] = ojson(sorted);
  out["count"] = sorted.size();
  return out;
}

ojson reject_proposal(const std::string& space, const std::string& proposal_id) {
  std::string space_id = trim(space);
  std::string id = trim(proposal_id);
  if (space_id.empty() || id.empty()) throw Error("space_id and id are required");
  // An id that is no longer in the queue also gives ok, with the count unchanged.
  return ojson{{"ok", true}, {"remaining", remove_proposal(space_id, id, Queue::OnDamage::kFail)}};
}

ojson confirm_proposal(const ProposalConfirmation& confirmation) {
  std::string space_id = trim(confirmation.space_id);
  std::string id = trim(confirmation.id);
  if (space_id.empty() || id.empty()) throw Error("space_id and id are required");

  ojson proposal;
  {
    // The lock covers only the lookup. The proposal is copied out, so the slower commit below does
    // not hold up other users of the queue.
    Queue queue(space_id);
    FileLock lock(queue.lock_path());
    for (const auto& p : queue.read(Queue::OnDamage::kFail))
      if (p.is_object() && p.value("id", ojson()) == id) {
        proposal = p;
        break;
      }
  }
  if (proposal.is_null()) throw Error("suggestion '" + id + "' not found");

  const ojson& edits = confirmation.edits.is_object() ? confirmation.edits : ojson::object();
  // An edit counts only when it is present, not null and not empty as text; otherwise the
  // proposal's own value is used, so an empty edit cannot clear a field. contains() has to come
  // first, because operator[] on a const object requires the key to exist.
  auto pick = [&](const char* key) {
    if (edits.contains(key) && !edits[key].is_null() && !json_text(edits[key]).empty())
      return json_text(edits[key]);
    return proposal.contains(key) ? json_text(proposal[key]) : std::string();
  };
  std::string title = trim(pick("title"));
  std::string body = pick("body");
  std::string type = trim(pick("type"));
  if (title.empty()) throw Error("a title is required to confirm this suggestion");
  std::string merge_into = trim(confirmation.merge_into);
  require_plain_name("title", title);
  require_plain_name("type", type);
  require_plain_name("merge_into", merge_into);

  // When merging, the block is headed by the target's name, with neither marker nor type line, so
  // the suggestion's type is not declared on that entity.
  std::string label = merge_into.empty() ? title : merge_into;
  std::string marker = merge_into.empty() ? type_marker(type) : "";
  std::string ref = "[[" + marker + label + "]]";
  std::vector<std::string> lines = {ref};
  // A "decision" titled "Use Foo" becomes "[[*Use Foo]]", its type carried by the marker; a type
  // without a marker, say "goal", becomes "[[Use Foo]]" with ">>type: goal" below it.
  if (!type.empty() && marker.empty() && merge_into.empty()) lines.push_back(">>type: " + type);
  if (!trim(body).empty()) {
    lines.push_back("");
    lines.push_back(trim(body));
  }

  std::vector<std::pair<std::string, std::string>> parents;
  // Ignores case in both role and target, and looks at the parents collected so far, so repeats
  // within the confirmation's own list are caught too.
  auto seen = [&](const std::string& role, const std::string& target) {
    return std::any_of(parents.begin(), parents.end(), [&](const auto& p) {
      return lower_unicode(p.first) == lower_unicode(role) &&
             lower_unicode(p.second) == lower_unicode(target);
    });
  };
  if (proposal.contains("parents") && proposal["parents"].is_array()) {
    for (const auto& p : proposal["parents"]) {
      if (!p.is_object()) continue;
      std::string role = trim(json_text(p.value("role", ojson())));
      std::string target = trim(json_text(p.value("target", ojson())));
      if (!role.empty() && !target.empty()) parents.emplace_back(role, target);
    }
  }
  // Parents added on confirming follow the stored ones. Their roles are not limited to the
  // reasoning fields that clean_parents accepts; they only have to be plain names.
  if (confirmation.parents.is_array()) {
    for (const auto& p : confirmation.parents) {
      if (!p.is_object()) continue;
      std::string role = trim(json_text(p.value("role", ojson())));
      std::string target = trim(json_text(p.value("target", ojson())));
      if (role.empty() || target.empty() || seen(role, target)) continue;
      require_plain_name("parent role", role);
      require_plain_name("parent target", target);
      parents.emplace_back(role, target);
    }
  }
  if (!parents.empty()) {
    lines.push_back("");
    // Gives one line per parent, such as "[[*Use Foo]] →(supports) [[Goal]]".
    for (const auto& [role, target] : parents)
      lines.push_back(ref + " →(" + role + ") [[" + target + "]]");
  }
  std::string zmd = join(lines, "\n") + "\n";
  // The prefixes take 14 and 8 code points, so with 56 from the name the subject has at most 70
  // and stays within commit_zmd's limit of 72.
  std::string subject = merge_into.empty() ? "crystallize · " + first_chars(title, 56)
                                           : "merge · " + first_chars(label, 56);

  MemoryRepository repo = MemoryRepository::open(space_id);
  // Throws when the commit is refused or fails, and the removal below is then not reached.
  CommitReceipt committed = commit_zmd(repo, {subject, {{"ZCP-Type", "progress_update"}}, zmd});

  size_t remaining = 0;
  {
    // Re-read under the lock: proposals added while the commit ran must survive. The
    // commit is done: a queue damaged meanwhile is moved aside and logged, not an error.
    remaining = remove_proposal(space_id, id, Queue::OnDamage::kStartFresh);
  }
  ojson out;
  out["ok"] = true;
  out["sha"] = committed.sha;
  out["entity_label"] = label;
  out["entity_type"] = type;
  // Null, not an empty string, tells the caller that nothing was merged.
  out["merged_into"] = merge_into.empty() ? ojson(nullptr) : ojson(merge_into);
  out["remaining"] = remaining;
  return out;
}

}  // namespace zephol

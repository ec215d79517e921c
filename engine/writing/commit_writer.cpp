/*
 * Turns a request into a dated ZMD block, appends it to a document of the space and commits it.
 * Requests are checked and composed before the write lock is taken, so a refused one leaves the
 * space untouched; under the lock come reading the stored text, appending and committing.
 * merge_entities looks up both names and then goes through commit_zmd, so a merge is an ordinary
 * commit whose body declares an alias.
 */
#include "writing/commit_writer.h"

#include <algorithm>

#include "core/head_documents.h"
#include "core/paths.h"
#include "util/error.h"
#include "util/text.h"
#include "writing/convention_check.h"
#include "writing/dated_block.h"
#include "writing/text_guard.h"
#include "zmd/compose.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol {

namespace {

// Reads a document of the space as it is stored; nullopt when it is missing. A document
// that exists but cannot be read fails the write: a fresh seed must never replace it.
std::optional<std::string> stored_text(const MemoryRepository& repo, const std::string& path) {
  try {
    return repo.read(path);
  } catch (const std::exception& e) {
    throw Error(std::string(e.what()) + " — nothing was written");
  }
}

// The text a write appends to: the stored one, or the seed when there is none or it is empty.
std::string text_or_seed(const std::optional<std::string>& stored, const std::string& seed) {
  return stored && !stored->empty() ? *stored : seed;
}

}  // namespace

ojson CommitReceipt::to_json() const { return ojson{{"sha", sha}, {"warnings", warnings}}; }

ojson EntityReceipt::to_json() const { return ojson{{"sha", sha}, {"entity_id", entity_id}}; }

CommitReceipt commit_zmd(const MemoryRepository& repo, const ZmdCommit& commit) {
  std::string subject = trim(commit.subject);
  const std::string& body = commit.body;
  if (subject.empty()) throw Error("subject is empty");
  // Counted in code points after trimming, not in bytes: 72 accented letters still pass.
  if (utf8_length(subject) > kMaxSubjectChars) throw Error("subject must be 72 chars or less");
  require_commit_body(body);
  if (trim(body).empty()) throw Error("body is empty");
  // The subject is the commit's first line; a line break in it would start the body or
  // forge a header.
  require_single_line("subject", subject);
  // Sums names and values only; the separators of the final message are not counted.
  size_t header_bytes = 0;
  for (const auto& [key, value] : commit.headers) {
    require_single_line("header name", key);
    if (value) require_single_line("header " + key, *value);
    header_bytes += key.size() + (value ? value->size() : 0);
  }
  // Headers are part of the commit message that every history read parses; they get the
  // body's bound.
  if (header_bytes > kMaxBodyBytes) throw Error("headers must be 64KB or less");

  std::string sha;
  {
    // Held from reading the document to the commit or the restore. Releasing it in between would
    // let another writer's block be overwritten by text built on the older version.
    SpaceWriteLock lock(repo);
    // Put back exactly as stored when the commit fails, an empty file included.
    std::optional<std::string> previous = stored_text(repo, kOverrideDocument);
    std::string current = text_or_seed(previous, kRegistryEditsSeed);
    try {
      repo.write(kOverrideDocument, append_dated_block(current, subject, body));
    } catch (const std::exception& e) {
      throw Error(std::string("Failed to write _registry/edits.md: ") + e.what());
    }
    try {
      sha = repo.commit(subject, commit.headers, body);
    } catch (const std::exception& e) {
      // Restores `previous`, not `current`: for a missing or empty document `current` is already
      // the seed, which would then stay behind without a commit.
      repo.restore(kOverrideDocument, previous);
      throw Error(std::string("commit failed: ") + e.what());
    }
  }
  // Runs after the commit and outside the lock; it needs only the body, and its findings do not
  // undo anything.
  return CommitReceipt{sha, check_conventions(body)};
}

EntityReceipt commit_structured(const MemoryRepository& repo, const EntityDraft& draft,
                                bool to_override_document) {
  std::string name = trim(draft.entity);
  if (name.empty()) throw Error("entity is required");
  require_plain_name("entity", name);
  require_plain_name("type", draft.type);
  for (const auto& [key, value] : draft.fields) {
    // Keys, like names, roles and targets, must be plain names; a field's value only has to stay
    // on one line.
    require_plain_name("field key", key);
    require_single_line("field " + key, value);
  }
  for (const ParentLink& parent : draft.parents) {
    require_plain_name("role", parent.role);
    require_plain_name("target", parent.target);
  }
  std::string zmd = compose_commit(draft);
  require_commit_body(zmd);
  std::string path = to_override_document ? kOverrideDocument : kReasoningInboxPath;
  const char* seed = to_override_document ? kRegistryEditsStructuredSeed : kReasoningInboxSeed;
  std::string type_text = trim(draft.type);

  std::string sha;
  {
    SpaceWriteLock lock(repo);
    std::string current = text_or_seed(stored_text(repo, path), seed);
    // The block's heading carries the full name, while the commit subject is cut to 72 code
    // points. The commit body is the ZMD alone, without heading or time stamp.
    sha = repo.write_and_commit({{path, append_dated_block(current, name, zmd)}},
                                first_chars(name, kMaxSubjectChars),
                                {{"ZCP-Type", type_text.empty() ? "idea" : type_text}}, zmd);
  }
  return EntityReceipt{sha, entity_id(name)};
}

EntityLookup head_graph_lookup(const MemoryRepository& repo) {
  // Shared by the copies of the returned function, so the head documents are parsed once, at the
  // first lookup. Commits made after that are not seen; take a new lookup to see them.
  auto merged = std::make_shared<std::optional<ZMDDocument>>();
  return [repo, merged](const std::string& id) -> std::optional<ZMDEntity> {
    if (!*merged) {
      std::vector<ZMDDocument> parsed;
      for (const std::string& text : ordered_head_texts(repo)) parsed.push_back(parse_zmd(text));
      *merged = merge_documents(std::move(parsed));
    }
    // A linear search that compares the computed id, not the map's key.
    for (const auto& [key, entity] : (*merged)->entities)
      if (entity.id() == id) return entity;
    return std::nullopt;
  };
}

void check_merge_names(const std::string& canonical_raw, const std::string& duplicate_raw) {
  std::string canonical = trim(canonical_raw), duplicate = trim(duplicate_raw);
  if (canonical.empty() || duplicate.empty())
    throw Error("canonical and duplicate are both required");
  // Compares ids, not spellings: two different texts that give the same id are one entity, and
  // merging it into itself is refused.
  if (entity_id(canonical) == entity_id(duplicate))
    throw Error("canonical and duplicate are the same entity");
}

ojson merge_entities(const MemoryRepository& repo, const std::string& canonical_raw,
                     const std::string& duplicate_raw, const EntityLookup& lookup) {
  check_merge_names(canonical_raw, duplicate_raw);
  std::string canonical = trim(canonical_raw), duplicate = trim(duplicate_raw);
  std::string canonical_id = entity_id(canonical), merged_id = entity_id(duplicate);
  auto canon = lookup(canonical_id);
  auto dup = lookup(merged_id);
  // Both lookups run before this check, so the message can name both missing entities at once.
  if (!canon || !dup) {
    std::vector<std::string> missing;
    if (!canon) missing.push_back(canonical);
    if (!dup) missing.push_back(duplicate);
    throw Error("unknown entity: " + join(missing, ", "));
  }
  // The graph's own spelling wins over the caller's; the trimmed input serves only when the entity
  // has no name.
  std::string canonical_name = canon->name.empty() ? canonical : canon->name;
  std::string duplicate_name = dup->name.empty() ? duplicate : dup->name;
  // Alias lists split at commas: a duplicate named "Smith, John" would fold two entities.
  if (duplicate_name.find(',') != std::string::npos)
    throw Error("cannot merge an entity whose name contains a comma");
  require_plain_name("canonical", canonical_name);
  require_plain_name("duplicate", duplicate_name);
  // For a canonical "Alpha" with sigil "~" and a duplicate "Alfa" the body starts with
  // "[[~Alpha]]" and ends with ">>alias: Alfa". A type line goes between them unless the type is
  // empty or the generic "entity".
  std::string body = "[[" + canon->sigil + canonical_name + "]]\n";
  if (!canon->type.empty() && canon->type != "entity") body += ">>type: " + canon->type + "\n";
  body += ">>alias: " + duplicate_name + "\n";
  // Two names of 40 characters would give 7 + 40 + 3 + 40 = 90, which commit_zmd refuses, so the
  // subject is cut to 72 first. The alias line in the body keeps the full name.
  ojson result =
      commit_zmd(
          repo, {first_chars("merge: " + duplicate_name + " → " + canonical_name, kMaxSubjectChars),
                 {{"ZCP-Type", "merge"}},
                 body})
          .to_json();
  result["canonical_id"] = canonical_id;
  result["merged_id"] = merged_id;
  return result;
}

}  // namespace zephol

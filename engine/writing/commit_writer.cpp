#include "writing/commit_writer.h"

#include <algorithm>

#include "bridge/params.h"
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

std::string first_chars(const std::string& text, size_t n) {
  size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    i = std::min(text.size(), i + len);
    ++count;
  }
  return text.substr(0, i);
}

namespace {

ZcpHeaders headers_from_json(const ojson& headers) {
  ZcpHeaders out;
  for (const auto& [key, value] : headers.items()) {
    require_single_line("header name", key);
    if (value.is_null()) {
      out.emplace_back(key, std::nullopt);
      continue;
    }
    std::string text = value.is_string() ? value.get<std::string>() : dump_compact(value);
    require_single_line("header " + key, text);
    out.emplace_back(key, text);
  }
  return out;
}

// Reads a document of the space; nullopt when it is missing or empty. A document that
// exists but cannot be read fails the write: a fresh seed must never replace it.
std::optional<std::string> existing_text(const MemoryRepository& repo, const std::string& path) {
  std::optional<std::string> text;
  try {
    text = repo.read(path);
  } catch (const std::exception& e) {
    throw Error(std::string(e.what()) + " — nothing was written");
  }
  if (!text || text->empty()) return std::nullopt;
  return text;
}

}  // namespace

ojson commit_zmd(const MemoryRepository& repo, const std::string& raw_subject,
                 const ojson& headers, const std::string& body) {
  std::string subject = trim(raw_subject);
  if (subject.empty()) throw Error("subject is empty");
  if (utf8_length(subject) > kMaxSubjectChars) throw Error("subject must be 72 chars or less");
  if (body.size() > kMaxBodyBytes) throw Error("body must be 64KB or less");
  if (trim(body).empty()) throw Error("body is empty");
  // An empty array is an empty value too, and means no headers like null does.
  const bool no_headers = headers.is_null() || (headers.is_array() && headers.empty());
  if (!no_headers && !headers.is_object()) throw Error("headers must be an object");
  // The subject is the commit's first line; a line break in it would start the body or
  // forge a header.
  require_single_line("subject", subject);
  ZcpHeaders zcp = no_headers ? ZcpHeaders{} : headers_from_json(headers);

  std::string sha;
  {
    SpaceWriteLock lock(repo);
    std::string current = existing_text(repo, kOverrideDocument).value_or(kRegistryEditsSeed);
    try {
      repo.write(kOverrideDocument, append_dated_block(current, subject, body));
    } catch (const std::exception& e) {
      throw Error(std::string("Failed to write _registry/edits.md: ") + e.what());
    }
    try {
      sha = repo.commit(subject, zcp, body);
    } catch (const std::exception& e) {
      throw Error(std::string("commit failed: ") + e.what());
    }
  }
  ojson result;
  result["sha"] = sha;
  result["warnings"] = check_conventions(body);
  return result;
}

ojson commit_structured(const MemoryRepository& repo, const ojson& entity, const ojson& type,
                        const ojson& fields, const ojson& parents, const ojson& body,
                        bool to_override_document) {
  expect_text("entity", entity);
  expect_text("type", type);
  expect_object("fields", fields);
  expect_array_of_objects("parents", parents, {"role", "target"});
  expect_text("body", body);
  std::string name = entity.is_string() ? trim(entity.get<std::string>()) : "";
  if (name.empty()) throw Error("entity is required");
  require_plain_name("entity", name);
  if (type.is_string()) require_plain_name("type", type.get<std::string>());
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items()) {
      require_plain_name("field key", key);
      if (value.is_string()) require_single_line("field " + key, value.get<std::string>());
    }
  }
  if (parents.is_array()) {
    for (const auto& p : parents) {
      if (!p.is_object()) continue;
      for (const char* k : {"role", "target"})
        if (p.contains(k) && p[k].is_string()) require_plain_name(k, p[k].get<std::string>());
    }
  }
  std::string zmd = compose_commit(ojson(name), type, fields, parents, body);
  std::string path = to_override_document ? kOverrideDocument : kReasoningInboxPath;
  const char* seed = to_override_document ? kRegistryEditsStructuredSeed : kReasoningInboxSeed;
  std::string type_text = type.is_string() ? trim(type.get<std::string>()) : "";

  std::string sha;
  {
    SpaceWriteLock lock(repo);
    std::string current = existing_text(repo, path).value_or(seed);
    repo.write(path, append_dated_block(current, name, zmd));
    sha = repo.commit(first_chars(name, kMaxSubjectChars),
                      {{"ZCP-Type", type_text.empty() ? "idea" : type_text}}, zmd);
  }
  return ojson{{"sha", sha}, {"entity_id", entity_id(name)}};
}

EntityLookup head_graph_lookup(const MemoryRepository& repo) {
  auto merged = std::make_shared<std::optional<ZMDDocument>>();
  return [repo, merged](const std::string& id) -> std::optional<ZMDEntity> {
    if (!*merged) {
      auto docs = repo.head_documents();
      std::vector<std::pair<std::string, std::string>> ordered(docs.begin(), docs.end());
      auto rank = [](const std::string& p) {
        if (p == kOverrideDocument) return 2;
        if (p.rfind("_reasoning/", 0) == 0 || p.rfind("_mcp/", 0) == 0) return 1;
        return 0;
      };
      std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
        return std::make_pair(rank(a.first), a.first) < std::make_pair(rank(b.first), b.first);
      });
      std::vector<ZMDDocument> parsed;
      for (const auto& [path, text] : ordered) parsed.push_back(parse_zmd(text));
      *merged = merge_documents(std::move(parsed));
    }
    for (const auto& [key, entity] : (*merged)->entities)
      if (entity.id() == id) return entity;
    return std::nullopt;
  };
}

void check_merge_names(const std::string& canonical_raw, const std::string& duplicate_raw) {
  std::string canonical = trim(canonical_raw), duplicate = trim(duplicate_raw);
  if (canonical.empty() || duplicate.empty())
    throw Error("canonical and duplicate are both required");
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
  if (!canon || !dup) {
    std::vector<std::string> missing;
    if (!canon) missing.push_back(canonical);
    if (!dup) missing.push_back(duplicate);
    throw Error("unknown entity: " + join(missing, ", "));
  }
  std::string canonical_name = canon->name.empty() ? canonical : canon->name;
  std::string duplicate_name = dup->name.empty() ? duplicate : dup->name;
  // Alias lists split at commas: a duplicate named "Smith, John" would fold two entities.
  if (duplicate_name.find(',') != std::string::npos)
    throw Error("cannot merge an entity whose name contains a comma");
  require_plain_name("canonical", canonical_name);
  require_plain_name("duplicate", duplicate_name);
  std::string body = "[[" + canon->sigil + canonical_name + "]]\n";
  if (!canon->type.empty() && canon->type != "entity") body += ">>type: " + canon->type + "\n";
  body += ">>alias: " + duplicate_name + "\n";
  ojson result = commit_zmd(
      repo, first_chars("merge: " + duplicate_name + " → " + canonical_name, kMaxSubjectChars),
      ojson{{"ZCP-Type", "merge"}}, body);
  result["canonical_id"] = canonical_id;
  result["merged_id"] = merged_id;
  return result;
}

}  // namespace zephol

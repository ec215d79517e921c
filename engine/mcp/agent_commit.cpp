/*
 * Turns the arguments of a commit or rename call into ZMD text and appends it, as a dated block,
 * to one inbox page of the space. A commit travels as a single CommitDraft that each step reads
 * and amends: the arguments fill it, the space look-up adds a matcher and likely parents, the
 * gates may stop it or change its entity and parents, and only then is it composed and written.
 * The look-up has to run before the gates because they decide from what it found. A rename goes
 * straight from its argument checks to the inbox.
 */
#include "mcp/agent_commit.h"

#include <algorithm>
#include <map>
#include <set>

#include "bridge/params.h"
#include "mcp/commit_draft.h"
#include "mcp/read_tools.h"
#include "util/text.h"
#include "writing/commit_writer.h"
#include "writing/dated_block.h"
#include "writing/text_guard.h"
#include "zmd/compose.h"

namespace zephol::mcp {

namespace {

constexpr const char* kInboxPath = "_mcp/inbox.md";
constexpr const char* kInboxSeed = "# MCP Inbox\n\n_Commits written via AI tools._\n";

// Compared with the lower-cased type. These types are not filed under an endeavor, get no parent
// suggestions and pass the orphan gate.
const std::set<std::string> kSubjectTypes = {"org",     "tool",    "event",    "group",
                                             "place",   "person",  "company",  "project",
                                             "document", "resource", "organization"};
// Keys are compared after trimming and lower-casing. A non-blank value under one of them counts as
// content for the naming gate, just as a body does.
const std::set<std::string> kProseFields = {"why",     "desc",      "note",        "what",
                                            "notes",   "context",   "summary",     "rationale",
                                            "description", "근거",  "내용",        "메모",
                                            "설명",    "이유"};

// Expects the type already lower-cased. A type outside the table, such as "decision", gets
// "derived-from", so the edge still has a role the orphan gate would accept.
std::string containment_role(const std::string& et) {
  static const std::map<std::string, std::string> roles = {
      {"goal", "goal-of"},       {"milestone", "milestone-of"}, {"deliverable", "deliverable-of"},
      {"requirement", "part-of"}, {"scope", "scope-of"},        {"task", "part-of"},
      {"subtask", "part-of"},    {"objective", "part-of"}};
  auto it = roles.find(et);
  return it == roles.end() ? "derived-from" : it->second;
}

// Refuses text that would break out of its ZMD line or forge a header.
void check_inputs(const std::string& entity, const ojson& type, const ojson& fields,
                  const ojson& parents, const std::string& endeavor) {
  require_plain_name("entity", entity);
  if (type.is_string()) require_plain_name("type", type.get<std::string>());
  require_plain_name("endeavor", endeavor);
  if (fields.is_object())
    for (const auto& [k, v] : fields.items()) {
      require_plain_name("field key", k);
      // Values need only stay on one line, while keys must pass the plain-name check. Values that
      // are not strings are not checked here.
      if (v.is_string()) require_single_line("field " + k, v.get<std::string>());
    }
  if (parents.is_array())
    for (const auto& p : parents)
      if (p.is_object())
        for (const char* key : {"role", "target"})
          if (p.contains(key) && p[key].is_string())
            require_plain_name(std::string("parent ") + key, p[key].get<std::string>());
}

// A thought is filed under its endeavor by the containment edge of its type.
void link_endeavor(CommitDraft& d) {
  // Subject types exist apart from any project, so an endeavor given with one adds no edge.
  if (d.endeavor.empty() || d.subject_type) return;
  // A parent that already names the endeavor counts whatever its role, so the caller's own edge is
  // kept and no second one is added. The endeavor was trimmed on reading: target " Atlas " and
  // endeavor "atlas" are equal here.
  bool linked = std::any_of(d.parents.begin(), d.parents.end(), [&](const ojson& p) {
    return p.is_object() &&
           lower_trim(json_text(p.value("target", ojson()))) == lower_unicode(d.endeavor);
  });
  if (linked) return;
  // The new edge goes in front of the caller's parents. Type "goal" with endeavor "Atlas" puts
  // {role: goal-of, target: Atlas} first.
  ojson linked_parents = ojson::array({ojson{{"role", containment_role(d.et)}, {"target", d.endeavor}}});
  for (auto& p : d.parents) linked_parents.push_back(p);
  d.parents = linked_parents;
}

// The first non-blank line of the body, else the first field, says what the commit is.
std::string commit_subject(const CommitDraft& d) {
  // Entity "Atlas" with body "\n\nShip in May\nmore" gives "Atlas — Ship in May". The length is
  // not limited here; write_to_inbox cuts it.
  for (const auto& line : split(d.body, '\n'))
    if (!trim(line).empty()) return d.entity + " — " + trim(line);
  for (const auto& [k, v] : d.fields.items()) {
    // A "type" field or a blank value says nothing about the content, so the search goes on to the
    // next field.
    if (lower_trim(k) == "type" || trim(json_text(v)).empty()) continue;
    return d.entity + " · " + k + ": " + trim(json_text(v));
  }
  return d.entity;
}

}  // namespace

std::string lower_trim(const std::string& s) { return lower_unicode(trim(s)); }

// With n = 2, three candidates give "closes [[A]]; supports [[B]]"; the third is left out. An
// empty list gives "".
std::string candidate_text(const std::vector<CandidateRecord>& cands, size_t n) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < cands.size() && i < n; ++i)
    parts.push_back(cands[i].role + " [[" + cands[i].label + "]]");
  return join(parts, "; ");
}

// The match is exact and case-sensitive, so the role should come in through lower_trim first.
bool is_reasoning_role(const std::string& role) {
  static const std::set<std::string> roles = {"closes",      "raises",       "supports",
                                              "supersedes",  "contradicts",  "derived_from",
                                              "derived-from"};
  return roles.count(role) > 0;
}

std::string write_to_inbox(const MemoryRepository& repo, const std::string& heading,
                           const std::string& zmd, const std::string& subject,
                           const std::string& zcp_type) {
  // Held from the read to the commit: the whole page is rewritten, so a block added by another
  // lock holder in between would be lost.
  SpaceWriteLock lock(repo);
  // Fails when the inbox exists but cannot be read: a fresh seed must never replace it.
  auto existing = repo.read(kInboxPath);
  // A page that is missing or empty starts from the seed heading.
  std::string current = existing && !existing->empty() ? *existing : kInboxSeed;
  // Throws before anything is written when the text is over the limit.
  require_commit_body(zmd);
  return repo.write_and_commit({{kInboxPath, append_dated_block(current, heading, zmd)}},
                               first_chars(subject, kMaxSubjectChars),
                               {{"ZCP-Type", zcp_type}, {"ZCP-Agent", "ai"}}, zmd);
}

// Returns "" on success. Problems in the text come back as an "[ERROR]" string the caller can
// answer with, while arguments of the wrong JSON type throw out of this function.
std::string read_commit_draft(const ojson& args, CommitDraft& d) {
  d.entity = trim(text_arg(args, "entity"));
  if (d.entity.empty()) return "[ERROR] entity is required";
  // Three forms are kept: the JSON value for composing, the text as given for the receipt, and the
  // lower-cased one for every comparison with a type name.
  d.type = args.contains("type") ? args["type"] : ojson(nullptr);
  expect_text("type", d.type);
  d.type_text = d.type.is_string() ? d.type.get<std::string>() : "";
  d.et = lower_trim(d.type_text);
  const ojson none;
  const ojson& fields_arg = args.contains("fields") ? args["fields"] : none;
  const ojson& parents_arg = args.contains("parents") ? args["parents"] : none;
  expect_object("fields", fields_arg);
  expect_array_of_objects("parents", parents_arg, {"role", "target"});
  if (fields_arg.is_object()) d.fields = fields_arg;
  if (parents_arg.is_array()) d.parents = parents_arg;
  d.body = text_arg(args, "body");
  d.endeavor = trim(text_arg(args, "endeavor"));
  // Only a JSON true sets a flag; the string "true" or the number 1 leaves it false.
  auto flag = [&](const char* key) {
    return args.contains(key) && args[key].is_boolean() && args[key].get<bool>();
  };
  d.confirm_new = flag("confirm_new");
  d.name_confirmed = flag("name_confirmed");
  d.standalone = flag("standalone");
  try {
    check_inputs(d.entity, d.type, d.fields, d.parents, d.endeavor);
  } catch (const std::exception& e) {
    return std::string("[ERROR] ") + e.what();
  }
  // Has to be set before link_endeavor, which reads it.
  d.subject_type = kSubjectTypes.count(d.et) > 0;
  d.prose = !trim(d.body).empty();
  for (const auto& [k, v] : d.fields.items())
    if (kProseFields.count(lower_trim(k)) && !trim(json_text(v)).empty()) d.prose = true;
  // Linked before the size check below, so that the text measured there includes the endeavor's
  // edge.
  link_endeavor(d);
  try {
    // The same body limit as every other write, before any gate queues the draft.
    require_commit_body(compose_commit(entity_draft(d.entity, d.type, d.fields, d.parents, d.body)));
  } catch (const std::exception& e) {
    return std::string("[ERROR] ") + e.what();
  }
  return "";
}

// The two steps fail separately: without a graph there is no matcher and no candidates, while a
// failed suggestion search loses only the candidates.
void look_up_space(CommitDraft& d, const MemoryRepository& repo) {
  try {
    SpaceLookup lookup = space_lookup(repo);
    d.retriever = lookup.retriever;
    d.matcher = lookup.matcher;
    d.pre_count = d.retriever->ix().entity_ids().size();
  } catch (const std::exception&) {
    // Both are dropped together because duplicate_gate tests only the retriever before it uses the
    // matcher.
    d.retriever.reset();
    d.matcher.reset();
  }
  // The same types that orphan_gate passes unasked, so candidates for them would go unused.
  if (!d.retriever || d.et.empty() || d.subject_type || d.et == "concept") return;
  try {
    std::vector<std::string> words = {d.entity, d.body};
    for (const auto& [k, v] : d.fields.items()) words.push_back(json_text(v));
    std::string norm_entity = norm(d.entity);
    // The endeavor is left out of the likely parents, so fewer than four may remain.
    for (auto& c : d.retriever->suggest_parents(join(words, " "), 4, norm_entity, d.et))
      if (norm(c.label) != norm(d.endeavor)) d.candidates.push_back(c);
  } catch (const std::exception&) {
    d.candidates.clear();
  }
}

std::string write_draft(const CommitDraft& d, const MemoryRepository& repo) {
  // Composed again rather than kept from reading, because the gates may have changed the entity or
  // added a parent.
  std::string zmd = compose_commit(entity_draft(d.entity, d.type, d.fields, d.parents, d.body));
  return write_to_inbox(repo, d.entity, zmd, commit_subject(d),
                        trim(d.type_text).empty() ? "entity" : d.type_text);
}

namespace {

// The receipt's structured form: what landed (or which gate stopped it) and its edges.
ojson receipt_record(const CommitDraft& d, const std::string& sha, const std::string& space_id) {
  // An empty text becomes JSON null, so a gated receipt has a null commit and a landed one a null
  // gate.
  auto text_or_null = [](const std::string& s) { return s.empty() ? ojson() : ojson(s); };
  ojson edges = ojson::array();
  for (const auto& p : d.parents) {
    if (!p.is_object()) continue;
    std::string role = trim(json_text(p.value("role", ojson()))),
                target = trim(json_text(p.value("target", ojson())));
    // An edge missing its role or target is left out of the receipt.
    if (!role.empty() && !target.empty()) edges.push_back(ojson{{"role", role}, {"target", target}});
  }
  // The gate is looked at first, so a stopped draft is never reported as committed or updated.
  return ojson{{"outcome", !d.gate.empty() ? "gated" : d.update ? "updated" : "committed"},
               {"space_id", space_id},
               {"entity", d.entity},
               {"type", text_or_null(d.type_text)},
               {"commit", text_or_null(sha)},
               {"gate", text_or_null(d.gate)},
               {"proposal_id", text_or_null(d.proposal_id)},
               {"edges", std::move(edges)},
               {"endeavor", text_or_null(d.endeavor)}};
}

}  // namespace

ToolResult run_commit(const ojson& args, const std::string& space_id, Session& session) {
  CommitDraft draft;
  if (std::string error = read_commit_draft(args, draft); !error.empty()) return error;
  MemoryRepository repo = MemoryRepository::open(space_id);
  look_up_space(draft, repo);
  // The order matters: duplicate_gate may rebind the entity and marks it as an update, and
  // naming_gate lets updates through. The first gate that answers ends the call before anything
  // reaches the inbox.
  for (auto gate : {orphan_gate, duplicate_gate, naming_gate})
    if (auto gated = gate(draft, session, space_id)) {
      ToolResult answer(*gated);
      answer.structured = receipt_record(draft, "", space_id);
      return answer;
    }
  std::string sha = write_draft(draft, repo);
  ToolResult answer(commit_receipt(draft, sha, space_id));
  answer.structured = receipt_record(draft, sha, space_id);
  return answer;
}

ToolResult run_rename(const ojson& args, const std::string& space_id, Session&) {
  std::string old_name = trim(text_arg(args, "entity"));
  std::string new_name = trim(text_arg(args, "to"));
  if (old_name.empty() || new_name.empty())
    return "[ERROR] entity (current name) and to (new name) are both required";
  try {
    require_plain_name("entity", old_name);
    require_plain_name("to", new_name);
  } catch (const std::exception& e) {
    return std::string("[ERROR] ") + e.what();
  }
  MemoryRepository repo = MemoryRepository::open(space_id);
  // The rename is itself a commit on the old name, with the new name in its "label" field; earlier
  // blocks in the inbox are left as they are.
  std::string zmd =
      compose_commit(EntityDraft{.entity = old_name, .fields = {{"label", new_name}}});
  std::string arrow = old_name + " → " + new_name;
  std::string sha = write_to_inbox(repo, "rename: " + arrow, zmd, "Rename " + arrow, "rename");
  // The text shows the first eight characters of the commit id; the structured form carries it
  // whole.
  ToolResult answer("[renamed] " + sha.substr(0, 8) + "  " + arrow + "  (identity + all links preserved)");
  answer.structured = ojson{{"outcome", "renamed"}, {"space_id", space_id}, {"entity", old_name},
                            {"to", new_name},       {"commit", sha}};
  return answer;
}

}  // namespace zephol::mcp

#include "mcp/agent_commit.h"

#include <algorithm>
#include <map>
#include <set>

#include "bridge/params.h"
#include "core/config.h"
#include "core/memory_repository.h"
#include "identity/owner_identity.h"
#include "mcp/name_match.h"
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

const std::set<std::string> kSubjectTypes = {"org",     "tool",    "event",    "group",
                                             "place",   "person",  "company",  "project",
                                             "document", "resource", "organization"};
const std::set<std::string> kReasoningRoles = {"closes",      "raises",       "supports",
                                               "supersedes",  "contradicts",  "derived_from",
                                               "derived-from"};
const std::set<std::string> kProseFields = {"why",     "desc",      "note",        "what",
                                            "notes",   "context",   "summary",     "rationale",
                                            "description", "근거",  "내용",        "메모",
                                            "설명",    "이유"};

std::string containment_role(const std::string& et) {
  static const std::map<std::string, std::string> roles = {
      {"goal", "goal-of"},       {"milestone", "milestone-of"}, {"deliverable", "deliverable-of"},
      {"requirement", "part-of"}, {"scope", "scope-of"},        {"task", "part-of"},
      {"subtask", "part-of"},    {"objective", "part-of"}};
  auto it = roles.find(et);
  return it == roles.end() ? "derived-from" : it->second;
}

bool is_attaching_role(const std::string& role) {
  static const std::set<std::string> containment = {
      "goal-of", "milestone-of", "deliverable-of", "part-of", "scope-of",
      "goal_of", "milestone_of", "deliverable_of", "part_of", "scope_of", "contains",
      "has-part", "has_part", "has-goal", "has_goal"};
  return kReasoningRoles.count(role) || containment.count(role);
}

std::string lower_trim(const std::string& s) { return lower_unicode(trim(s)); }

std::string value_text(const ojson& v) {
  if (v.is_null()) return "";
  return v.is_string() ? v.get<std::string>() : dump_compact(v);
}

std::string candidate_text(const std::vector<CandidateRecord>& cands, size_t n) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < cands.size() && i < n; ++i)
    parts.push_back(cands[i].role + " [[" + cands[i].label + "]]");
  return join(parts, "; ");
}

// Files a gated capture to the proposal queue; the proposal id, or "" when filing failed.
std::string file_proposal(Session& session, const std::string& space_id, const std::string& type,
                          const std::string& title, const std::string& body,
                          const std::string& context, const ojson& parents,
                          const std::string& reason, const std::string& hint,
                          const std::vector<std::string>& candidates) {
  try {
    ojson params{{"space_id", space_id}, {"type", type},       {"title", title},
                 {"body", body},         {"source", "mcp"},     {"context", context},
                 {"parents", parents},   {"reason_gated", reason}, {"repair_hint", hint},
                 {"candidates", candidates}};
    ojson r = session.methods().dispatch("crystallization.propose", params);
    return r.value("id", std::string());
  } catch (const std::exception&) {
    return "";
  }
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
      if (v.is_string()) require_single_line("field " + k, v.get<std::string>());
    }
  if (parents.is_array())
    for (const auto& p : parents)
      if (p.is_object())
        for (const char* key : {"role", "target"})
          if (p.contains(key) && p[key].is_string())
            require_plain_name(std::string("parent ") + key, p[key].get<std::string>());
}

std::string write_and_commit(const MemoryRepository& repo, const std::string& heading,
                             const std::string& zmd, const std::string& subject,
                             const std::string& zcp_type) {
  SpaceWriteLock lock(repo);
  // Fails when the inbox exists but cannot be read: a fresh seed must never replace it.
  auto existing = repo.read(kInboxPath);
  std::string current = existing && !existing->empty() ? *existing : kInboxSeed;
  repo.write(kInboxPath, append_dated_block(current, heading, zmd));
  return repo.commit(first_chars(subject, kMaxSubjectChars),
                     {{"ZCP-Type", zcp_type}, {"ZCP-Agent", "ai"}}, zmd);
}

}  // namespace

std::string run_commit(const ojson& args, const std::string& space_id, Session& session) {
  std::string entity = trim(text_arg(args, "entity"));
  if (entity.empty()) return "[ERROR] entity is required";
  ojson type = args.contains("type") ? args["type"] : ojson(nullptr);
  expect_text("type", type);
  std::string type_text = type.is_string() ? type.get<std::string>() : "";
  std::string et = lower_trim(type_text);
  const ojson none;
  const ojson& fields_arg = args.contains("fields") ? args["fields"] : none;
  const ojson& parents_arg = args.contains("parents") ? args["parents"] : none;
  expect_object("fields", fields_arg);
  expect_array_of_objects("parents", parents_arg, {"role", "target"});
  ojson fields = fields_arg.is_object() ? fields_arg : ojson::object();
  ojson parents = parents_arg.is_array() ? parents_arg : ojson::array();
  std::string body = text_arg(args, "body");
  std::string endeavor = trim(text_arg(args, "endeavor"));
  auto flag = [&](const char* key) {
    return args.contains(key) && args[key].is_boolean() && args[key].get<bool>();
  };
  try {
    check_inputs(entity, type, fields, parents, endeavor);
  } catch (const std::exception& e) {
    return std::string("[ERROR] ") + e.what();
  }
  const bool subject_type = kSubjectTypes.count(et) > 0;

  // Endeavor link: a thought is filed under its project by the containment edge of its type.
  if (!endeavor.empty() && !subject_type) {
    bool linked = std::any_of(parents.begin(), parents.end(), [&](const ojson& p) {
      return p.is_object() && lower_trim(value_text(p.value("target", ojson()))) == lower_unicode(endeavor);
    });
    if (!linked) {
      ojson linked_parents = ojson::array({ojson{{"role", containment_role(et)}, {"target", endeavor}}});
      for (auto& p : parents) linked_parents.push_back(p);
      parents = linked_parents;
    }
  }

  MemoryRepository repo = MemoryRepository::open(space_id);
  std::shared_ptr<Retriever> retriever;
  std::shared_ptr<const NameMatcher> matcher;
  std::optional<size_t> pre_count;
  try {
    SpaceLookup lookup = space_lookup(repo);
    retriever = lookup.retriever;
    matcher = lookup.matcher;
    pre_count = retriever->ix().entity_ids().size();
  } catch (const std::exception&) {
    retriever.reset();
    matcher.reset();
  }

  std::vector<CandidateRecord> candidates;
  if (retriever && !et.empty() && !subject_type && et != "concept") {
    try {
      std::vector<std::string> words = {entity, body};
      for (const auto& [k, v] : fields.items()) words.push_back(value_text(v));
      std::string norm_entity = norm(entity);
      for (auto& c : retriever->suggest_parents(join(words, " "), 4, norm_entity, et))
        if (norm(c.label) != norm(endeavor)) candidates.push_back(c);
    } catch (const std::exception&) {
      candidates.clear();
    }
  }
  std::vector<std::string> candidate_labels;
  for (const auto& c : candidates) candidate_labels.push_back(c.label);

  // Orphan gate.
  if (!et.empty() && !subject_type && et != "concept") {
    bool attached = !endeavor.empty() || std::any_of(parents.begin(), parents.end(), [](const ojson& p) {
                      return p.is_object() && is_attaching_role(lower_trim(value_text(p.value("role", ojson()))));
                    });
    if (!attached && !flag("standalone")) {
      bool auto_attach = !candidates.empty() && candidates[0].score >= 6.0 &&
                         (candidates.size() == 1 || candidates[0].score >= 1.8 * candidates[1].score);
      if (auto_attach) {
        ojson p{{"role", candidates[0].role.empty() ? "derived-from" : candidates[0].role},
                {"target", candidates[0].label}};
        ojson with = ojson::array({p});
        for (auto& q : parents) with.push_back(q);
        parents = with;
      } else {
        std::string cands = candidate_text(candidates, 3);
        std::string id = file_proposal(
            session, space_id, et, entity, body, cands.empty() ? "" : "likely parents: " + cands,
            parents, "needs_parent", "Attach to a likely parent, file under a project, or keep standalone.",
            candidate_labels);
        std::string role = !candidates.empty() && !candidates[0].role.empty() ? candidates[0].role : "closes";
        std::string target = !candidates.empty() ? candidates[0].label : "<existing thought>";
        std::vector<std::string> lines = {
            "[GATED:needs_parent] '" + entity + "' (" + et +
                ") has no causal parent or endeavor — it would float with no place in any project's "
                "reasoning, so it was NOT committed yet.",
            id.empty() ? "Re-commit to land it; do not drop it."
                       : "SAVED FOR REVIEW: filed to your pending inbox (id " + id +
                             ") — it will NOT be lost; confirm or repair it in the ZEPHOL app.",
            "To land it NOW instead, re-commit with one of:"};
        if (!candidates.empty())
          lines.push_back("  • parents=[{\"role\":\"<role>\",\"target\":\"<that thought>\"}] — likely: " + cands +
                          " (\"closes\" if a decision answers a question)");
        lines.push_back("  • endeavor=\"<the project/goal this belongs to>\"  (call resolve() for the exact name)");
        lines.push_back("  • standalone=true  (only if it genuinely roots nothing — a brand-new root thought)");
        lines.push_back("  resolve (JSON args): {\"entity\":\"" + entity + "\",\"type\":\"" + et +
                        "\",\"parents\":[{\"role\":\"" + role + "\",\"target\":\"" + target +
                        "\"}]}  —or—  {\"endeavor\":\"<project>\"}  —or—  {\"standalone\":true}");
        lines.push_back("NOTE: never invent a causal link that isn't real; freeform labels (uses, about, …) are "
                        "associations, not attachment.");
        return join(lines, "\n");
      }
    }
  }

  // Duplicate gate.
  std::vector<std::string> notes;
  bool update = false;
  if (retriever) {
    try {
      const GraphIndex& ix = retriever->ix();
      UserIdentity identity = get_user_identity();
      if (et == "person") {
        std::set<std::string> owner = owner_keys(identity);
        std::set<std::string> mine = {norm(entity), romanize(norm(entity))};
        mine.erase("");
        if (!owner.empty() && keys_overlap(mine, owner)) {
          const ZMDEntity* best = nullptr;
          std::string best_id;
          for (const auto& id : ix.entity_ids()) {
            const ZMDEntity* e = ix.get(id);
            if (!e || lower_unicode(e->type) != "person") continue;
            auto keys = entity_keys(id, e);
            if (!keys_overlap(std::set<std::string>(keys.begin(), keys.end()), owner)) continue;
            if (!best || e->references > best->references) {
              best = e;
              best_id = id;
            }
          }
          if (best) {
            std::string canonical = best->name.empty() ? best_id : best->name;
            if (norm(canonical) != norm(entity)) {
              notes.push_back("  [owner] '" + entity + "' is the vault owner — bound to existing ◈ " + canonical +
                              " (one identity, no duplicate)");
              entity = canonical;
            }
          }
        }
      }
      NameMatch m = matcher->match(entity);
      std::vector<std::string> close;
      for (const auto& c : m.candidates)
        if (lower_trim(c) != lower_unicode(endeavor)) close.push_back(c);
      if (m.exact) update = true;
      if (!m.exact && !close.empty() && !flag("confirm_new")) {
        auto alias = matcher->alias_exact(entity);
        if (alias && norm(*alias) != norm(entity)) {
          notes.push_back("  [auto-unified] '" + entity + "' is an exact alias of ◈ " + *alias +
                          " — folded in (one identity, no duplicate)");
          entity = *alias;
          update = true;
        } else {
          std::string id = file_proposal(session, space_id, et.empty() ? "insight" : et, entity, body,
                                         "possible duplicate of: " + join(close, ", "), parents,
                                         "possible_duplicate", "Pick the existing entity to unify with, or keep as new.",
                                         close);
          std::vector<std::string> lines = {
              "[GATED:possible_duplicate] '" + entity + "' looks like an existing entity: " + join(close, ", ") +
                  " — so it was NOT committed (avoid a near-duplicate).",
              id.empty() ? "Re-commit to resolve it; do not drop it."
                         : "SAVED FOR REVIEW: filed to your pending inbox (id " + id +
                               ") — not lost; link/merge or keep-as-new in the ZEPHOL app.",
              "To resolve NOW, re-commit with:",
              "  • entity=\"<the existing name>\"  to UPDATE it (one identity + full history)",
              "  • confirm_new=true  only if genuinely distinct",
              "  resolve (JSON args): {\"entity\":\"" + close[0] + "\"}  —or—  {\"entity\":\"" + entity +
                  "\",\"confirm_new\":true}"};
          return join(lines, "\n");
        }
      }
    } catch (const std::exception&) {
    }
  }

  // Naming gate for new projects and goals.
  bool prose = !trim(body).empty();
  for (const auto& [k, v] : fields.items())
    if (kProseFields.count(lower_trim(k)) && !trim(value_text(v)).empty()) prose = true;
  if ((et == "project" || et == "goal") && !update) {
    std::vector<std::string> problems;
    if (!flag("name_confirmed"))
      problems.push_back("NAME: not confirmed by the user. Ask in conversation — '이거 프로젝트로 만들까요? 어떤 이름으로 "
                         "부를까요?' — then re-commit with the user's EXACT wording and name_confirmed=true");
    if (!prose)
      problems.push_back("CONTENT: empty shell. Add body=\"one plain sentence: what this is and why it exists\" (or "
                         "fields.what / fields.why)");
    if (!problems.empty()) {
      std::string id = file_proposal(session, space_id, et, entity, body, join(problems, "; "), parents,
                                     "needs_user_naming", "Confirm the name with the user; add one sentence of content.",
                                     {});
      std::vector<std::string> lines = {"[GATED:needs_user_naming] new " + et + " '" + entity + "' was NOT committed:"};
      for (const auto& p : problems) lines.push_back("  - " + p);
      lines.push_back(id.empty() ? "FIX: re-commit with name_confirmed=true + a sentence of body."
                                 : "SAVED FOR REVIEW: filed to your pending inbox (id " + id +
                                       ") — NAME & confirm it in the ZEPHOL app (the name belongs to the user), or "
                                       "re-commit with name_confirmed=true + a sentence of body.");
      lines.push_back("  resolve (JSON args): {\"entity\":\"" + entity + "\",\"type\":\"" + et +
                      "\",\"name_confirmed\":true,\"body\":\"<one sentence: what this is and why>\"}");
      return join(lines, "\n");
    }
  }

  // Write.
  std::string zmd = compose_commit(ojson(entity), type.is_null() ? ojson(nullptr) : type, fields, parents,
                                   body.empty() ? ojson(nullptr) : ojson(body));
  std::string subject = entity;
  bool from_body = false;
  for (const auto& line : split(body, '\n')) {
    if (!trim(line).empty()) {
      subject = entity + " — " + trim(line);
      from_body = true;
      break;
    }
  }
  if (!from_body) {
    for (const auto& [k, v] : fields.items()) {
      if (lower_trim(k) == "type" || trim(value_text(v)).empty()) continue;
      subject = entity + " · " + k + ": " + trim(value_text(v));
      break;
    }
  }
  std::string sha = write_and_commit(repo, entity, zmd, subject, trim(type_text).empty() ? "entity" : type_text);

  // Receipt.
  size_t n_fields = 0;
  for (const auto& [k, v] : fields.items())
    if (k != "type") ++n_fields;
  std::vector<std::string> edges;
  for (const auto& p : parents) {
    if (!p.is_object()) continue;
    std::string role = trim(value_text(p.value("role", ojson()))), target = trim(value_text(p.value("target", ojson())));
    if (!role.empty() && !target.empty()) edges.push_back(role + "→" + target);
  }
  std::vector<std::string> lines = {"[" + std::string(update ? "updated" : "committed") + "] " + sha.substr(0, 8) +
                                    " · space: " + space_id};
  std::string line2 = "  ◈ " + entity;
  if (!type_text.empty()) line2 += " (" + type_text + ")";
  line2 += " · " + std::to_string(n_fields) + (n_fields == 1 ? " field" : " fields");
  line2 += " · " + std::to_string(edges.size()) + (edges.size() == 1 ? " edge" : " edges");
  if (!edges.empty()) line2 += "  [" + join(edges, ", ") + "]";
  lines.push_back(line2);
  for (const auto& note : notes) lines.push_back(note);
  if (!endeavor.empty()) lines.push_back("  filed under: " + endeavor);
  if (pre_count && *pre_count < 4 && !update)
    lines.push_back("  [check] this space holds only " + std::to_string(*pre_count) + " entities so far — is '" +
                    space_id + "' the Space you meant to write to?");
  if (is_knowing_orphan(type, parents)) {
    lines.push_back("  [standalone] committed as a root thought (no parent). It won't appear in any reasoning chain "
                    "until something derives-from it or it's filed under an endeavor — re-commit with a parent if "
                    "that changes.");
  } else if (!candidates.empty()) {
    bool reasoning_parent = std::any_of(parents.begin(), parents.end(), [&](const ojson& p) {
      return p.is_object() && kReasoningRoles.count(lower_trim(value_text(p.value("role", ojson())))) &&
             lower_trim(value_text(p.value("target", ojson()))) != lower_unicode(endeavor);
    });
    if (!reasoning_parent)
      lines.push_back("  [grow] filed under its project, but it likely also connects to prior thinking: " +
                      candidate_text(candidates, 2) +
                      ". Re-commit with that parent ('closes' a question, 'derived-from' a decision) to build the "
                      "reasoning chain recall_why walks.");
  }
  if (!update && !prose)
    lines.push_back("  [context] '" + entity + "' has a name and links but NO content — a future reader (you, the "
                    "owner, or another AI) cannot tell what it is. Re-commit with body=\"one plain sentence of what "
                    "this is\" (plus >>why: for decisions).");
  return join(lines, "\n");
}

std::string run_rename(const ojson& args, const std::string& space_id, Session&) {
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
  std::string zmd = compose_commit(ojson(old_name), nullptr, ojson{{"label", new_name}});
  std::string arrow = old_name + " → " + new_name;
  std::string sha = write_and_commit(repo, "rename: " + arrow, zmd, "Rename " + arrow, "rename");
  return "[renamed] " + sha.substr(0, 8) + "  " + arrow + "  (identity + all links preserved)";
}

}  // namespace zephol::mcp

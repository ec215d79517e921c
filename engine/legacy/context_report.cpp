// The Markdown context report for a query, within a token budget.
#include "legacy/context_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "legacy/reader.h"
#include "legacy/regex.h"
#include "legacy/rule_text.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol::legacy {

using namespace rule_text;

// ---------------------------------------------------------------------------------------
// The context report

namespace {

// Both limits are in the units of estimate_tokens. The section search stops at half the report's
// budget, so its results alone cannot use up the report.
constexpr int kReportBudget = 8000;
constexpr int kSectionSearchBudget = 4000;

// Matched as substrings of lower-cased text, so each entry has to be lower case itself.
const std::vector<std::string>& meta_keywords() {
  static const std::vector<std::string> words = {
      "aka",  "alias", "aliases", "별칭", "정규id", "별칭처리", "병합이유", "정규문서", "노드 병합",
      "노드 중복", "병합 대상", "통합된 정보"};
  return words;
}

// Group 2, the value, is what section_search reads. The key must be made of word characters, so a
// line such as ">>derived-from: ..." does not match.
const Regex& body_field_re() {
  static const Regex r(R"(^>>(\w+):\s*(.+)$)", kMultiline);
  return r;
}

struct HeadGraph {
  std::vector<std::pair<std::string, ZMDDocument>> docs;  // path → legacy document
  OrderedMap<ZMDEntity> entities;  // first record per name; later references added
  std::vector<ZMDEdge> edges;
};

// Documents are visited in path order, so for a name found in several of them the record from the
// first path supplies type, sigil and aliases. With 2 references there and 3 in a later document,
// the merged entity ends with 5. Edges are appended as they come, repeats included.
HeadGraph read_head_graph(const std::map<std::string, std::string>& docs) {
  HeadGraph g;
  for (const auto& [path, text] : docs) {
    ZMDDocument doc = parse_zmd(text);
    for (const auto& [name, entity] : doc.entities) {
      auto [slot, inserted] = g.entities.try_emplace(name, entity);
      if (!inserted) slot->references += entity.references;
    }
    g.edges.insert(g.edges.end(), doc.edges.begin(), doc.edges.end());
    g.docs.emplace_back(path, std::move(doc));
  }
  return g;
}

std::string edge_label(const ZMDEdge& e) { return e.label.empty() ? "" : " (" + e.label + ")"; }

// Finds entities that the query mentions and prints their links, the fields that name them and,
// depending on the intent, a causal chain or the blockers. It returns an empty string when nothing
// matches, and the caller then adds no section.
std::string graph_answer(std::string_view query, const std::string& intent, const HeadGraph& g) {
  std::vector<std::string> tokens = tokenize(query);
  std::string q = lower_unicode(query);
  // Lookup entries in order: each entity's lower-cased name, then its aliases.
  std::vector<std::pair<std::string, const ZMDEntity*>> lookup;
  for (const auto& [name, e] : g.entities) {
    lookup.emplace_back(lower_unicode(name), &e);
    for (const std::string& a : e.aliases)
      if (std::string t = trim(a); !t.empty()) lookup.emplace_back(lower_unicode(t), &e);
  }
  std::vector<const ZMDEntity*> matched;
  std::set<const ZMDEntity*> seen;
  for (const auto& [entry, e] : lookup) {
    if (seen.count(e)) continue;
    // Very short strings would match almost everything as substrings, so both sides need a length
    // of at least 2 here, and the whole-query test below needs 3.
    size_t entry_len = utf8_length(entry);
    bool hit = false;
    if (entry_len >= 2) {
      for (const std::string& t : tokens) {
        size_t tl = utf8_length(t);
        if (tl < 2) continue;
        if (contains(entry, t) || contains(t, entry) ||
            (tl >= 3 && entry_len >= 3 && (entry.starts_with(t) || t.starts_with(entry)))) {
          hit = true;
          break;
        }
      }
    }
    if (!hit && entry_len >= 3 && contains(q, entry)) hit = true;
    if (hit) {
      seen.insert(e);
      matched.push_back(e);
    }
  }
  if (matched.empty()) return "";

  std::vector<std::string> lines;
  lines.push_back("## ZMD Graph Search Results _(query: \"" + std::string(query) + "\")_");
  for (size_t i = 0; i < matched.size() && i < 5; ++i) {
    const ZMDEntity& e = *matched[i];
    std::string low = lower_unicode(e.name);
    lines.push_back("### " + (e.sigil.empty() ? std::string() : "[" + e.sigil + "]") + " " +
                    e.name + " (" + e.type + ")");
    std::vector<std::string> in, out;
    // Edges are matched by the entity's own name, ignoring case; an edge written with an alias is
    // not listed here.
    for (const ZMDEdge& edge : g.edges) {
      if (lower_unicode(edge.target) == low) in.push_back("  ← " + edge.source + edge_label(edge));
      if (lower_unicode(edge.source) == low) out.push_back("  → " + edge.target + edge_label(edge));
    }
    if (!in.empty()) {
      lines.push_back("**Causes/Inputs:**");
      lines.insert(lines.end(), in.begin(), in.end());
    }
    if (!out.empty()) {
      lines.push_back("**Effects/Outputs:**");
      lines.insert(lines.end(), out.begin(), out.end());
    }
    for (const auto& [path, doc] : g.docs) {
      for (const auto& [fname, content] : doc.fields) {
        if (!contains(lower_unicode(content), low)) continue;
        lines.push_back(">>" + fname + ": " + prefix_chars(replace_references(content), 300));
      }
    }
    lines.push_back("");
  }
  // Starting from the first match, each step follows the first edge that points at the current
  // name, so the lines run from effect back to cause. At most 5 links are shown, and a name seen
  // before ends the walk: with A → B and B → A, starting at A, two lines are printed.
  if (intent == "why_decision") {
    std::vector<std::string> chain;
    std::string current = matched[0]->name;
    std::set<std::string> visited;
    for (int step = 0; step < 5; ++step) {
      std::string low = lower_unicode(current);
      if (!visited.insert(low).second) break;
      const ZMDEdge* first = nullptr;
      for (const ZMDEdge& edge : g.edges) {
        if (lower_unicode(edge.target) == low) {
          first = &edge;
          break;
        }
      }
      if (!first) break;
      chain.push_back("  " + first->source + edge_label(*first) + " → " + current);
      current = first->source;
    }
    if (!chain.empty()) {
      lines.push_back("**Causal Chain:**");
      lines.insert(lines.end(), chain.begin(), chain.end());
      lines.push_back("");
    }
  }
  if (intent == "blocker_status") {
    std::vector<std::string> blockers;
    for (const auto& [name, e] : g.entities)
      if (e.type == "blocker")
        blockers.push_back("  - [[!" + name + "]] (referenced " + std::to_string(e.references) +
                           " times)");
    if (!blockers.empty()) {
      lines.push_back("**Active Blockers:**");
      lines.insert(lines.end(), blockers.begin(), blockers.end());
      lines.push_back("");
    }
  }
  return join(lines, "\n");
}

struct DocSection {
  std::string path, heading, body;
  double score = 0;
};

// Only "## " and "### " open a new section; other heading levels stay in the body. Text before the
// first heading becomes a section with an empty heading, and blank sections are skipped.
std::vector<DocSection> split_sections(const std::string& path, const std::string& text) {
  std::vector<DocSection> out;
  std::string heading;
  std::vector<std::string> lines;
  auto flush = [&] {
    std::string body = trim(join(lines, "\n"));
    if (!body.empty()) out.push_back({path, heading, body, 0});
  };
  for (const std::string& line : split(text, '\n')) {
    if (line.starts_with("## ") || line.starts_with("### ")) {
      flush();
      lines.clear();
      size_t k = line.find_first_not_of('#');
      heading = trim(std::string_view(line).substr(k == std::string::npos ? line.size() : k));
    }
    // The heading line goes into the body as well, so rendered and scored bodies contain it.
    lines.push_back(line);
  }
  flush();
  return out;
}

// Tells sections about aliases and merges, or with next to no content, from those worth searching.
// One keyword in the heading is enough; the body needs three.
bool is_meta_section(const DocSection& s) {
  std::string heading = lower_unicode(s.heading);
  std::string body = lower_unicode(s.body);
  int in_body = 0;
  for (const std::string& k : meta_keywords()) {
    if (contains(heading, k)) return true;
    // Counts keywords, not occurrences. Overlapping entries count separately: a body containing
    // "aliases" also contains "alias", which makes 2.
    in_body += contains(body, k) ? 1 : 0;
  }
  if (in_body >= 3) return true;
  // The body includes its heading line, so lines starting with "#" are left out of the count. A
  // heading with a single line under it is therefore rejected.
  int content_lines = 0;
  for (const std::string& line : split(s.body, '\n')) {
    std::string t = trim(line);
    if (!t.empty() && !t.starts_with("#")) ++content_lines;
  }
  return content_lines < 2;
}

// Ranks document sections against the query with BM25 plus fixed bonuses, then renders the best
// ones until the search budget is spent. An empty result makes the caller fall back to the full
// documents.
std::string section_search(std::string_view query, const std::map<std::string, std::string>& docs,
                           const HeadGraph& g) {
  std::vector<std::string> original = unique(tokenize(query));
  std::vector<std::string> names;
  for (const auto& [name, _] : g.entities) names.push_back(lower_unicode(name));

  std::vector<std::string> expanded = original;
  for (const std::string& t : original) {
    // Index i runs beside g.entities, since names was filled in that same order; it has to advance
    // before the continue below.
    size_t i = 0;
    for (const auto& [name, e] : g.entities) {
      const std::string& low = names[i++];
      if (!contains(low, t) && !contains(t, low)) continue;
      for (const std::string& a : e.aliases)
        for (std::string& x : tokenize(a)) expanded.push_back(std::move(x));
      for (std::string& x : tokenize(name)) expanded.push_back(std::move(x));
    }
  }
  expanded = unique(expanded);
  std::set<std::string> original_set(original.begin(), original.end());
  // Query words split in two: those found inside an entity name are subject words, the rest
  // content words. Words added by expansion alone form the third, weakest group. With "Pricing V2"
  // as the only entity, the query word "pricing" is a subject word and "rollback" a content word.
  std::vector<std::string> entity_tokens, subject_tokens, content_tokens;
  for (const std::string& t : expanded)
    if (!original_set.count(t)) entity_tokens.push_back(t);
  for (const std::string& t : original) {
    bool subject = false;
    for (const std::string& n : names) subject = subject || contains(n, t);
    (subject ? subject_tokens : content_tokens).push_back(t);
  }

  std::vector<DocSection> sections;
  for (const auto& [path, text] : docs)
    for (DocSection& s : split_sections(path, text))
      if (!is_meta_section(s)) sections.push_back(std::move(s));
  if (sections.empty()) return "";

  std::vector<std::string> texts;
  for (const DocSection& s : sections) texts.push_back(s.heading + " " + s.body);
  BM25 bm;
  bm.index(texts);
  std::vector<double> base = bm.score(query);
  for (size_t i = 0; i < sections.size(); ++i) {
    DocSection& s = sections[i];
    std::string heading = lower_unicode(s.heading);
    std::string all = heading + "\n" + lower_unicode(s.body);
    double score = base[i];
    // The two content tests add up, as the combined text begins with the heading: a heading hit
    // gives 12 + 5 = 17. For subject words the branches exclude each other, so a hit gives 2 or 1.
    for (const std::string& t : content_tokens) {
      if (contains(heading, t)) score += 12.0;
      if (contains(all, t)) score += 5.0;
    }
    for (const std::string& t : subject_tokens) {
      if (contains(heading, t)) score += 2.0;
      else if (contains(all, t)) score += 1.0;
    }
    // Adds 0.5 at most, however many expanded words occur. That equals the cutoff used below, so a
    // section with no other score can still be taken.
    for (const std::string& t : entity_tokens) {
      if (contains(all, t)) {
        score += 0.5;
        break;
      }
    }
    for (const Match& m : body_field_re().find_all(s.body)) {
      std::string value = lower_unicode(m.view(s.body, 2));
      for (const std::string& t : content_tokens) {
        if (contains(value, t)) {
          score += 3.0;
          break;
        }
      }
    }
    s.score = score;
  }
  // Stability keeps equal scores in path order and then in document order.
  std::stable_sort(sections.begin(), sections.end(),
                   [](const DocSection& a, const DocSection& b) { return a.score > b.score; });

  std::vector<std::string> taken, rendered;
  int used = 0;
  for (const DocSection& s : sections) {
    if (s.score < 0.5 || taken.size() >= 8) break;
    std::string head = prefix_chars(trim(s.body), 200);
    // Sections that start with the same 200 characters count as one, so text repeated across
    // documents is shown from its best-scoring copy.
    if (std::find(taken.begin(), taken.end(), head) != taken.end()) continue;
    std::string text = "### `" + s.path + "`" + (s.heading.empty() ? "" : " — " + s.heading) +
                       "\n" + s.body;
    int cost = estimate_tokens(text);
    if (used + cost > kSectionSearchBudget) {
      // With 3500 used and a section costing 900, 500 remain and the text is cut to 1000
      // characters. A remainder of 100 or less adds no fragment, and either way the search ends
      // here.
      int remaining = kSectionSearchBudget - used;
      if (remaining > 100)
        rendered.push_back(prefix_chars(text, static_cast<size_t>(remaining) * 2) +
                           "\n… _(truncated)_");
      break;
    }
    used += cost;
    taken.push_back(head);
    rendered.push_back(std::move(text));
  }
  return join(rendered, "\n\n");
}

// No limit is applied here; a result over budget is cut later by apply_budget.
std::string head_dump(const std::map<std::string, std::string>& docs, bool with_note) {
  std::vector<std::string> parts;
  for (const auto& [path, text] : docs) parts.push_back("### `" + path + "`\n" + trim(text));
  return std::string("## Current HEAD Documents\n") +
         (with_note ? "_This is what is true right now._\n" : "") + join(parts, "\n\n");
}

// Keeps sections in the given order until one does not fit, cuts that one and drops the rest, so
// the order in which sections are pushed is their priority. With 7000 of 8000 used, a section
// costing 1500 is cut to 2000 characters; with 200 or fewer left it is dropped.
std::string apply_budget(const std::vector<std::string>& sections, int budget) {
  std::vector<std::string> kept;
  int used = 0;
  for (const std::string& s : sections) {
    int cost = estimate_tokens(s);
    if (used + cost > budget) {
      int remaining = budget - used;
      if (remaining > 200)
        kept.push_back(prefix_chars(s, static_cast<size_t>(remaining) * 2) +
                       "\n\n… _(truncated due to token budget)_");
      break;
    }
    used += cost;
    kept.push_back(s);
  }
  return join(kept, "\n\n");
}

}  // namespace

// Gathers sections in falling priority and leaves the final cut to apply_budget. A blank query
// skips the graph answer and the conversation logs, and gets the full documents instead of search
// results.
std::string DAGContextRules::build_context_for_ai(std::string_view query) {
  const bool has_query = !trim(query).empty();
  const std::string intent = detect_intent(query);
  commits(200);  // one log walk serves every section below
  std::map<std::string, std::string> docs = head_documents();
  HeadGraph graph = read_head_graph(docs);
  std::vector<std::string> sections;

  if (has_query && !graph.entities.empty()) {
    std::string answer = graph_answer(query, intent, graph);
    if (!answer.empty()) sections.push_back(std::move(answer));
  }

  if (docs.empty()) {
    sections.push_back("_No HEAD documents (empty space)_");
  } else if (has_query) {
    std::string found = section_search(query, docs, graph);
    sections.push_back(found.empty() ? head_dump(docs, false)
                                     : "## Related Information\n" + found);
  } else {
    sections.push_back(head_dump(docs, true));
  }

  std::vector<BlockerRecord> blockers = active_blockers();
  if (!blockers.empty()) {
    std::vector<std::string> lines = {"## Unresolved Issues (" + std::to_string(blockers.size()) +
                                      ")"};
    for (const BlockerRecord& b : blockers) {
      lines.push_back("- **[BLOCK]** " + b.description);
      if (!b.caused_by.empty()) lines.push_back("  _Context: " + b.caused_by + "_");
    }
    sections.push_back(join(lines, "\n"));
  }

  // Both calls use 100, since each score's index is a position in log; a smaller log could leave
  // some indexes out of range.
  std::vector<Scored> scored = score_commits(query, 100);
  std::span<const CommitRecord> log = commits(100);
  std::vector<Scored> kept;
  for (const Scored& s : scored) {
    // With a query, up to 15 commits scoring above 0.1 are kept; without one, the first 12
    // whatever their score.
    if (has_query) {
      if (kept.size() >= 15) break;
      if (s.score > 0.1) kept.push_back(s);
    } else {
      if (kept.size() >= 12) break;
      kept.push_back(s);
    }
  }
  if (!kept.empty()) {
    std::vector<std::string> lines;
    lines.push_back(has_query ? "## Related Events _(search: \"" + std::string(query) +
                                    "\", intent: " + intent + ")_"
                              : std::string("## Recent Key Events"));
    for (const Scored& s : kept) {
      const CommitRecord& c = log[s.index];
      ZcpRecord z = parse_zcp(c);
      // Unknown commits are skipped only after the selection, so the list may be shorter than the
      // limits above.
      if (z.type == "unknown") continue;
      std::string line = "- " + icon_for(z.type) + " `" + c.sha + "` **" + c.subject + "**";
      if (has_query) line += " `" + format_fixed(s.score, 2) + "`";
      lines.push_back(line);
      lines.push_back("  _" + z.type + " · " + (z.agent.empty() ? "human" : z.agent) + " · " +
                      prefix_chars(c.time, 10) + "_");
      std::string body = trim(c.body);
      bool cut = false;
      body = prefix_chars(body, 300, &cut);
      if (cut) body += "…";
      for (const std::string& bl : split(body, '\n'))
        if (!trim(bl).empty()) lines.push_back("  > " + bl);
    }
    sections.push_back(join(lines, "\n"));
  }

  if (intent == "why_decision" || intent == "causal_chain") {
    std::vector<DecisionRecord> decisions = decision_chain(7);
    if (!decisions.empty()) {
      std::vector<std::string> lines = {"## Decision History (with causal context)"};
      for (const DecisionRecord& d : decisions) {
        std::string line = "- **" + d.what + "**";
        if (!d.agent.empty()) line += " `" + d.agent + "`";
        if (!d.why.empty()) line += "\n  _Reason: " + d.why + "_";
        if (!d.alternatives.empty()) line += "\n  _Alternatives: " + d.alternatives + "_";
        line += "\n  _Prior context: " + d.context_before + "_";
        lines.push_back(line);
      }
      sections.push_back(join(lines, "\n"));
    }
  }

  if (has_query && !log.empty()) {
    std::vector<std::string> lines;
    int found = 0;
    // Looks at no more than the first 8 scored commits and stops after 2 logs. The break relies on
    // scores in falling order; commits of the skipped types or without a readable log still use up
    // one of the 8.
    for (size_t i = 0; i < scored.size() && i < 8 && found < 2; ++i) {
      if (scored[i].score < 0.15) break;
      const CommitRecord& c = log[scored[i].index];
      std::string type = parse_zcp(c).type;
      if (type == "unknown" || type == "context_init" || type == "log_attachment") continue;
      std::optional<std::string> text = repo_.read_log(c.sha);
      if (!text) continue;
      bool cut = false;
      std::string kept_text = prefix_chars(*text, 1500, &cut);
      if (cut) kept_text += "\n\n… _(truncated)_";
      lines.push_back("### `" + c.sha + "` — " + c.subject);
      lines.push_back(kept_text);
      ++found;
    }
    if (found > 0) {
      lines.insert(lines.begin(), {"## Related Conversation Logs",
                                   "_Conversation context at time of commit._"});
      sections.push_back(join(lines, "\n"));
    }
  }

  // Being last, this summary is the first to go when the budget runs out. The relation count
  // includes edges repeated across documents.
  sections.push_back("_Memory completeness: " + format_fixed(memory_quality(), 1) +
                     "% · ZMD graph: " + std::to_string(graph.entities.size()) + " entities, " +
                     std::to_string(graph.edges.size()) + " relations · Engine: ZMD+BM25 v3_");
  return apply_budget(sections, kReportBudget);
}

}  // namespace zephol::legacy

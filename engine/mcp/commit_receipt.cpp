// The answer of a landed agent commit: what was written, and what it still lacks.
#include <algorithm>

#include "mcp/commit_draft.h"
#include "util/text.h"
#include "zmd/compose.h"

namespace zephol::mcp {

// Builds the text from the draft as the gates left it, so an auto-attached parent or a changed
// entity name shows up here. It writes nothing and only adds the hint lines that apply.
std::string commit_receipt(const CommitDraft& d, const std::string& sha,
                           const std::string& space_id) {
  // The type is left out of the count because the next line shows it beside the name: fields with
  // type, what and why are reported as "2 fields".
  size_t n_fields = 0;
  for (const auto& [k, v] : d.fields.items())
    if (k != "type") ++n_fields;
  std::vector<std::string> edges;
  for (const auto& p : d.parents) {
    if (!p.is_object()) continue;
    std::string role = trim(json_text(p.value("role", ojson()))),
                target = trim(json_text(p.value("target", ojson())));
    // A parent lacking its role or target is not listed, and the edge count comes from this same
    // list, so number and names agree.
    if (!role.empty() && !target.empty()) edges.push_back(role + "→" + target);
  }
  // substr copes with an id shorter than eight characters and then shows it whole.
  std::vector<std::string> lines = {"[" + std::string(d.update ? "updated" : "committed") + "] " + sha.substr(0, 8) +
                                    " · space: " + space_id};
  std::string line2 = "  ◈ " + d.entity;
  if (!d.type_text.empty()) line2 += " (" + d.type_text + ")";
  line2 += " · " + std::to_string(n_fields) + (n_fields == 1 ? " field" : " fields");
  line2 += " · " + std::to_string(edges.size()) + (edges.size() == 1 ? " edge" : " edges");
  if (!edges.empty()) line2 += "  [" + join(edges, ", ") + "]";
  lines.push_back(line2);
  for (const auto& note : d.notes) lines.push_back(note);
  if (!d.endeavor.empty()) lines.push_back("  filed under: " + d.endeavor);
  // The warning appears for 0 to 3 entities before a new commit. An absent count means the graph
  // could not be read, so nothing is claimed about its size.
  if (d.pre_count && *d.pre_count < 4 && !d.update)
    lines.push_back("  [check] this space holds only " + std::to_string(*d.pre_count) + " entities so far — is '" +
                    space_id + "' the Space you meant to write to?");
  // The two hints exclude each other: a rootless thought gets [standalone], and only an attached
  // one can get the [grow] line with its likely parents.
  if (is_knowing_orphan(d.type, d.parents)) {
    lines.push_back("  [standalone] committed as a root thought (no parent). It won't appear in any reasoning chain "
                    "until something derives-from it or it's filed under an endeavor — re-commit with a parent if "
                    "that changes.");
  } else if (!d.candidates.empty()) {
    // An edge to the endeavor itself doesn't count as prior thinking, even with a reasoning role,
    // so such a commit still gets the [grow] hint.
    bool reasoning_parent = std::any_of(d.parents.begin(), d.parents.end(), [&](const ojson& p) {
      return p.is_object() && is_reasoning_role(lower_trim(json_text(p.value("role", ojson())))) &&
             lower_trim(json_text(p.value("target", ojson()))) != lower_unicode(d.endeavor);
    });
    if (!reasoning_parent)
      lines.push_back("  [grow] filed under its project, but it likely also connects to prior thinking: " +
                      candidate_text(d.candidates, 2) +
                      ". Re-commit with that parent ('closes' a question, 'derived-from' a decision) to build the "
                      "reasoning chain recall_why walks.");
  }
  // Updates are exempt, because the existing entity may already hold the content this draft lacks.
  if (!d.update && !d.prose)
    lines.push_back("  [context] '" + d.entity + "' has a name and links but NO content — a future reader (you, the "
                    "owner, or another AI) cannot tell what it is. Re-commit with body=\"one plain sentence of what "
                    "this is\" (plus >>why: for decisions).");
  return join(lines, "\n");
}

}  // namespace zephol::mcp

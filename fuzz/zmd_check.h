// One fuzz input through the ZMD reader, the merge and the projection, with the checks
// that must hold for every input. Shared by the libFuzzer target and the corpus replay
// test of the normal build. Aborts (through the failure callback) on a broken invariant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/text.h"
#include "zmd/graph.h"
#include "zmd/parser.h"
#include "zmd/patterns.h"

namespace zephol::fuzzing {

using Fail = void (*)(const char* what);

inline void check_zmd_input(std::string_view input, Fail fail) {
  ZMDDocument doc = parse_zmd(input);
  if (doc.raw != input) fail("raw differs from the input");
  for (const auto& [name, entity] : doc.entities) {
    if (name.empty()) fail("entity with an empty name");
    if (!is_valid_utf8(name)) fail("entity name is not UTF-8");
    if (entity.references < 1) fail("entity without references");
  }

  // The linear matchers agree with PCRE2 on the sanitised text (small inputs only: the
  // PCRE2 forms are the slow reference).
  const std::string text = sanitize_utf8(input);
  if (text.size() <= 2048) {
    auto same_refs = [](const std::vector<zmdscan::RefMatch>& a,
                        const std::vector<zmdscan::RefMatch>& b) {
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].begin != b[i].begin || a[i].end != b[i].end || a[i].sigil != b[i].sigil ||
            a[i].name != b[i].name)
          return false;
      }
      return true;
    };
    if (!same_refs(zmdscan::find_refs(text), zmdscan::find_refs_pcre(text)))
      fail("reference matches differ from PCRE2");
    for (bool backward : {false, true}) {
      auto a = zmdscan::find_arrows(text, backward);
      auto b = zmdscan::find_arrows_pcre(text, backward);
      bool same = a.size() == b.size();
      for (size_t i = 0; same && i < a.size(); ++i) {
        same = a[i].begin == b[i].begin && a[i].end == b[i].end &&
               a[i].has_label == b[i].has_label && a[i].label == b[i].label &&
               same_refs({a[i].first, a[i].second}, {b[i].first, b[i].second});
      }
      if (!same) fail("arrow matches differ from PCRE2");
    }
  }

  // Merge the document with its second half (shared names exercise folding), add an
  // alias for the first entity and project.
  std::vector<ZMDDocument> docs;
  docs.push_back(std::move(doc));
  docs.push_back(parse_zmd(input.substr(input.size() / 2)));
  ZMDDocument merged = merge_documents(std::move(docs));
  if (merged.entities.size() >= 2) {
    merged.alias_map.insert_or_assign(lower_unicode(merged.entities.entry(1).first),
                                      merged.entities.entry(0).first);
    cross_doc_resolve(merged);
  }
  ojson graph = to_graph_data(merged);
  std::string json = graph.dump();  // throws on invalid UTF-8 in any text
  if (json.empty()) fail("empty projection");
}

}  // namespace zephol::fuzzing

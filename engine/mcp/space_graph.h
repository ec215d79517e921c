// The merged graph of a space, rebuilt incrementally as its documents change.
//
// A space's documents are parsed once per content: a new head re-parses only the files
// whose text changed. The canonical documents (every path outside the inboxes and the
// override document) are merged once into a base graph that later builds start from, so
// an AI commit, which only grows the inbox, re-merges the inbox alone. The result equals
// merging every document afresh in layer order; where a shortcut could not keep that
// (an alias declared among the canonical documents folds entities across the whole
// graph), the build merges everything from the parsed copies instead.
//
// Not thread-safe: the MCP server runs one tool call at a time.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "index/graph_index.h"
#include "zmd/models.h"

namespace zephol::mcp {

class SpaceGraph {
 public:
  // The merged graph of the documents, given as (path, text) in layer order.
  std::shared_ptr<const GraphIndex> build(const std::vector<std::pair<std::string, std::string>>& docs);

  // How many documents the last build parsed (for tests).
  size_t last_parsed() const { return last_parsed_; }

 private:
  struct Parsed {
    std::string text;
    std::shared_ptr<const ZMDDocument> doc;
  };
  using DocList = std::vector<std::pair<std::string, std::shared_ptr<const ZMDDocument>>>;
  std::shared_ptr<const ZMDDocument> parsed(const std::string& path, const std::string& text);

  std::unordered_map<std::string, Parsed> parsed_;  // path → its last parsed text
  // The canonical documents the base was merged from, and the base itself: null when
  // that merge declared aliases and cannot be continued.
  DocList base_docs_;
  std::shared_ptr<const ZMDDocument> base_;
  bool base_valid_ = false;
  size_t last_parsed_ = 0;
};

}  // namespace zephol::mcp

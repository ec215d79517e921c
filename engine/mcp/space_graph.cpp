#include "mcp/space_graph.h"

#include <unordered_set>

#include "service/space_documents.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol::mcp {

std::shared_ptr<const ZMDDocument> SpaceGraph::parsed(const std::string& path,
                                                      const std::string& text) {
  Parsed& p = parsed_[path];
  if (!p.doc || p.text != text) {
    p.doc = std::make_shared<const ZMDDocument>(parse_zmd(text));
    p.text = text;
    ++last_parsed_;
  }
  return p.doc;
}

std::shared_ptr<const GraphIndex> SpaceGraph::build(
    const std::vector<std::pair<std::string, std::string>>& docs) {
  last_parsed_ = 0;
  // The canonical documents lead the layer order; the inboxes and the override follow.
  DocList base, rest;
  std::unordered_set<std::string> present;
  for (const auto& [path, text] : docs) {
    present.insert(path);
    if (text.empty()) continue;  // an empty document adds nothing to the merge
    DocList& into = rest.empty() && layer_rank(path) == 0 ? base : rest;
    into.emplace_back(path, parsed(path, text));
  }
  for (auto it = parsed_.begin(); it != parsed_.end();) {
    it = present.count(it->first) ? std::next(it) : parsed_.erase(it);
  }

  // Merging is a fold in layer order: as long as the canonical documents declare no
  // alias (whose fold runs over the whole graph at the end), continuing from their merge
  // gives the same graph as merging everything at once.
  if (!base_valid_ || base != base_docs_) {
    std::vector<ZMDDocument> copies;
    copies.reserve(base.size());
    for (const auto& [path, doc] : base) copies.push_back(*doc);
    ZMDDocument merged = merge_documents(std::move(copies));
    base_ = merged.alias_map.empty() ? std::make_shared<const ZMDDocument>(std::move(merged))
                                     : nullptr;
    base_docs_ = base;
    base_valid_ = true;
  }
  if (base_ && rest.empty()) return std::make_shared<const GraphIndex>(base_);

  std::vector<ZMDDocument> inputs;
  inputs.reserve(base.size() + rest.size() + 1);
  if (base_) {
    inputs.push_back(*base_);
  } else {
    for (const auto& [path, doc] : base) inputs.push_back(*doc);
  }
  for (const auto& [path, doc] : rest) inputs.push_back(*doc);
  return std::make_shared<const GraphIndex>(merge_documents(std::move(inputs)));
}

}  // namespace zephol::mcp

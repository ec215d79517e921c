// Three-way merge of one ZMD document by its blocks.
//
// Every write of the engine appends a dated block ("## title", "_YYYY-MM-DD HH:MM:SS UTC_",
// the ZMD) to the end of a document, so two devices that both wrote since their last sync
// always touch the same last lines, and a line merge always conflicts. Merged by blocks,
// both sides' additions are kept whole, and no conflict remains.
//
// A document is its preamble (the text before the first "## " heading) followed by blocks,
// each running from a "## " line at the start of a line to the next one; a heading inside
// a think block (@@type … @@) or a code fence never starts a block. Blocks are compared
// with their trailing white space removed. Regions of the base that only one side changed
// take that side; where both sides inserted blocks at the same place, both runs are kept,
// the run with the earlier first timestamp line (then the smaller text) first, and a block
// both sides added identically appears once — so the result is the same whichever side is
// "ours". Where both sides changed the same existing blocks, the region is merged line by
// line through `line_merge`; when that cannot merge it either, the document conflicts.
//
// Pure functions of their arguments; safe from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zephol {

// A line merge of three texts; nullopt when it conflicts.
using LineMerge = std::function<std::optional<std::string>(
    const std::string& base, const std::string& ours, const std::string& theirs)>;

// The merged document, or nullopt when both sides changed the same blocks in ways that do
// not merge. Blocks are joined by one empty line, and the text ends with one line ending
// (CRLF where the base, or both sides without a base, use it).
std::optional<std::string> merge_zmd_blocks(const std::string& base, const std::string& ours,
                                            const std::string& theirs,
                                            const LineMerge& line_merge);

// The document cut into its preamble (first element, possibly empty) and its blocks,
// each with its trailing white space removed.
std::vector<std::string> split_zmd_blocks(const std::string& text);

}  // namespace zephol

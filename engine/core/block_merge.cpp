/*
 * Cuts base, ours and theirs into a preamble and blocks, finds what each side changed against the
 * base, and rebuilds one text. Equal block texts share an integer id, and match_blocks aligns the
 * id lists; the gaps in an alignment become hunks, measured in base positions. Sorted hunks that
 * overlap form a group, settled by the one side that changed, by keeping both runs of insertions,
 * or by line_merge. Base blocks between groups are copied as they are. A refusal from line_merge,
 * for the preamble or for one group, makes the whole merge nullopt.
 */
#include "core/block_merge.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "util/text.h"

namespace zephol {

namespace {

constexpr const char* kThinkTypes[] = {"question", "decision", "todo",
                                       "hypothesis", "insight", "note"};

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as letters here. The
// parameter is unsigned because std::isalnum is undefined for negative values.
bool is_word_char(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

// The type must end where the word ends: "@@note" and "@@note: x" open a think block, "@@notes"
// does not.
bool opens_think(const std::string& line) {
  if (!line.starts_with("@@")) return false;
  for (const char* type : kThinkTypes) {
    std::string head = std::string("@@") + type;
    if (line.starts_with(head) &&
        (line.size() == head.size() || !is_word_char(static_cast<unsigned char>(line[head.size()]))))
      return true;
  }
  return false;
}

// Only blanks may follow the "@@". A '\r' is accepted because lines are cut at '\n', so CRLF text
// leaves one at the end of each line.
bool closes_think(const std::string& line) {
  if (!line.starts_with("@@")) return false;
  for (size_t i = 2; i < line.size(); ++i)
    if (line[i] != ' ' && line[i] != '\t' && line[i] != '\r') return false;
  return true;
}

struct Document {
  std::string preamble;
  std::vector<std::string> blocks;
};

// Walks the lines with two exclusive states: fences are not looked for inside a think block, nor
// think openers inside a fence. A think block or fence that is not closed runs to the end of the
// text, and the headings after it start no block.
Document split_document(const std::string& text) {
  Document doc;
  std::vector<std::string> current;
  bool in_block = false, in_think = false, in_code = false;
  // in_block still describes the lines collected so far, so flush must run before a heading sets
  // it; otherwise the preamble would be stored as a block.
  auto flush = [&] {
    std::string joined;
    for (size_t i = 0; i < current.size(); ++i) {
      if (i) joined += '\n';
      joined += current[i];
    }
    // Drops the empty lines before the next heading, so a block compares equal whether it stands
    // last or is followed by another.
    joined = rstrip(joined);
    if (in_block) {
      doc.blocks.push_back(std::move(joined));
    } else {
      doc.preamble = std::move(joined);
    }
    current.clear();
  };
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!in_think && !in_code && line.starts_with("## ")) {
      flush();
      in_block = true;
    }
    current.push_back(line);
    if (in_think) {
      if (closes_think(line)) in_think = false;
    } else if (line.starts_with("```")) {
      in_code = !in_code;
    } else if (!in_code && opens_think(line)) {
      in_think = true;
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  flush();
  return doc;
}

// For each element of `base`, the index of its match in `side` (a longest common
// subsequence), or -1.
std::vector<int> match_blocks(const std::vector<int>& base, const std::vector<int>& side) {
  // Equal ends are paired first, which leaves little or nothing for the table. With base {0,1} and
  // side {0,1,2} the prefix takes both, bn is 0, and the result is {0,1}.
  std::vector<int> match(base.size(), -1);
  size_t n = base.size(), m = side.size();
  size_t prefix = 0;
  while (prefix < n && prefix < m && base[prefix] == side[prefix]) {
    match[prefix] = static_cast<int>(prefix);
    ++prefix;
  }
  size_t suffix = 0;
  // The bounds leave out the prefix, so no element is paired twice: base {5} with side {5,5} gives
  // prefix 1 and suffix 0.
  while (suffix < n - prefix && suffix < m - prefix &&
         base[n - 1 - suffix] == side[m - 1 - suffix]) {
    match[n - 1 - suffix] = static_cast<int>(m - 1 - suffix);
    ++suffix;
  }
  size_t bn = n - prefix - suffix, sm = m - prefix - suffix;
  // Beyond this the middle is taken as changed as a whole, and merged line by line.
  constexpr size_t kMaxCells = 4'000'000;
  if (bn == 0 || sm == 0 || bn * sm > kMaxCells) return match;
  // at(i, j) is the longest match of the tails from i and j. The extra row and column of zeros
  // stand for empty tails, and filling from the end lets the walk below run forwards.
  std::vector<uint32_t> lcs((bn + 1) * (sm + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (sm + 1) + j]; };
  for (size_t i = bn; i-- > 0;)
    for (size_t j = sm; j-- > 0;)
      at(i, j) = base[prefix + i] == side[prefix + j] ? at(i + 1, j + 1) + 1
                                                       : std::max(at(i + 1, j), at(i, j + 1));
  // A tie skips the base element: base {1,2} with side {2,1} gives {-1,0}. Matched indices always
  // rise, which hunks_of relies on.
  size_t i = 0, j = 0;
  while (i < bn && j < sm) {
    if (base[prefix + i] == side[prefix + j]) {
      match[prefix + i] = static_cast<int>(prefix + j);
      ++i, ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return match;
}

// The length 11 is that of "_2025-03-01", with dashes at 5 and 8. The date runs from year to day,
// so comparing stamps as text orders them by time. A run without a stamp gives "", which sorts
// first.
std::string first_stamp(const std::vector<std::string>& run) {
  for (const auto& block : run) {
    size_t start = 0;
    while (start < block.size()) {
      size_t end = block.find('\n', start);
      if (end == std::string::npos) end = block.size();
      std::string line = block.substr(start, end - start);
      if (line.size() >= 11 && line[0] == '_' && std::isdigit(static_cast<unsigned char>(line[1])) &&
          line[5] == '-' && line[8] == '-')
        return rstrip(line);
      start = end + 1;
    }
  }
  return "";
}

// Both sides inserted at the same place: both runs, in an order that does not depend on
// which side is ours, each block once.
std::vector<std::string> combine_insertions(const std::vector<std::string>& a,
                                            const std::vector<std::string>& b) {
  auto key = [](const std::vector<std::string>& run) {
    return std::make_pair(first_stamp(run), join(run, "\n\n"));
  };
  // Runs are ordered whole, not interleaved: {Dan 03-04, Ben 03-02} against {Cara 03-03} gives
  // Cara, Dan, Ben.
  const bool a_first = key(a) <= key(b);
  const auto& first = a_first ? a : b;
  const auto& second = a_first ? b : a;
  std::vector<std::string> out = first;
  std::set<std::string> seen(first.begin(), first.end());
  for (const auto& block : second)
    if (seen.insert(block).second) out.push_back(block);
  return out;
}

std::optional<std::string> merge_value(const std::string& base, const std::string& ours,
                                       const std::string& theirs, const LineMerge& line_merge) {
  if (ours == theirs || theirs == base) return ours;
  if (ours == base) return theirs;
  auto merged = line_merge(base, ours, theirs);
  if (!merged) return std::nullopt;
  return rstrip(*merged);
}

// The first line break alone decides; a text without one counts as not CRLF.
bool uses_crlf(const std::string& text) {
  size_t lf = text.find('\n');
  return lf != std::string::npos && lf > 0 && text[lf - 1] == '\r';
}

}  // namespace

std::vector<std::string> split_zmd_blocks(const std::string& text) {
  Document doc = split_document(text);
  std::vector<std::string> out = {doc.preamble};
  out.insert(out.end(), doc.blocks.begin(), doc.blocks.end());
  return out;
}

std::optional<std::string> merge_zmd_blocks(const std::string& base, const std::string& ours,
                                            const std::string& theirs,
                                            const LineMerge& line_merge) {
  // These shortcuts return a text byte for byte, before any trimming or rejoining of blocks.
  if (ours == theirs || theirs == base) return ours;
  if (ours == base) return theirs;

  const bool crlf = base.empty() ? uses_crlf(ours) && uses_crlf(theirs) : uses_crlf(base);
  const std::string nl = crlf ? "\r\n" : "\n";
  const std::string separator = nl + nl;

  Document b = split_document(base), o = split_document(ours), t = split_document(theirs);

  // Block texts as small integers, so that matching compares numbers.
  std::unordered_map<std::string, int> ids;
  // All three documents must go through the same map. emplace keeps the id of a known text, so
  // base {A}, ours {A,C}, theirs {A,B} become {0}, {0,1}, {0,2}.
  auto id_list = [&](const std::vector<std::string>& blocks) {
    std::vector<int> out;
    out.reserve(blocks.size());
    for (const auto& block : blocks) out.push_back(ids.emplace(block, ids.size()).first->second);
    return out;
  };
  std::vector<int> bi = id_list(b.blocks), oi = id_list(o.blocks), ti = id_list(t.blocks);
  std::vector<int> to_ours = match_blocks(bi, oi), to_theirs = match_blocks(bi, ti);

  auto preamble = merge_value(b.preamble, o.preamble, t.preamble, line_merge);
  if (!preamble) return std::nullopt;

  // Ranges are half open. An empty base range is an insertion, an empty side range a deletion.
  struct Hunk {
    size_t base_start, base_end, side_start, side_end;
    bool ours;
  };
  // The ranges of the base a side replaced, from its matching.
  auto hunks_of = [](const std::vector<int>& match, size_t side_size, bool ours) {
    std::vector<Hunk> hunks;
    size_t bpos = 0, spos = 0;
    const size_t n = match.size();
    while (bpos < n || spos < side_size) {
      if (bpos < n && match[bpos] == static_cast<int>(spos)) {
        ++bpos, ++spos;
        continue;
      }
      // Match {0} with side size 2 pairs the first block, then yields base [1,1) and side [1,2):
      // one block inserted after base block 0.
      const size_t start_b = bpos, start_s = spos;
      while (bpos < n && match[bpos] < 0) ++bpos;
      const size_t next_s = bpos < n ? static_cast<size_t>(match[bpos]) : side_size;
      hunks.push_back({start_b, bpos, start_s, next_s, ours});
      spos = next_s;
    }
    return hunks;
  };
  std::vector<Hunk> hunks = hunks_of(to_ours, o.blocks.size(), true);
  for (const Hunk& h : hunks_of(to_theirs, t.blocks.size(), false)) hunks.push_back(h);
  // An insertion sorts before a replacement starting at the same block, so the two form separate
  // groups and the inserted text comes first.
  std::stable_sort(hunks.begin(), hunks.end(), [](const Hunk& a, const Hunk& b) {
    return std::make_pair(a.base_start, a.base_end) < std::make_pair(b.base_start, b.base_end);
  });

  // A side's text for the base range [from, to): its hunks there, base blocks between.
  auto side_content = [&](const std::vector<const Hunk*>& side_hunks,
                          const std::vector<std::string>& side_blocks, size_t from, size_t to) {
    // A group can reach past one side's hunks. If ours replaced [0,2) and theirs [1,3), the group
    // is [0,3): ours adds base block 2 after its hunk, theirs puts base block 0 before its own.
    std::vector<std::string> content;
    size_t pos = from;
    for (const Hunk* h : side_hunks) {
      content.insert(content.end(), b.blocks.begin() + pos, b.blocks.begin() + h->base_start);
      content.insert(content.end(), side_blocks.begin() + h->side_start,
                     side_blocks.begin() + h->side_end);
      pos = h->base_end;
    }
    content.insert(content.end(), b.blocks.begin() + pos, b.blocks.begin() + to);
    return content;
  };

  std::vector<std::string> out;
  size_t cursor = 0;
  for (size_t i = 0; i < hunks.size();) {
    // A group: hunks whose base ranges overlap, or insertions at the same place.
    size_t group_start = hunks[i].base_start, group_end = hunks[i].base_end;
    size_t j = i + 1;
    while (j < hunks.size() &&
           (hunks[j].base_start < group_end ||
            (group_start == group_end && hunks[j].base_start == group_start &&
             hunks[j].base_end == group_start))) {
      group_end = std::max(group_end, hunks[j].base_end);
      ++j;
    }
    // These point into hunks, which must not grow or be reordered from here on.
    std::vector<const Hunk*> ours_hunks, theirs_hunks;
    for (size_t k = i; k < j; ++k) (hunks[k].ours ? ours_hunks : theirs_hunks).push_back(&hunks[k]);
    out.insert(out.end(), b.blocks.begin() + cursor, b.blocks.begin() + group_start);
    auto oc = side_content(ours_hunks, o.blocks, group_start, group_end);
    auto tc = side_content(theirs_hunks, t.blocks, group_start, group_end);
    std::vector<std::string> bc(b.blocks.begin() + group_start, b.blocks.begin() + group_end);
    if (theirs_hunks.empty() || oc == tc) {
      out.insert(out.end(), oc.begin(), oc.end());
    } else if (ours_hunks.empty()) {
      out.insert(out.end(), tc.begin(), tc.end());
    } else if (bc.empty()) {
      auto both = combine_insertions(oc, tc);
      out.insert(out.end(), both.begin(), both.end());
    } else {
      auto merged = line_merge(join(bc, separator) + nl, join(oc, separator) + nl,
                               join(tc, separator) + nl);
      if (!merged) return std::nullopt;
      std::string text = rstrip(*merged);
      // The merged text may hold several blocks but goes in as one element, which is enough since
      // only joining follows.
      if (!text.empty()) out.push_back(std::move(text));
    }
    cursor = group_end;
    i = j;
  }
  out.insert(out.end(), b.blocks.begin() + cursor, b.blocks.end());

  std::vector<std::string> parts;
  if (!preamble->empty()) parts.push_back(*preamble);
  for (auto& block : out)
    if (!block.empty()) parts.push_back(std::move(block));
  // Without this, a document emptied by the merge would become a lone line ending.
  if (parts.empty()) return std::string();
  return join(parts, separator) + nl;
}

}  // namespace zephol

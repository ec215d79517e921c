/*
 * Runs the block merge on small documents built from a fixed preamble and dated blocks, and
 * compares whole texts. The line merge passed in always refuses, so a result shows that blocks
 * alone settled the case, and nullopt that a line merge was needed. The table of cases runs each
 * merge twice with the sides swapped, since the outcome must not depend on which device merges.
 * The other tests cover edits to existing blocks, CRLF text, and headings that must not split a
 * block.
 */
#include "core/block_merge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zephol {
namespace {

// A line merge that never merges: shows which cases the blocks alone decide.
std::optional<std::string> no_line_merge(const std::string&, const std::string&,
                                         const std::string&) {
  return std::nullopt;
}

std::string block(const std::string& title, const std::string& stamp, const std::string& zmd) {
  return "## " + title + "\n_" + stamp + " UTC_\n\n" + zmd + "\n";
}

// The stamps of kA to kD lie one day apart in that order, so the expected order of inserted runs
// can be read from the letters.
const std::string kSeed = "# Reasoning Inbox\n\n_Thoughts opened from the Reasoning view._\n";
const std::string kA = block("Ann", "2025-03-01 10:00:00", "[[@Ann]]\n>>role: lead");
const std::string kB = block("Ben", "2025-03-02 10:00:00", "[[@Ben]]\n>>role: design");
const std::string kC = block("Cara", "2025-03-03 10:00:00", "[[@Cara]]\n>>role: ops");
const std::string kD = block("Dan", "2025-03-04 10:00:00", "[[@Dan]]\n>>role: qa");

// The seed and each block end with a line break, so the one added here makes exactly one empty
// line between them. That is the shape the merge writes, which lets the tests compare whole
// strings.
std::string doc(std::vector<std::string> blocks, const std::string& seed = kSeed) {
  std::string out = seed;
  for (const auto& b : blocks) out += "\n" + b;
  return out;
}

TEST(BlockMerge, Cases) {
  const std::string thought_a =
      block("Churn", "2025-03-05 09:00:00", "[[Atlas]]\n@@question\nWhy did churn spike?\n@@");
  const std::string thought_b =
      block("Pricing", "2025-03-05 09:30:00", "[[Atlas]]\n@@decision\nKeep the old price\n@@");
  const std::string korean_a = block("민아", "2025-03-06 08:00:00", "[[@김민아]]\n>>역할: 개발");
  const std::string korean_b = block("서준", "2025-03-06 08:05:00", "[[@이서준]]\n>>역할: 기획");
  // Has no "## " heading, so all of it is preamble and its conflict comes from the preamble merge,
  // not from a group of blocks.
  const std::string seed_doc = "# People\n\n[[@Ann]]\n>>city: Oslo\n>>team: core\n";
  struct Case {
    const char* name;
    std::string base, ours, theirs;
    std::optional<std::string> want;
  };
  // In the "runs kept whole" case Ben stays behind Dan although his stamp is earlier, because only
  // the first stamp of a run counts. In "kept once" both runs start with Ben's stamp, so the text
  // decides: "## Cara" sorts before "## Dan", which gives B, C, D.
  std::vector<Case> cases = {
      {"both append: earlier block first", doc({kA}), doc({kA, kC}), doc({kA, kB}),
       doc({kA, kB, kC})},
      {"both append several: runs kept whole", doc({kA}), doc({kA, kD, kB}), doc({kA, kC}),
       doc({kA, kC, kD, kB})},
      {"one side appends, the other adds nothing", doc({kA}), doc({kA}), doc({kA, kB}),
       doc({kA, kB})},
      {"both add the same block: kept once", doc({kA}), doc({kA, kB, kC}), doc({kA, kB, kD}),
       doc({kA, kB, kC, kD})},
      {"a block deleted on one side, appended on the other", doc({kA, kB}), doc({kB}),
       doc({kA, kB, kC}), doc({kB, kC})},
      {"no base: both created the document", "", doc({kB}), doc({kA}), doc({kA, kB})},
      {"thoughts on one host from both sides", doc({kA}), doc({kA, thought_b}),
       doc({kA, thought_a}), doc({kA, thought_a, thought_b})},
      {"Korean text", doc({kA}), doc({kA, korean_b}), doc({kA, korean_a}),
       doc({kA, korean_a, korean_b})},
      {"the same existing line edited on both sides conflicts", seed_doc,
       "# People\n\n[[@Ann]]\n>>city: Bergen\n>>team: core\n",
       "# People\n\n[[@Ann]]\n>>city: Lima\n>>team: core\n", std::nullopt},
      {"one side edits a block the other deleted: conflict", doc({kA, kB}),
       doc({kA, block("Ben", "2025-03-02 10:00:00", "[[@Ben]]\n>>role: lead")}), doc({kA}),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto merged = merge_zmd_blocks(c.base, c.ours, c.theirs, no_line_merge);
    EXPECT_EQ(merged, c.want);
    // Whichever side merges, both end with the same document.
    EXPECT_EQ(merge_zmd_blocks(c.base, c.theirs, c.ours, no_line_merge), c.want);
  }
}

TEST(BlockMerge, EditsOfOneBlockOnBothSidesFallBackToTheLineMerge) {
  const std::string base = doc({kA, kB});
  // kA ends with a line break, so the added text becomes a further line of Ann's block and not a
  // new block.
  const std::string ours = doc({kA + ">>city: Oslo\n", kB});
  const std::string theirs = doc({kA, kB, kC});
  // Ours changed block A, theirs appended: the regions differ, no line merge needed.
  EXPECT_EQ(merge_zmd_blocks(base, ours, theirs, no_line_merge),
            doc({kA + ">>city: Oslo\n", kB, kC}));
  // Neighbouring blocks changed on each side merge; the same block changed on both sides
  // is left to the line merge, which here refuses.
  const std::string extended = doc({kA + ">>city: Oslo\n", kB});
  // The changed base ranges are [0,1) and [1,2). They touch but do not overlap, so they form two
  // groups with one changed side each.
  const std::string other = doc({kA, kB + ">>city: Rome\n"});
  EXPECT_EQ(merge_zmd_blocks(base, extended, other, no_line_merge),
            doc({kA + ">>city: Oslo\n", kB + ">>city: Rome\n"}));
  // Both sides now replace base range [0,1) with different texts, so the group goes to the line
  // merge and its refusal becomes the result.
  const std::string both_a = doc({kA + ">>team: x\n", kB});
  EXPECT_EQ(merge_zmd_blocks(base, extended, both_a, no_line_merge), std::nullopt);
  EXPECT_EQ(merge_zmd_blocks(doc({kA}), doc({kA + ">>team: x\n"}), doc({kA}), no_line_merge),
            doc({kA + ">>team: x\n"}));
}

TEST(BlockMerge, CrlfDocumentsKeepTheirLineEndings) {
  auto crlf = [](std::string text) {
    std::string out;
    for (char ch : text) {
      if (ch == '\n') out += '\r';
      out += ch;
    }
    return out;
  };
  auto merged = merge_zmd_blocks(crlf(doc({kA})), crlf(doc({kA, kC})), crlf(doc({kA, kB})),
                                 no_line_merge);
  // Stops the test on nullopt, since the next line dereferences the result.
  ASSERT_TRUE(merged);
  EXPECT_EQ(*merged, crlf(doc({kA, kB, kC})));
}

TEST(BlockMerge, HeadingsInsideThoughtsAndFencesDoNotSplitBlocks) {
  // The think block and the fence both close inside this block. If either stayed open, Ben's
  // heading after it would not split and only two parts would come back.
  const std::string with_heading =
      block("Plan", "2025-03-01 10:00:00", "[[Atlas]]\n@@note\n## not a block\n@@\n```\n## nor this\n```");
  auto parts = split_zmd_blocks(doc({with_heading, kB}));
  ASSERT_EQ(parts.size(), 3u);
  // Parts come back without their trailing white space, so the final line break is put back before
  // comparing.
  EXPECT_EQ(parts[0] + "\n", kSeed);
  EXPECT_EQ(parts[1] + "\n", with_heading);
}

}  // namespace
}  // namespace zephol

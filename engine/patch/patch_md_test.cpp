/*
 * Checks the document editor by its exact output. Most cases begin with a blank document, apply
 * one or more patches with fixed dates and compare lines or whole texts; the fixed dates keep the
 * results independent of the clock. One case also runs the result through parse_zmd to show that
 * generated entries are readable as data.
 */
#include "patch/patch_md.h"

#include <gtest/gtest.h>

#include "util/text.h"
#include "zmd/parser.h"

namespace zephol {
namespace {

constexpr const char* kDate = "2025-03-02";

// Builds a JSON object from key and value pairs; a repeated key would keep its last value.
ojson content(std::initializer_list<std::pair<const char*, ojson>> items) {
  ojson c = ojson::object();
  for (const auto& [k, v] : items) c[k] = v;
  return c;
}

std::vector<std::string> lines_of(const std::string& text) { return split(text, '\n'); }

// Matches whole lines exactly, so a heading is not confused with text that merely contains it.
// Returns npos when absent.
size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  return std::string::npos;
}

// "Planning" appears twice because init_md passes it both as the skeleton's state and as the
// entry's subject. The footer shows v2 since the skeleton's v1 is bumped at once.
TEST(PatchMd, InitMdSkeletonAndContextEntry) {
  const std::string doc = init_md("acme/web-app", "Planning", kDate);
  EXPECT_EQ(doc,
            "# Acme / Web App\n\n## 현재 상태\nPlanning\n\n_2025-03-02_\n\n---\n\nPlanning\n\n"
            "## 목표\n\n## 결정 기록\n\n## 블로커\n\n## 진행 로그\n\n---\n_v2 · 2025-03-02_\n");
}

TEST(PatchMd, DecisionsStackNewestFirstAndParseAsZmd) {
  std::string doc = patch_md("", "decision",
                             content({{"subject", "Adopt X"},
                                      {"why", "cheaper"},
                                      {"alternatives", "Y"},
                                      {"next_step", "migrate"},
                                      {"agent", "scribe"}}),
                             kDate);
  auto lines = lines_of(doc);
  // The entry opens the section, after the blank line that follows its heading.
  size_t section = index_of(lines, "## 결정 기록");
  ASSERT_NE(section, std::string::npos);
  // Offsets follow the entry layout: heading at +2, date at +4 and the labelled fields at +6, +8
  // and +10, each followed by a blank line.
  EXPECT_EQ(lines[section + 2], "### [[*Adopt X]]");
  EXPECT_EQ(lines[section + 4], "_2025-03-02 @scribe_");
  EXPECT_EQ(lines[section + 6], ">>원인: cheaper");
  EXPECT_EQ(lines[section + 8], ">>대안: Y");
  EXPECT_EQ(lines[section + 10], ">>다음: migrate");
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines[lines.size() - 2], "_v2 · 2025-03-02_");

  doc = patch_md(doc, "decision", content({{"subject", "Adopt Z"}}), "2025-03-03");
  lines = lines_of(doc);
  // The section index from the first document still holds, because the second entry is inserted
  // below that heading.
  EXPECT_EQ(lines[section + 2], "### [[*Adopt Z]]");
  EXPECT_LT(index_of(lines, "### [[*Adopt Z]]"), index_of(lines, "### [[*Adopt X]]"));
  EXPECT_EQ(lines[lines.size() - 2], "_v3 · 2025-03-03_");

  ZMDDocument parsed = parse_zmd(doc);
  // The [[*...]] heading yields an entity of type decision, and the ">>" line becomes a field
  // keyed by its Korean label.
  ASSERT_TRUE(parsed.entities.contains("Adopt X"));
  EXPECT_EQ(parsed.entities.at("Adopt X").type, "decision");
  EXPECT_EQ(parsed.entities.at("Adopt X").fields.get_or("원인", ""), "cheaper");
}

TEST(PatchMd, BlockerResolution) {
  std::string doc = patch_md("", "blocker_added", content({{"subject", "Database outage"}}), kDate);
  // Shares "outage" with the open blocker: marked, no entry added.
  std::string resolved =
      patch_md(doc, "blocker_resolved", content({{"subject", "Outage fixed"}}), kDate);
  EXPECT_NE(resolved.find("### [해결됨] [[!Database outage]]"), std::string::npos);
  EXPECT_EQ(resolved.find("[[!Outage fixed]]"), std::string::npos);
  // Words of two letters or fewer never match; a normal entry goes under the blockers.
  std::string other = patch_md(doc, "blocker_resolved", content({{"subject", "db ok"}}), kDate);
  auto lines = lines_of(other);
  // The resolved heading comes from the type's own template here, while the open blocker keeps its
  // heading.
  EXPECT_EQ(lines[index_of(lines, "## 블로커") + 2], "### [해결됨] [[!db ok]]");
  EXPECT_NE(other.find("### [[!Database outage]]"), std::string::npos);
}

TEST(PatchMd, ProgressUpdateSetsCurrentState) {
  std::string doc =
      patch_md("", "progress_update", content({{"subject", "Beta"}, {"progress_pct", 40}}), kDate);
  auto lines = lines_of(doc);
  size_t state = index_of(lines, "## 현재 상태");
  EXPECT_EQ(lines[state + 1], "[40%] Beta");
  EXPECT_NE(index_of(lines, "### **[40%]** Beta"), std::string::npos);
  doc = patch_md(doc, "progress_update", content({{"subject", "GA"}}), kDate);
  // Without a percentage the new state has no bracket. It replaces the old line, so the index
  // stays the same.
  EXPECT_EQ(lines_of(doc)[state + 1], "GA");
}

TEST(PatchMd, NoteRules) {
  // Exactly 200 characters is the shortest note that suppresses the why line.
  std::string long_note(200, 'n');
  struct Case {
    ojson content;
    bool why_written;
  } cases[] = {
      {content({{"subject", "S"}, {"why", "W"}, {"note", "short"}}), true},
      {content({{"subject", "S"}, {"why", "W"}, {"note", long_note}}), false},
      {content({{"subject", "S"}, {"why", "W"}, {"note", ">>own: field"}}), false},
  };
  for (const auto& c : cases) {
    std::string doc = patch_md("", "goal_set", c.content, kDate);
    EXPECT_EQ(doc.find(">>배경: W") != std::string::npos, c.why_written) << c.content.dump();
  }
  std::string doc = patch_md("", "goal_set",
                             content({{"subject", "S"}, {"note", "line one\nline two"},
                                      {"next_step", "M1"}}),
                             kDate);
  // A note keeps its line breaks and comes before the labelled fields; goals label the next step
  // as a milestone.
  EXPECT_NE(doc.find("line one\nline two\n\n>>마일스톤: M1\n\n---"), std::string::npos);
}

// An unknown type falls back to the progress log, which is missing here and so is created above
// the last "---". The unreadable version "X" becomes 2.
TEST(PatchMd, MissingSectionAndOddFooter) {
  std::string doc = "# T\n\nintro\n---\n_vX · 2020-01-01_\n";
  std::string out = patch_md(doc, "custom_type", content({{"subject", "Hello"}}), kDate);
  EXPECT_EQ(out,
            "# T\n\nintro\n\n## 진행 로그\n### Hello\n\n_2025-03-02_\n\n---\n\n---\n"
            "_v2 · 2025-03-02_\n");
  // Without any "---" line the section goes to the end; no footer, no version.
  EXPECT_EQ(patch_md("plain", "decision", content({{"subject", "A"}}), kDate),
            "plain\n\n## 결정 기록\n### [[*A]]\n\n_2025-03-02_\n\n---\n");
}

// With everything but the name empty, the role and interest lines are absent while the other
// sections show placeholders. The second document checks that given values replace them and that a
// value may span lines.
TEST(PatchMd, IdentityDocument) {
  EXPECT_EQ(init_identity_md("Ann", "", "", "", "", "", kDate),
            "# Ann\n\n## 프로필\n\n## 현재 집중\n_아직 설정되지 않았습니다._\n\n"
            "## 기술 & 전문성\n_AI와 대화하면서 자동으로 채워집니다._\n\n"
            "## 작업 스타일 & 선호\n_AI와 협업하면서 자동으로 파악됩니다._\n\n"
            "## 결정 원칙\n_아직 기록된 결정 원칙이 없습니다. AI와 대화하며 결정을 내리면 자동으로 "
            "패턴이 쌓입니다._\n\n## 진행 중인 프로젝트\n\n## 학습 로그\n\n## 인맥 & 협업\n\n"
            "## 결정 기록\n\n## 블로커\n\n## 진행 로그\n\n---\n_v1 · 2025-03-02_\n");
  std::string full = init_identity_md("Ann", "Engineer", "Graphs", "Ship v1", "C++\nSQL", "Async",
                                      kDate);
  EXPECT_NE(full.find("## 프로필\n**역할**: Engineer\n**관심 분야**: Graphs\n\n## 현재 집중\nShip v1\n"),
            std::string::npos);
  EXPECT_NE(full.find("## 기술 & 전문성\nC++\nSQL\n"), std::string::npos);
}

}  // namespace
}  // namespace zephol

/*
 * Edits a status document as a list of lines. patch_md starts from a skeleton when the input is
 * blank, looks up the rules for the commit's type, then either marks an open blocker as resolved
 * or inserts a new entry at the top of its section. After that it may rewrite the current state,
 * and last it raises the footer version. The helpers find their places by matching heading text.
 * init_md takes the same path, while init_identity_md writes its text directly.
 */
#include "patch/patch_md.h"

#include <cmath>
#include <vector>

#include "util/text.h"
#include "util/unicode.h"
#include "util/time.h"

namespace zephol {

namespace {

// These headings are both written into new documents and compared with trimmed lines of existing
// ones, so changing one stops older documents from matching.
constexpr std::string_view kState = "## 현재 상태";
constexpr std::string_view kGoals = "## 목표";
constexpr std::string_view kDecisions = "## 결정 기록";
constexpr std::string_view kBlockers = "## 블로커";
constexpr std::string_view kLog = "## 진행 로그";
constexpr std::string_view kResolved = "[해결됨]";

// How one commit type is rendered. The heading may hold {pct} and {subject}, which build_entry
// fills in; an empty alternatives or next label means that field is left out of the entry.
struct TypeRules {
  std::string_view type;
  std::string_view section;
  std::string_view heading;
  std::string_view why_label;
  std::string_view alternatives_label;
  std::string_view next_label;
};

constexpr TypeRules kRules[] = {
    {"decision", kDecisions, "### [[*{subject}]]", "원인", "대안", "다음"},
    {"blocker_added", kBlockers, "### [[!{subject}]]", "영향", "", ""},
    {"blocker_resolved", kBlockers, "### [해결됨] [[!{subject}]]", "해결", "", ""},
    {"goal_set", kGoals, "### [[*{subject}]]", "배경", "", "마일스톤"},
    {"progress_update", kLog, "### {pct}{subject}", "변경", "", "다음"},
    {"context_init", kState, "{subject}", "배경", "", ""},
};
// Types not in the table go to the progress log, with no alternatives or next-step line.
constexpr TypeRules kOtherType = {"", kLog, "### {subject}", "배경", "", ""};

const TypeRules& rules_for(std::string_view type) {
  for (const TypeRules& r : kRules) {
    if (r.type == type) return r;
  }
  return kOtherType;
}

// Turns a JSON field into plain text; a missing key, a null or a non-object gives "". Whole floats
// lose their fraction, so 40.0 becomes "40", while 12.5 and other non-string values keep their
// JSON form.
std::string text_of(const ojson& content, const char* key) {
  if (!content.is_object()) return {};
  auto it = content.find(key);
  if (it == content.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_float()) {
    double v = it->get<double>();
    // The bound keeps the cast to long long within range.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  }
  return it->dump();
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::vector<std::string> split_lines(std::string_view text) { return split(text, '\n'); }

// "acme/web-app" → "Acme / Web App".
std::string title_of(std::string_view object_id) {
  // Spaces around the slash make the part after it start a new word.
  std::string t = replace_all(std::string(object_id), "/", " / ");
  for (char& c : t) {
    if (c == '-' || c == '_') c = ' ';
  }
  std::string out;
  bool word_start = true;
  for (size_t i = 0; i < t.size();) {
    char32_t cp;
    int n = decode_utf8_at(t, i, &cp);
    if (n <= 0) {
      // A byte that does not decode is copied unchanged, so the loop still advances and nothing is
      // lost.
      out.push_back(t[i]);
      ++i;
      continue;
    }
    const bool space = cp == ' ' || cp == '\t';
    // Letters after the first are lowered, so "webAPI" becomes "Webapi".
    append_utf8(out, space ? cp : (word_start ? upper_code_point(cp) : lower_code_point(cp)));
    word_start = space;
    i += static_cast<size_t>(n);
  }
  return out;
}

// Starts at version 1. patch_md bumps the footer in the same call, so a document created there
// comes out as version 2.
std::string skeleton(std::string_view title, std::string_view state, std::string_view date) {
  std::string out;
  out += "# " + std::string(title) + "\n\n";
  out += std::string(kState) + "\n" + std::string(state) + "\n\n";
  out += std::string(kGoals) + "\n\n";
  out += std::string(kDecisions) + "\n\n";
  out += std::string(kBlockers) + "\n\n";
  out += std::string(kLog) + "\n\n";
  out += "---\n_v1 · " + std::string(date) + "_\n";
  return out;
}

// Builds the lines of one entry: heading, date with optional agent, note, labelled fields, then a
// "---" rule and a blank line that part it from whatever follows.
std::vector<std::string> build_entry(const TypeRules& rules, const ojson& content,
                                     std::string_view date) {
  const std::string subject = trim(text_of(content, "subject"));
  const std::string why = trim(text_of(content, "why"));
  const std::string alternatives = trim(text_of(content, "alternatives"));
  const std::string next_step = trim(text_of(content, "next_step"));
  const std::string note = trim(text_of(content, "note"));
  const std::string agent = trim(text_of(content, "agent"));
  const std::string progress = trim(text_of(content, "progress_pct"));

  // {pct} is filled before {subject}, so a subject that itself contains "{pct}" stays as written.
  std::string heading = replace_all(std::string(rules.heading), "{pct}",
                                    progress.empty() ? "" : "**[" + progress + "%]** ");
  heading = replace_all(std::move(heading), "{subject}", subject);
  std::vector<std::string> lines = {heading, "",
                                    "_" + std::string(date) + (agent.empty() ? "" : " @" + agent) + "_",
                                    ""};
  if (!note.empty()) {
    for (std::string& l : split_lines(note)) lines.push_back(std::move(l));
    lines.emplace_back();
  }
  // A note that already contains ">>" carries its own fields, so none are generated beside it.
  if (note.find(">>") == std::string::npos) {
    // The limit counts characters, not bytes. A note of 200 or more drops only the why line;
    // alternatives and next step are still written.
    if (!why.empty() && utf8_length(note) < 200) {
      lines.push_back(">>" + std::string(rules.why_label) + ": " + why);
      lines.emplace_back();
    }
    if (!alternatives.empty() && !rules.alternatives_label.empty()) {
      lines.push_back(">>" + std::string(rules.alternatives_label) + ": " + alternatives);
      lines.emplace_back();
    }
    if (!next_step.empty() && !rules.next_label.empty()) {
      lines.push_back(">>" + std::string(rules.next_label) + ": " + next_step);
      lines.emplace_back();
    }
  }
  lines.emplace_back("---");
  lines.emplace_back();
  return lines;
}

// Marks the first open blocker heading that shares a keyword with the subject.
bool mark_blocker_resolved(std::vector<std::string>& lines, std::string_view subject) {
  // Keywords are lowercased words of at least three characters: "Outage fixed" gives "outage" and
  // "fixed", but "db ok" gives none. Then false is returned and the caller adds an ordinary entry.
  std::vector<std::string> keywords;
  for (const std::string& w : split(lower_unicode(subject), ' ')) {
    for (const std::string& part : split(w, '\t')) {
      std::string word = trim(part);
      if (utf8_length(word) > 2) keywords.push_back(word);
    }
  }
  if (keywords.empty()) return false;
  size_t i = 0;
  while (i < lines.size() && trim(lines[i]) != kBlockers) ++i;
  // The first step moves past the blocker heading; if that heading was not found, i is already
  // past the end and the loop does not run. The scan stops at the next "## " line, which a "### "
  // line does not match.
  for (++i; i < lines.size() && !starts_with(lines[i], "## "); ++i) {
    const std::string& line = lines[i];
    if (!starts_with(line, "### ") || line.find(kResolved) != std::string::npos) continue;
    // Text from "<!--" on is ignored; without one, find() gives npos and the whole line is
    // searched.
    const std::string before = lower_unicode(line.substr(0, line.find("<!--")));
    for (const std::string& k : keywords) {
      if (before.find(k) != std::string::npos) {
        // substr(4) drops the old "### ", so "### [[!Database outage]]" becomes "### [해결됨]
        // [[!Database outage]]". The new text is built before the assignment, which matters
        // because line refers to this same element.
        lines[i] = "### " + std::string(kResolved) + " " + line.substr(4);
        return true;
      }
    }
  }
  return false;
}

// Puts the entry before the section's existing ones, so the newest comes first. A missing section
// is created rather than the entry being dropped.
void insert_entry(std::vector<std::string>& lines, const TypeRules& rules,
                  const std::vector<std::string>& entry) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (trim(lines[i]) != rules.section) continue;
    // Skipping blank lines keeps the gap under the heading. In an empty section this reaches the
    // next heading, and the entry's own last blank line separates the two.
    size_t at = i + 1;
    while (at < lines.size() && trim(lines[at]).empty()) ++at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry.begin(), entry.end());
    return;
  }
  // A new section goes before the last "---" line, which keeps it above the footer, or at the end
  // when there is no such line.
  size_t at = lines.size();
  for (size_t i = lines.size(); i-- > 0;) {
    if (starts_with(lines[i], "---")) {
      at = i;
      break;
    }
  }
  std::vector<std::string> block = {"", std::string(rules.section)};
  block.insert(block.end(), entry.begin(), entry.end());
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
}

// Replaces only the first non-blank line under the state heading; later lines stay. A document
// without that heading, such as an identity document, is left unchanged.
void update_current_state(std::vector<std::string>& lines, const std::string& subject,
                          const std::string& progress) {
  const std::string state = progress.empty() ? subject : "[" + progress + "%] " + subject;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (trim(lines[i]) != kState) continue;
    size_t j = i + 1;
    while (j < lines.size() && trim(lines[j]).empty()) ++j;
    // An empty section has no line to replace, so the state is inserted directly under the
    // heading.
    if (j >= lines.size() || starts_with(lines[j], "## ")) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i + 1), state);
    } else {
      lines[j] = state;
    }
    return;
  }
}

void bump_footer(std::vector<std::string>& lines, std::string_view date) {
  // Searching from the end picks the last footer-like line, not an earlier one in the body.
  for (size_t i = lines.size(); i-- > 0;) {
    const std::string& line = lines[i];
    if (!starts_with(line, "_v") || line.find("·") == std::string::npos) continue;
    const size_t v = line.find('v');
    const size_t blank = line.find(' ', v);
    // The number lies between the "v" and the next space: "_v2 · 2025-03-02_" gives "2", so
    // version 3 is written.
    const std::string number = line.substr(v + 1, blank == std::string::npos ? std::string::npos
                                                                              : blank - v - 1);
    // Used when the number cannot be read, as in "_vX". The length check admits at most 17 digits,
    // so stoll cannot overflow.
    long long version = 2;
    if (!number.empty() && number.size() < 18 &&
        number.find_first_not_of("0123456789") == std::string::npos) {
      version = std::stoll(number) + 1;
    }
    lines[i] = "_v" + std::to_string(version) + " · " + std::string(date) + "_";
    return;
  }
}

}  // namespace

std::string patch_md(std::string_view existing, std::string_view zcp_type, const ojson& content,
                     std::string_view date) {
  const std::string today = date.empty() ? today_utc() : std::string(date);
  std::string text(existing);
  if (trim(text).empty()) {
    std::string object_id = text_of(content, "object_id");
    if (object_id.empty()) object_id = "context";
    text = skeleton(title_of(object_id), text_of(content, "current_state"), today);
  }
  std::vector<std::string> lines = split_lines(text);
  const TypeRules& rules = rules_for(zcp_type);
  const std::string subject = trim(text_of(content, "subject"));
  // A resolved blocker changes its heading in place. An entry is added only when no open blocker
  // matched.
  bool resolved = zcp_type == "blocker_resolved" && mark_blocker_resolved(lines, subject);
  if (!resolved) insert_entry(lines, rules, build_entry(rules, content, today));
  if (zcp_type == "progress_update" && !subject.empty()) {
    update_current_state(lines, subject, trim(text_of(content, "progress_pct")));
  }
  bump_footer(lines, today);
  return join(lines, "\n");
}

std::string init_md(std::string_view object_id, std::string_view current_state,
                    std::string_view date) {
  ojson content = ojson::object();
  // The state is also the subject, so it appears twice in the result: as the heading of the
  // context entry and as the state line below it.
  content["subject"] = std::string(current_state);
  content["object_id"] = std::string(object_id);
  content["current_state"] = std::string(current_state);
  return patch_md("", "context_init", content, date);
}

// Does not pass through patch_md, so the footer stays at version 1. Its decision, blocker and log
// headings equal the constants above, which lets later patches insert there.
std::string init_identity_md(std::string_view display_name, std::string_view role,
                             std::string_view interests, std::string_view focus,
                             std::string_view technology, std::string_view working_style,
                             std::string_view date) {
  const std::string today = date.empty() ? today_utc() : std::string(date);
  auto or_default = [](std::string_view v, const char* fallback) {
    return v.empty() ? std::string(fallback) : std::string(v);
  };
  std::string out = "# " + std::string(display_name) + "\n\n## 프로필\n";
  // Role and interests vanish when empty, unlike the sections below, which show placeholder text.
  if (!role.empty()) out += "**역할**: " + std::string(role) + "\n";
  if (!interests.empty()) out += "**관심 분야**: " + std::string(interests) + "\n";
  out += "\n## 현재 집중\n" + or_default(focus, "_아직 설정되지 않았습니다._") + "\n";
  out += "\n## 기술 & 전문성\n" + or_default(technology, "_AI와 대화하면서 자동으로 채워집니다._") + "\n";
  out += "\n## 작업 스타일 & 선호\n" +
         or_default(working_style, "_AI와 협업하면서 자동으로 파악됩니다._") + "\n";
  out += "\n## 결정 원칙\n_아직 기록된 결정 원칙이 없습니다. AI와 대화하며 결정을 내리면 자동으로 "
         "패턴이 쌓입니다._\n";
  out += "\n## 진행 중인 프로젝트\n\n## 학습 로그\n\n## 인맥 & 협업\n\n## 결정 기록\n\n## 블로커\n\n"
         "## 진행 로그\n\n---\n_v1 · " + today + "_\n";
  return out;
}

}  // namespace zephol

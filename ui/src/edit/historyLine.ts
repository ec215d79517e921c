// The entity page's history: each commit subject as a readable line, its closing word in
// the interface's language.
import type { Locale } from "../boot/boot";
import { getLocale } from "../i18n/i18n";
import { subjectText } from "./subjectText";

const VERB_WORDS: Readonly<Record<string, string>> = {
  decide: "decided",
  decision: "decided",
  progress: "progress",
  goal: "goal set",
  milestone: "milestone",
  insight: "insight",
  question: "question",
  blocker: "blocked",
  block: "blocked",
  log: "logged",
  create: "created",
  rename: "renamed",
  note: "note",
  merge: "merged",
  task: "task",
  idea: "idea",
};

const KO_WORDS: Readonly<Record<string, string>> = {
  decided: "결정함",
  progress: "진행",
  "goal set": "목표 정함",
  milestone: "마일스톤",
  insight: "통찰",
  question: "질문",
  blocked: "막힘",
  logged: "기록함",
  created: "만듦",
  renamed: "이름 바꿈",
  note: "노트",
  merged: "병합함",
  task: "작업",
  idea: "아이디어",
};

// "verb(scope): text"
const CONVENTIONAL = /^(\w+)\(([^)]*)\):\s*(.+)$/s;

/**
 * "decide(pricing): go with v2" → "go with v2 — decided"; an unknown verb gives the text
 * alone; any other subject gets "created" for the oldest commit and "logged" otherwise.
 */
export function historyLine(subject: string, oldest: boolean, locale: Locale = "en"): string {
  const say = (w: string) => (locale === "ko" ? (KO_WORDS[w] ?? w) : w);
  const s = subject.trim();
  const m = CONVENTIONAL.exec(s);
  if (m) {
    const word = VERB_WORDS[m[1].toLowerCase()];
    const text = m[3].trim();
    return word ? `${text} — ${say(word)}` : text;
  }
  return `${subjectText(s, locale)} — ${say(oldest ? "created" : "logged")}`;
}

/** Lines for a newest-first commit list: the last one is the oldest. */
export function historyLines(subjects: readonly string[], locale: Locale = getLocale()): string[] {
  return subjects.map((s, i) => historyLine(s, i === subjects.length - 1, locale));
}

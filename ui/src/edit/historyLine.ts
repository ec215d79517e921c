// The entity page's history: each commit subject as a readable line.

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

// "verb(scope): text"
const CONVENTIONAL = /^(\w+)\(([^)]*)\):\s*(.+)$/s;

/**
 * "decide(pricing): go with v2" → "go with v2 — decided"; an unknown verb gives the text
 * alone; any other subject gets "created" for the oldest commit and "logged" otherwise.
 */
export function historyLine(subject: string, oldest: boolean): string {
  const s = subject.trim();
  const m = CONVENTIONAL.exec(s);
  if (m) {
    const word = VERB_WORDS[m[1].toLowerCase()];
    const text = m[3].trim();
    return word ? `${text} — ${word}` : text;
  }
  return `${s} — ${oldest ? "created" : "logged"}`;
}

/** Lines for a newest-first commit list: the last one is the oldest. */
export function historyLines(subjects: readonly string[]): string[] {
  return subjects.map((s, i) => historyLine(s, i === subjects.length - 1));
}

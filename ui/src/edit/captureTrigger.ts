// The "@" and "^" lists of the detail editor: which trigger is being typed before the caret
// and what follows it. The list stays open while the query has matches or no blank yet.

export interface Trigger {
  char: "@" | "^";
  query: string;
  /** Where the trigger character sits in the text. */
  start: number;
}

const BEFORE_CARET = /(^|[\s(])([@^])([^\n@^]{0,48})$/;

export function triggerAt(text: string, caret: number): Trigger | null {
  const m = BEFORE_CARET.exec(text.slice(0, caret));
  if (!m) return null;
  const query = m[3];
  return { char: m[2] as "@" | "^", query, start: caret - query.length - 1 };
}

/** The text with the trigger and its query replaced; the caret goes after the insert. */
export function replaceTrigger(
  text: string,
  caret: number,
  trig: Trigger,
  insert: string,
): { text: string; caret: number } {
  const before = text.slice(0, trig.start);
  const after = text.slice(caret);
  return { text: before + insert + after, caret: before.length + insert.length };
}

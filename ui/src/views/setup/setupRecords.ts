// The commit records of the setup form and of the profile card: the user's own node, one
// node per project line and one per named person. Names are cleaned first so that a typed
// bracket or line break can never open a reference of its own.
import type { CommitParams } from "../../engine/operations";

const SUBJECT_MAX = 72;

/** "[", "]" and line feeds become blanks, then the text is trimmed. */
export function cleanName(text: string): string {
  return text.replace(/[[\]\r\n]/g, " ").trim();
}

/** "Profile · " + name, cut to its first 72 characters without an ellipsis. */
export function profileSubject(name: string): string {
  return Array.from(`Profile · ${name}`).slice(0, SUBJECT_MAX).join("");
}

type SetupRecord = Omit<CommitParams, "space_id">;

function record(name: string, type: "person" | "project", lines: string[]): SetupRecord {
  return {
    subject: profileSubject(name),
    headers: { "ZCP-Type": type },
    body: lines.map((l) => `${l}\n`).join(""),
  };
}

/** The user's own node; the role line only when a role is given. */
export function selfRecord(name: string, role = ""): SetupRecord | null {
  const n = cleanName(name);
  if (!n) return null;
  const r = cleanName(role);
  const lines = [`[[@${n}]]`, ">>type: person", ">>self: true"];
  if (r) lines.push(`>>role: ${r}`);
  return record(n, "person", lines);
}

export interface SetupAnswers {
  name: string;
  role: string;
  projects: string;
  people: string;
}

/** Every record the form would etch, in commit order. */
export function setupRecords(a: SetupAnswers): SetupRecord[] {
  const out: SetupRecord[] = [];
  const self = selfRecord(a.name, a.role);
  if (self) out.push(self);
  for (const line of a.projects.split("\n")) {
    const p = cleanName(line);
    if (p) out.push(record(p, "project", [`[[${p}]]`, ">>type: project", ">>status: active"]));
  }
  for (const piece of a.people.split(/[\n,]/)) {
    const p = cleanName(piece);
    if (p) out.push(record(p, "person", [`[[@${p}]]`, ">>type: person"]));
  }
  return out;
}

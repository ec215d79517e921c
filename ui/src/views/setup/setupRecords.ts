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

/** The user's own node; the role line only when a role is given, then a link to each
 * project (works_on) and person (works_with) named beside it. */
export function selfRecord(
  name: string,
  role = "",
  links: { projects?: string[]; people?: string[] } = {},
): SetupRecord | null {
  const n = cleanName(name);
  if (!n) return null;
  const r = cleanName(role);
  const lines = [`[[@${n}]]`, ">>type: person", ">>self: true"];
  if (r) lines.push(`>>role: ${r}`);
  for (const p of links.projects ?? []) lines.push(`→(works_on) [[${p}]]`);
  for (const p of links.people ?? []) lines.push(`→(works_with) [[@${p}]]`);
  return record(n, "person", lines);
}

/** Cleaned names, each once (compared without letter case), in the order typed. */
export function distinctNames(pieces: string[], except: string[] = []): string[] {
  const seen = new Set(except.map((e) => cleanName(e).toLocaleLowerCase()));
  const out: string[] = [];
  for (const piece of pieces) {
    const name = cleanName(piece);
    const key = name.toLocaleLowerCase();
    if (!name || seen.has(key)) continue;
    seen.add(key);
    out.push(name);
  }
  return out;
}

export interface SetupAnswers {
  name: string;
  role: string;
  projects: string;
  people: string;
}

/** Every record the form would etch, in commit order. A project or person typed twice
 * is etched once, and the user typed among the people is the user's own node. */
export function setupRecords(a: SetupAnswers): SetupRecord[] {
  const out: SetupRecord[] = [];
  const projects = distinctNames(a.projects.split("\n"));
  const people = distinctNames(a.people.split(/[\n,]/), [a.name]);
  const self = selfRecord(a.name, a.role, { projects, people });
  if (self) out.push(self);
  for (const p of projects)
    out.push(record(p, "project", [`[[${p}]]`, ">>type: project", ">>status: active"]));
  for (const p of people) out.push(record(p, "person", [`[[@${p}]]`, ">>type: person"]));
  return out;
}

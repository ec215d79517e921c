// The text of a thought: how the capture dialog composes it, how lists show it (title,
// detail, "@label" chips, no then> lines) and what the reader takes from it.

import type { GraphData, Thought } from "../engine/types";
import { entityIdOf } from "./entityRef";
import { restoreFreeText } from "./freeText";

// The reader's then-line: "then>" and one token alone on its line.
const THEN_LINE = /^\s*then>\s*(\S+)\s*$/;
// A chip as written in a body: "@[[" + label + "]]", the label without brackets.
const CHIP = /@\[\[([^[\]\n]+?)\]\]/g;

/** The trimmed title and detail joined by a line feed, or whichever is present. */
export function captureText(title: string, detail: string): string {
  return [title.trim(), detail.trim()].filter(Boolean).join("\n");
}

/** The label of a chip as written. */
export function chip(label: string): string {
  return `@[[${label}]]`;
}

/** "@[[label]]" shown as "@label". */
export function chipsToDisplay(text: string): string {
  return text.replace(CHIP, "@$1");
}

/**
 * "@label" written back as a chip for each label the editor inserted as one; longer labels
 * first so that "@Ann Lee" wins over "@Ann".
 */
export function displayToChips(text: string, labels: readonly string[]): string {
  const sorted = [...new Set(labels)].filter(Boolean).sort((a, b) => b.length - a.length);
  if (sorted.length === 0) return text;
  const escaped = sorted.map((l) => l.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
  // Skip "@" that already opens a chip.
  const pattern = new RegExp(`@(?!\\[\\[)(${escaped.join("|")})`, "g");
  return text.replace(pattern, (_m, label: string) => chip(label));
}

export function isThenLine(line: string): boolean {
  return THEN_LINE.test(line);
}

/** The ids the reader takes from then-lines, in order. */
export function thenTargets(text: string): string[] {
  return text.split("\n").flatMap((line) => {
    const m = THEN_LINE.exec(line);
    return m ? [m[1]] : [];
  });
}

/** The then> lines of a text, as written. */
export function thenLines(text: string): string[] {
  return text.split("\n").filter(isThenLine);
}

export interface ThoughtParts {
  title: string;
  detail: string;
}

/**
 * Title (first line) and detail (the rest) as people read them: then> lines left out and
 * the marks that kept structure out of the text taken away. Chips stay as written; pass the
 * parts through chipsToDisplay to show them.
 */
export function thoughtParts(text: string): ThoughtParts {
  const lines = restoreFreeText(text)
    .split("\n")
    .filter((l) => !isThenLine(l));
  const body = lines.join("\n").trim();
  const nl = body.indexOf("\n");
  if (nl < 0) return { title: body, detail: "" };
  return { title: body.slice(0, nl).trim(), detail: body.slice(nl + 1).trim() };
}

/** Title and detail with chips shown as "@label". */
export function thoughtDisplay(text: string): ThoughtParts {
  const p = thoughtParts(text);
  return { title: chipsToDisplay(p.title), detail: chipsToDisplay(p.detail) };
}

/**
 * The host of a capture: the entity the dialog was opened for, else the continued thought's
 * host, else the first chip in the detail whose label is an entity id. Null when none.
 */
export function captureHost(opts: {
  host?: string | null;
  continuedHost?: string | null;
  detail: string;
  isEntity: (id: string) => boolean;
}): string | null {
  if (opts.host) return opts.host;
  if (opts.continuedHost) return opts.continuedHost;
  for (const m of opts.detail.matchAll(CHIP)) {
    const id = entityIdOf(m[1]);
    if (id && opts.isEntity(id)) return id;
  }
  return null;
}

/** A new thought's id: host id + ".t" + the time in milliseconds in base 36. */
export function newThoughtId(hostId: string, nowMs: number = Date.now()): string {
  return `${hostId}.t${nowMs.toString(36)}`;
}

export interface FoundThought {
  thought: Thought;
  hostId: string;
}

/** Looks a thought up by id across every host; null for an empty id or none found. */
export function findThought(graph: GraphData | null | undefined, id: string): FoundThought | null {
  if (!id) return null;
  for (const [hostId, list] of Object.entries(graph?.entity_thinks ?? {})) {
    const thought = list.find((t) => t.id === id);
    if (thought) return { thought, hostId };
  }
  return null;
}

/** The thought that the given one continues (its then-lines name the id): "↑ from". */
export function continuesFrom(
  graph: GraphData | null | undefined,
  id: string,
): FoundThought | null {
  if (!id) return null;
  for (const [hostId, list] of Object.entries(graph?.entity_thinks ?? {})) {
    const thought = list.find((t) => t.then.includes(id));
    if (thought) return { thought, hostId };
  }
  return null;
}

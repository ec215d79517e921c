// The Projects view's pure parts: the texts of a project card, the archived toggle, the
// order of updates and the lanes of the part panel.
import { projectStatus } from "../../edit/projectStatus";
import type { Endeavor } from "../../engine/types";
import type { ThoughtTally } from "../../edit/thoughtIndex";

export type Translate = (key: string, vars?: Record<string, string | number>) => string;

const plural = (t: Translate, key: string, n: number) =>
  t(n === 1 ? `${key}.one` : `${key}.other`, { n });

export interface CardText {
  /** "done/total", or null when the endeavour has no parts (no progress bar). */
  progress: string | null;
  fraction: number;
  parts: Array<{ id: string; mark: string; label: string }>;
  more: string | null;
  decisions: string;
}

/**
 * The card's texts. `tally` adds the thoughts kept on the project or mentioning it to the
 * engine's decision and open counts.
 */
export function cardText(e: Endeavor, t: Translate, tally?: ThoughtTally): CardText {
  const parts = e.parts ?? [];
  const total = e.parts_total ?? parts.length;
  const done = e.parts_done ?? parts.filter((p) => p.done).length;
  const decisions = (e.decisions ?? 0) + (tally?.decisions ?? 0);
  const open = (e.open ?? 0) + (tally?.open ?? 0);
  let line: string;
  if (tally && tally.thoughts > 0) {
    line = plural(t, "explore.proj.thoughts", tally.thoughts);
    if (decisions > 0) line += ` · ${plural(t, "explore.proj.decisions", decisions)}`;
    if (open > 0) line += t("explore.proj.open", { n: open });
  } else if (decisions > 0 || open > 0) {
    line = plural(t, "explore.proj.decisions", decisions);
    if (open > 0) line += t("explore.proj.open", { n: open });
  } else line = t("explore.proj.noThinking");
  return {
    progress: total > 0 ? `${done}/${total}` : null,
    fraction: total > 0 ? Math.min(1, done / total) : 0,
    parts: parts.slice(0, 3).map((p) => ({ id: p.id, mark: p.done ? "✓" : "○", label: p.label })),
    more: parts.length > 3 ? t("explore.proj.more", { n: parts.length - 3 }) : null,
    decisions: line,
  };
}

export function unfiledText(n: number, t: Translate): string {
  return plural(t, "explore.proj.unfiled", n);
}

export interface ProjectList {
  shown: Endeavor[];
  archived: number;
}

/** Endeavours not archived, plus the archived ones when the toggle is on. */
export function projectList(endeavors: readonly Endeavor[], showArchived: boolean): ProjectList {
  const isArchived = (e: Endeavor) => projectStatus(e.status) === "archived";
  const archived = endeavors.filter(isArchived).length;
  return {
    shown: showArchived ? [...endeavors] : endeavors.filter((e) => !isArchived(e)),
    archived,
  };
}

/** An endeavour's updates, newest first by creation time; undated ones last. */
export function updatesNewestFirst<T extends { created_at?: string }>(nodes: readonly T[]): T[] {
  return [...nodes].sort((a, b) => {
    const x = a.created_at ?? "";
    const y = b.created_at ?? "";
    if (!x || !y) return x ? -1 : y ? 1 : 0;
    return x < y ? 1 : x > y ? -1 : 0;
  });
}

/** The status field for a board lane of the part detail panel. */
export const LANE_STATUS = { todo: "todo", progress: "in progress", done: "done" } as const;

// The Projects view's pure parts: reading a free-text status into one of five states,
// the badge tone of each, and the texts of a project card.
import type { Endeavor } from "../../engine/types";

export type ProjectStatus = "proposal" | "active" | "paused" | "shipped" | "archived";
export const PROJECT_STATUSES: readonly ProjectStatus[] = [
  "proposal",
  "active",
  "paused",
  "shipped",
  "archived",
];

type Test = (s: string) => boolean;
const has =
  (...words: string[]): Test =>
  (s) =>
    words.some((w) => s.includes(w));

// Tested in this order: the first that matches wins ("진행 중단" is paused, not active).
const RULES: ReadonlyArray<[ProjectStatus, Test]> = [
  ["archived", has("archiv", "보관", "폐기")],
  ["paused", has("paus", "hold", "보류", "중단")],
  ["active", has("active", "progress", "ongoing", "working", "진행", "진입", "중")],
  ["shipped", (s) => s === "done" || has("ship", "complete", "launch", "출하", "종료", "완료")(s)],
  ["proposal", has("propos", "draft", "idea", "pending", "제안", "대기", "예정")],
];

export function projectStatus(text: string | undefined | null): ProjectStatus | null {
  const s = (text ?? "").trim().toLowerCase();
  if (!s) return null;
  for (const [status, test] of RULES) if (test(s)) return status;
  return null;
}

export type BadgeTone = "accent" | "amber" | "outline" | "subtle";

export function badgeTone(status: ProjectStatus | null): BadgeTone {
  if (status === "active" || status === "shipped") return "accent";
  if (status === "paused") return "amber";
  if (status === "archived") return "outline";
  return "subtle";
}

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

export function cardText(e: Endeavor, t: Translate): CardText {
  const parts = e.parts ?? [];
  const total = e.parts_total ?? parts.length;
  const done = e.parts_done ?? parts.filter((p) => p.done).length;
  const decisions = e.decisions ?? 0;
  const open = e.open ?? 0;
  let line: string;
  if (decisions > 0 || open > 0) {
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

// What Today shows, computed from the engine's endeavours, open items and log. Pure, so
// the ranking, the headline's plural rules and the list merge are tested without React.
import type { Card, LogEntry } from "../../engine/records";
import type { Endeavor, EndeavorPart } from "../../engine/types";
import { typeLabel } from "../../edit/types";
import { projectStatus } from "../../edit/projectStatus";
import type { DueTodo, HostedThought } from "../../edit/thoughtIndex";
import { thoughtParts } from "../../edit/thoughtText";

export type FocusRank = 0 | 1 | 2 | 3;

export interface FocusPart {
  part: EndeavorPart;
  endeavor: Endeavor;
  rank: FocusRank;
}

const MOTION = /progress|doing|wip|active|start|ongoing|working|review|draft/;

/** Endeavours whose status does not read as archived. */
export function liveEndeavors(list: readonly Endeavor[] | undefined): Endeavor[] {
  return (list ?? []).filter((e) => e && projectStatus(e.status) !== "archived");
}

export function projectsOf(list: readonly Endeavor[]): Endeavor[] {
  return list.filter((e) => e.type === "project");
}

function rankOf(part: EndeavorPart, starred: ReadonlySet<string>): FocusRank {
  const status = (part.status ?? "").toLowerCase();
  if (MOTION.test(status) || part.open) return 0;
  if (part.favorite || starred.has(part.id)) return 1;
  // An open part is already in motion, so rank 2 ("open") stays empty for parts.
  return 3;
}

/** Not-done, non-goal parts of live endeavours, best rank first (stable), at most 8. */
export function focusParts(
  endeavors: readonly Endeavor[],
  starred: ReadonlySet<string> = new Set(),
): FocusPart[] {
  const all: FocusPart[] = [];
  for (const endeavor of endeavors) {
    for (const part of endeavor.parts ?? []) {
      if (!part?.id || part.done || part.type === "goal") continue;
      all.push({ part, endeavor, rank: rankOf(part, starred) });
    }
  }
  return all
    .map((f, i) => ({ f, i }))
    .sort((a, b) => a.f.rank - b.f.rank || a.i - b.i)
    .slice(0, 8)
    .map(({ f }) => f);
}

// ---- headline -------------------------------------------------------------------------

const WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"];

/** "one thing", "six things", "7 things". */
export function thingPhrase(n: number): string {
  if (n <= 6 && n >= 0) return `${WORDS[n]} ${n === 1 ? "thing" : "things"}`;
  return `${n} things`;
}

/** "Three", "Nine", "12". */
export function countWord(n: number): string {
  if (n >= 0 && n <= 9) return WORDS[n][0].toUpperCase() + WORDS[n].slice(1);
  return String(n);
}

export interface HeadlineCounts {
  /** Focus parts in motion (rank 0). */
  v: number;
  /** Open blockers. */
  b: number;
  /** Other open items. */
  m: number;
  /** Projects. */
  p: number;
}

export type Headline =
  | { key: "today.headline.motionMore"; vars: { v: string; more: string; vn: number; mn: number } }
  | { key: "today.headline.motion"; vars: { v: string; vn: number } }
  | { key: "today.headline.threads"; vars: { o: string; threads: string; on: number } }
  | { key: "today.headline.clear"; vars: Record<string, never> }
  | { key: "today.headline.blank"; vars: Record<string, never> };

/** The headline as a text key with its variables; the English texts carry the plural rules. */
export function headline({ v, b, m, p }: HeadlineCounts): Headline {
  const room = 3 - v > 0 ? 3 - v : 0;
  const o = v + b + Math.min(m, room);
  if (v > 0 && o > v) {
    return {
      key: "today.headline.motionMore",
      vars: { v: thingPhrase(v), more: thingPhrase(o - v), vn: v, mn: o - v },
    };
  }
  if (v > 0) return { key: "today.headline.motion", vars: { v: thingPhrase(v), vn: v } };
  if (o > 0) {
    return {
      key: "today.headline.threads",
      vars: { o: countWord(o), threads: o === 1 ? "thread" : "threads", on: o },
    };
  }
  if (p > 0) return { key: "today.headline.clear", vars: {} };
  return { key: "today.headline.blank", vars: {} };
}

export function headlineCounts(
  focus: readonly FocusPart[],
  open: readonly Card[],
  projects: number,
): HeadlineCounts {
  const blockers = open.filter((c) => c.type === "blocker").length;
  return {
    v: focus.filter((f) => f.rank === 0).length,
    b: blockers,
    m: open.length - blockers,
    p: projects,
  };
}

// ---- the "Today" list -----------------------------------------------------------------

export interface TodayRow {
  id: string;
  label: string;
  context: string;
  rank: number;
  next: boolean;
  /** A to-do's mark: past its due date, due today, or under way. */
  due?: DueTodo["urgency"];
  /** Where a click goes: the part's project, or the item on the Map. */
  to: string;
}

const CONTEXT_FIELDS = ["why", "what", "note", "status"] as const;

/** The words a row's context is made of, in the reader's language (English by default). */
export interface RowWords {
  inMotion: string;
  open: string;
  type: (key: string) => string;
}

const ENGLISH_WORDS: RowWords = {
  inMotion: "in motion",
  open: "open",
  type: (key) => typeLabel(key).toLowerCase(),
};

function itemContext(card: Card, words: RowWords): string {
  for (const f of CONTEXT_FIELDS) {
    const v = card.fields?.[f]?.trim();
    if (v) return v.slice(0, 64);
  }
  const type = words.type(card.type);
  return card.flags?.includes("open") ? `${type} · ${words.open}` : type;
}

export interface TodayList {
  rows: TodayRow[];
  /** Open items not shown. */
  moreOpen: number;
}

/**
 * Today's rows: overdue and due-today to-dos first, then parts in motion and to-dos under
 * way, blockers, starred parts, open items and open questions; at most 8. `moreOpen`
 * counts the open items, questions and to-dos left out.
 */
export function todayList(
  focus: readonly FocusPart[],
  open: readonly Card[],
  todos: readonly DueTodo[] = [],
  questions: readonly HostedThought[] = [],
  words: RowWords = ENGLISH_WORDS,
): TodayList {
  const candidates: Omit<TodayRow, "next">[] = [];
  const seen = new Set<string>();
  const waiting = new Set<string>();
  for (const d of todos) {
    const id = d.thought.id;
    if (!id || seen.has(id)) continue;
    seen.add(id);
    waiting.add(id);
    candidates.push({
      id,
      label: d.title || d.thought.body.slice(0, 80),
      context: d.hostLabel,
      rank: d.urgency === "doing" ? 0 : -1,
      due: d.urgency,
      to: `/think?id=${encodeURIComponent(id)}`,
    });
  }
  for (const f of focus) {
    if (seen.has(f.part.id)) continue;
    seen.add(f.part.id);
    candidates.push({
      id: f.part.id,
      label: f.part.label,
      context: f.rank === 0 ? `${f.endeavor.label} · ${words.inMotion}` : f.endeavor.label,
      rank: f.rank === 0 ? 0 : f.rank === 1 ? 2 : 4,
      to: `/project?id=${encodeURIComponent(f.endeavor.id)}`,
    });
  }
  for (const card of open) {
    if (!card?.id || seen.has(card.id)) continue;
    seen.add(card.id);
    candidates.push({
      id: card.id,
      label: card.label,
      context: itemContext(card, words),
      rank: card.type === "blocker" ? 1 : 3,
      to: `/map?entity=${encodeURIComponent(card.id)}`,
    });
  }
  for (const q of questions) {
    const id = q.thought.id;
    if (!id || seen.has(id)) continue;
    seen.add(id);
    waiting.add(id);
    candidates.push({
      id,
      label: thoughtParts(q.thought.body).title,
      context: q.hostLabel,
      rank: 3,
      to: `/think?id=${encodeURIComponent(id)}`,
    });
  }
  const rows = candidates
    .map((c, i) => ({ c, i }))
    .sort((a, b) => a.c.rank - b.c.rank || a.i - b.i)
    .slice(0, 8)
    .map(({ c }, i) => ({ ...c, next: i === 0 }));
  for (const c of open) if (c?.id) waiting.add(c.id);
  const shown = rows.filter((r) => waiting.has(r.id)).length;
  return { rows, moreOpen: Math.max(0, waiting.size - shown) };
}

// ---- briefing -------------------------------------------------------------------------

/** Up to and including the first ".", "!" or "?" followed by white space or the end. */
export function firstSentence(text: string): string {
  const t = text.trim();
  const m = /[.!?](?=\s|$)/u.exec(t);
  return m ? t.slice(0, m.index + 1) : t;
}

export const BRIEF_CONTEXT_MAX = 2400;

const RANK_WORDS = ["in motion", "starred", "open", "to do"] as const;

export function briefingContext(
  focus: readonly FocusPart[],
  projects: readonly Endeavor[],
  log: readonly LogEntry[],
  now: Date,
): string {
  const lines: string[] = ["TODAY'S FOCUS:"];
  if (focus.length === 0) lines.push("- (nothing planned)");
  for (const f of focus) {
    lines.push(`- ${f.part.label} (project: ${f.endeavor.label} · ${RANK_WORDS[f.rank]})`);
  }
  lines.push("", "PROJECTS:");
  for (const p of projects.slice(0, 6)) {
    const parts = p.parts ?? [];
    const done = p.parts_done ?? parts.filter((x) => x.done).length;
    const total = p.parts_total ?? parts.length;
    let line = `- ${p.label} · status ${p.status?.trim() || "unset"} · ${done}/${total} steps done`;
    const next = parts.find((x) => !x.done);
    if (next) line += ` · next: ${next.label}`;
    if (p.open) line += ` · ${p.open} open`;
    lines.push(line);
  }
  lines.push("", "RECENT ACTIVITY (newest first):");
  for (const e of visibleLog(log).slice(0, 10)) {
    lines.push(`- ${readableSubject(e.subject)} (${ageText(e.time ?? "", now)})`);
  }
  return lines.join("\n").slice(0, BRIEF_CONTEXT_MAX);
}

/** The daily cache key of the briefing: space id and the local date. */
export function briefKey(spaceId: string, now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  const day = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  return `zephol.brief.v2.${spaceId}.${day}`;
}

/** A stored briefing of 8 characters or fewer counts as absent. */
export function usableBrief(text: string | null): string | null {
  return text && text.length > 8 ? text : null;
}

// ---- the log --------------------------------------------------------------------------

const LETTER = /\p{Script=Latin}|[\uAC00-\uD7A3]/u;

/** Log entries worth showing: bookkeeping commits (marks, "_" subjects, bare creates) drop out. */
export function visibleLog(log: readonly LogEntry[]): LogEntry[] {
  return log.filter((e) => {
    const s = (e?.subject ?? "").trim();
    if (!s || s.startsWith("_")) return false;
    // The rules hold for the subject as shown too: "init(space): create me/x" is a bare create.
    for (const form of [s, readableSubject(s)]) {
      if (/^(mark|unmark)\b/i.test(form)) return false;
      if (/^create\s+\S+$/i.test(form)) return false;
    }
    return LETTER.test(s);
  });
}

/** "capture(decision): Use SQLite" → "Use SQLite"; "weekly_review" → "weekly review". */
export function readableSubject(subject: string): string {
  let s = subject.trim().replace(/^[\p{L}\p{N}_-]+\s*\([^)]*\)\s*:\s*/u, "");
  if (!/\s/.test(s)) s = s.replace(/_/g, " ").trim();
  return s;
}

/**
 * "just now", "5m ago", "3h ago", "yesterday", "4d ago", else month and day; in Korean
 * (a "ko" locale) "방금", "5분 전", "3시간 전", "어제", "4일 전".
 */
export function ageText(iso: string, now: Date, locale = "en-US"): string {
  const t = Date.parse(iso);
  if (!iso || Number.isNaN(t)) return "";
  const ko = locale.startsWith("ko");
  const min = Math.floor(Math.max(0, now.getTime() - t) / 60_000);
  if (min < 1) return ko ? "방금" : "just now";
  if (min < 60) return ko ? `${min}분 전` : `${min}m ago`;
  const h = Math.floor(min / 60);
  if (h < 24) return ko ? `${h}시간 전` : `${h}h ago`;
  const d = Math.floor(h / 24);
  if (d === 1) return ko ? "어제" : "yesterday";
  if (d < 7) return ko ? `${d}일 전` : `${d}d ago`;
  return new Intl.DateTimeFormat(locale, { month: "short", day: "numeric" }).format(new Date(t));
}

export function byAgent(entry: LogEntry): boolean {
  const h = entry.headers ?? {};
  return (h["ZCP-Agent"] ?? h["ACP-Agent"] ?? "").trim() === "ai";
}

// ---- projects -------------------------------------------------------------------------

export interface ProjectRow {
  id: string;
  label: string;
  status: string;
  done: number;
  total: number;
  /** "next · X", "all steps done", or the decision count. */
  note: { kind: "next"; label: string } | { kind: "done" } | { kind: "decisions"; n: number };
}

export function projectRows(projects: readonly Endeavor[]): ProjectRow[] {
  return projects.slice(0, 6).map((p) => {
    const parts = p.parts ?? [];
    const done = p.parts_done ?? parts.filter((x) => x.done).length;
    const total = p.parts_total ?? parts.length;
    const next = parts.find((x) => !x.done);
    const note: ProjectRow["note"] = next
      ? { kind: "next", label: next.label }
      : total > 0
        ? { kind: "done" }
        : { kind: "decisions", n: p.decisions ?? 0 };
    return { id: p.id, label: p.label, status: p.status ?? "", done, total, note };
  });
}

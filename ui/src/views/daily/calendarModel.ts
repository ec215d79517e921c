// The Calendar's month: a fixed 6 × 7 grid from the Sunday on or before the 1st, and the
// dated thoughts of the graph by day. Pure, so month edges and day ordering are tested.
import type { GraphData, GraphNode, Thought } from "../../engine/types";
import { toDateKey } from "../../edit/dates";

export interface CalendarDay {
  key: string;
  day: number;
  inMonth: boolean;
}

/** 42 days, row by row, starting on the Sunday on or before the first of the month (0–11). */
export function calendarGrid(year: number, month: number): CalendarDay[][] {
  const first = new Date(year, month, 1);
  const weeks: CalendarDay[][] = [];
  for (let w = 0; w < 6; w++) {
    const week: CalendarDay[] = [];
    for (let i = 0; i < 7; i++) {
      const d = new Date(year, month, 1 - first.getDay() + w * 7 + i);
      week.push({ key: toDateKey(d), day: d.getDate(), inMonth: d.getMonth() === month });
    }
    weeks.push(week);
  }
  return weeks;
}

export interface DatedThought {
  thought: Thought;
  hostId: string;
  hostLabel: string;
}

const finished = (t: Thought) => /^(done|dropped)$/i.test((t.status ?? "").trim());

/** Every thought with a due date, by the due's first 10 characters; done and dropped last. */
export function thoughtsByDay(graph: GraphData | null | undefined): Map<string, DatedThought[]> {
  const labels = new Map<string, GraphNode>((graph?.nodes ?? []).map((n) => [n.id, n]));
  const days = new Map<string, DatedThought[]>();
  for (const [hostId, list] of Object.entries(graph?.entity_thinks ?? {})) {
    for (const thought of list ?? []) {
      const due = (thought?.due ?? "").trim();
      if (due.length < 10) continue;
      const key = due.slice(0, 10);
      const entry = { thought, hostId, hostLabel: labels.get(hostId)?.label ?? hostId };
      const day = days.get(key) ?? [];
      day.push(entry);
      days.set(key, day);
    }
  }
  for (const [key, list] of days) {
    const open = list.filter((d) => !finished(d.thought));
    days.set(key, [...open, ...list.filter((d) => finished(d.thought))]);
  }
  return days;
}

export const PER_DAY = 3;

/** What one cell shows: up to three thoughts and how many more there are. */
export function dayCell(list: readonly DatedThought[] | undefined): {
  shown: DatedThought[];
  more: number;
} {
  const all = list ?? [];
  return { shown: all.slice(0, PER_DAY), more: Math.max(0, all.length - PER_DAY) };
}

/** The interface language's calendar locale. */
export function calendarLocale(lang: string): "ko-KR" | "en-US" {
  return lang === "ko" ? "ko-KR" : "en-US";
}

export function weekdayNames(locale: string): string[] {
  const fmt = new Intl.DateTimeFormat(locale, { weekday: "short" });
  // 2023-01-01 was a Sunday.
  return Array.from({ length: 7 }, (_, i) => fmt.format(new Date(2023, 0, 1 + i)));
}

export function monthTitle(year: number, month: number, locale: string): string {
  return new Intl.DateTimeFormat(locale, { year: "numeric", month: "long" }).format(
    new Date(year, month, 1),
  );
}

/** The month before or after (month 0–11). */
export function shiftMonth(
  year: number,
  month: number,
  by: number,
): { year: number; month: number } {
  const d = new Date(year, month + by, 1);
  return { year: d.getFullYear(), month: d.getMonth() };
}

// Dates as the editors use them: due dates are "YYYY-MM-DD" in local time (a to-do is due
// on the person's own calendar day), shown as month abbreviation and day; ages are short
// ("3d") for lines like "created 3d ago".

import type { Locale } from "../boot/boot";
import { getLocale } from "../i18n/i18n";

const pad = (n: number) => String(n).padStart(2, "0");

export function toDateKey(d: Date): string {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Local midnight of a "YYYY-MM-DD" date, or null when it is not a real date. */
export function parseDateKey(key: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key.trim());
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]) - 1, Number(m[3])];
  const date = new Date(y, mo, d);
  return date.getFullYear() === y && date.getMonth() === mo && date.getDate() === d ? date : null;
}

/** Calendar arithmetic in local time (a day is not always 24 hours). */
export function addDays(d: Date, days: number): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + days);
}

export interface QuickDate {
  label: "Today" | "Tomorrow" | "Next week";
  value: string;
}

export function quickDates(today: Date): QuickDate[] {
  return [
    { label: "Today", value: toDateKey(today) },
    { label: "Tomorrow", value: toDateKey(addDays(today, 1)) },
    { label: "Next week", value: toDateKey(addDays(today, 7)) },
  ];
}

export interface DayCell {
  value: string;
  day: number;
  inMonth: boolean;
}

/**
 * The weeks of a month (month 0–11) as rows of seven days, padded with the neighbouring
 * months' days; weeks start on Sunday unless told otherwise (0 Sunday … 6 Saturday).
 */
export function monthGrid(year: number, month: number, weekStart = 0): DayCell[][] {
  const first = new Date(year, month, 1);
  const lead = (first.getDay() - weekStart + 7) % 7;
  const days = new Date(year, month + 1, 0).getDate();
  const rows = Math.ceil((lead + days) / 7);
  const weeks: DayCell[][] = [];
  for (let w = 0; w < rows; w++) {
    const week: DayCell[] = [];
    for (let i = 0; i < 7; i++) {
      const d = new Date(year, month, 1 - lead + w * 7 + i);
      week.push({ value: toDateKey(d), day: d.getDate(), inMonth: d.getMonth() === month });
    }
    weeks.push(week);
  }
  return weeks;
}

/** "2025-03-02" → "Mar 2" (in the given locale); the text itself when it is no date. */
export function shortDate(key: string, locale = "en"): string {
  const d = parseDateKey(key);
  if (!d) return key;
  return new Intl.DateTimeFormat(locale, { month: "short", day: "numeric" }).format(d);
}

const AGE_UNITS = {
  en: { now: "now", m: "m", h: "h", d: "d", w: "w", mo: "mo", y: "y" },
  ko: { now: "방금", m: "분", h: "시간", d: "일", w: "주", mo: "개월", y: "년" },
} as const;

/**
 * A short age: "now", "5m", "2h", "3d", "4w", "5mo", "2y" (in Korean "방금", "5분", "2시간",
 * "3일", "4주", "5개월", "2년"); "" for a missing time. The language is the interface's.
 */
export function ageShort(
  iso: string,
  now: Date = new Date(),
  locale: Locale = getLocale(),
): string {
  const t = Date.parse(iso);
  if (!iso || Number.isNaN(t)) return "";
  const u = AGE_UNITS[locale === "ko" ? "ko" : "en"];
  const min = Math.floor(Math.max(0, now.getTime() - t) / 60_000);
  if (min < 1) return u.now;
  if (min < 60) return `${min}${u.m}`;
  const h = Math.floor(min / 60);
  if (h < 24) return `${h}${u.h}`;
  const d = Math.floor(h / 24);
  if (d < 14) return `${d}${u.d}`;
  if (d < 60) return `${Math.floor(d / 7)}${u.w}`;
  if (d < 365) return `${Math.floor(d / 30)}${u.mo}`;
  return `${Math.floor(d / 365)}${u.y}`;
}

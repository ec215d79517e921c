// A due-date picker: Today, Tomorrow, Next week and a month grid. Values are "YYYY-MM-DD"
// in local time ("" for no date) and show as month abbreviation and day.
import { useCallback, useMemo, useState } from "react";
import { addDays, monthGrid, parseDateKey, quickDates, shortDate, toDateKey } from "../edit/dates";
import { useI18n } from "../i18n/i18n";
import { Icon } from "./Icon";
import { useDismiss } from "./useDismiss";
import "./datePicker.css";

export interface DatePickerProps {
  /** "YYYY-MM-DD", or "" for none. */
  value: string;
  onChange: (value: string) => void;
  /** Shown on the button when there is no date. */
  placeholder?: string;
  /** The day "Today" means; the current day when left out (tests pass their own). */
  today?: Date;
  disabled?: boolean;
  testId?: string;
}

const QUICK_KEYS = { Today: "date.today", Tomorrow: "date.tomorrow", "Next week": "date.nextWeek" };

export function DatePicker({
  value,
  onChange,
  placeholder,
  today,
  disabled,
  testId = "date-picker",
}: DatePickerProps) {
  const { t, locale } = useI18n();
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  const ref = useDismiss<HTMLDivElement>(open, close);
  const base = useMemo(() => today ?? new Date(), [today]);
  const chosen = parseDateKey(value);
  const [month, setMonth] = useState(() => {
    const d = chosen ?? base;
    return { year: d.getFullYear(), month: d.getMonth() };
  });

  const weeks = monthGrid(month.year, month.month);
  const todayKey = toDateKey(base);
  const title = new Intl.DateTimeFormat(locale, { year: "numeric", month: "long" }).format(
    new Date(month.year, month.month, 1),
  );
  // Weekday initials from a week known to start on Sunday (2023-01-01).
  const weekdays = Array.from({ length: 7 }, (_, i) =>
    new Intl.DateTimeFormat(locale, { weekday: "narrow" }).format(addDays(new Date(2023, 0, 1), i)),
  );

  const pick = (v: string) => {
    onChange(v);
    setOpen(false);
  };
  const shift = (n: number) =>
    setMonth((m) => {
      const d = new Date(m.year, m.month + n, 1);
      return { year: d.getFullYear(), month: d.getMonth() };
    });

  return (
    <div className="zp-popover-anchor zp-datepicker" ref={ref} data-testid={testId}>
      <button
        type="button"
        className={`zp-chip-btn${value ? " is-set" : ""}`}
        disabled={disabled}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => {
          if (!open) {
            const d = chosen ?? base;
            setMonth({ year: d.getFullYear(), month: d.getMonth() });
          }
          setOpen((v) => !v);
        }}
        data-testid={`${testId}-button`}
      >
        <Icon name="calendar" size={14} />
        <span>{value ? shortDate(value, locale) : (placeholder ?? t("date.placeholder"))}</span>
      </button>
      {open && (
        <div className="zp-menu zp-datepicker-pop" role="dialog" aria-label={t("date.placeholder")}>
          <div className="zp-datepicker-quick">
            {quickDates(base).map((q) => (
              <button
                type="button"
                key={q.label}
                className={`zp-chip-btn${q.value === value ? " is-set" : ""}`}
                onClick={() => pick(q.value)}
              >
                {t(QUICK_KEYS[q.label])}
              </button>
            ))}
          </div>
          <div className="zp-datepicker-head">
            <button
              type="button"
              className="zp-icon-btn"
              aria-label={t("date.prev")}
              onClick={() => shift(-1)}
            >
              <Icon name="left" size={14} />
            </button>
            <span className="zp-datepicker-title">{title}</span>
            <button
              type="button"
              className="zp-icon-btn"
              aria-label={t("date.next")}
              onClick={() => shift(1)}
            >
              <Icon name="right" size={14} />
            </button>
          </div>
          <div className="zp-datepicker-grid" role="grid">
            {weekdays.map((w, i) => (
              <span key={`w${i}`} className="zp-datepicker-wd" aria-hidden="true">
                {w}
              </span>
            ))}
            {weeks.flat().map((c) => (
              <button
                type="button"
                key={c.value}
                data-date={c.value}
                aria-label={c.value}
                aria-pressed={c.value === value}
                className={[
                  "zp-datepicker-day",
                  c.inMonth ? "" : "is-out",
                  c.value === todayKey ? "is-today" : "",
                  c.value === value ? "is-chosen" : "",
                ]
                  .filter(Boolean)
                  .join(" ")}
                onClick={() => pick(c.value)}
              >
                {c.day}
              </button>
            ))}
          </div>
          {value && (
            <div className="zp-datepicker-foot">
              <button type="button" className="zp-link" onClick={() => pick("")}>
                {t("date.clear")}
              </button>
            </div>
          )}
        </div>
      )}
    </div>
  );
}

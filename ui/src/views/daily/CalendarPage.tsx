// The Calendar: a month of dated thoughts, up to three a day.
import { useMemo, useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS } from "../../app/events";
import { useNav } from "../../app/NavContext";
import { toDateKey } from "../../edit/dates";
import { thoughtDisplay } from "../../edit/thoughtText";
import { typeDef } from "../../edit/types";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { Icon } from "../../widgets/Icon";
import {
  calendarGrid,
  calendarLocale,
  dayCell,
  monthTitle,
  shiftMonth,
  thoughtsByDay,
  weekdayNames,
} from "./calendarModel";
import "./daily.css";

const STATUS_MARK: Record<string, string> = {
  backlog: "○",
  todo: "□",
  doing: "◐",
  done: "✓",
  dropped: "×",
};

const CAPTURED = [EVENTS.captured] as const;

export function CalendarPage() {
  const { t, locale } = useI18n();
  const { activeSpaceId } = useApp();
  const { go } = useNav();
  const [today] = useState(() => new Date());
  const [shown, setShown] = useState({ year: today.getFullYear(), month: today.getMonth() });
  const params = useMemo(
    () => (activeSpaceId ? { space_id: activeSpaceId } : null),
    [activeSpaceId],
  );
  const graph = useEngineQuery("graph.data", params, { reloadOn: CAPTURED });
  const days = useMemo(() => thoughtsByDay(graph.data), [graph.data]);
  const loc = calendarLocale(locale);
  const weeks = calendarGrid(shown.year, shown.month);
  const todayKey = toDateKey(today);

  return (
    <div className="zp-page zp-calendar" data-testid="screen-calendar">
      <div className="zp-cal-head">
        <div>
          <h1 className="zp-page-title">{t("cal.title")}</h1>
          <p className="zp-page-lede">{t("cal.subtitle")}</p>
        </div>
        <div className="zp-cal-nav">
          <button
            type="button"
            className="zp-icon-btn"
            aria-label={t("cal.prev")}
            onClick={() => setShown(shiftMonth(shown.year, shown.month, -1))}
          >
            <Icon name="left" />
          </button>
          <span className="zp-cal-month" data-testid="cal-month">
            {monthTitle(shown.year, shown.month, loc)}
          </span>
          <button
            type="button"
            className="zp-icon-btn"
            aria-label={t("cal.next")}
            onClick={() => setShown(shiftMonth(shown.year, shown.month, 1))}
          >
            <Icon name="right" />
          </button>
          <button
            type="button"
            className="zp-btn"
            onClick={() => setShown({ year: today.getFullYear(), month: today.getMonth() })}
          >
            {t("cal.today")}
          </button>
        </div>
      </div>
      {graph.data && days.size === 0 && (
        <p className="zp-muted zp-cal-empty" data-testid="cal-empty">
          {t("cal.empty")}
        </p>
      )}
      <div className="zp-cal-grid" role="grid">
        {weekdayNames(loc).map((w) => (
          <div key={w} className="zp-cal-weekday" role="columnheader">
            {w}
          </div>
        ))}
        {weeks.flat().map((d) => {
          const cell = dayCell(days.get(d.key));
          return (
            <div
              key={d.key}
              role="gridcell"
              className={`zp-cal-day${d.inMonth ? "" : " is-out"}${d.key === todayKey ? " is-today" : ""}`}
              data-testid="cal-day"
              data-date={d.key}
            >
              <span className="zp-cal-num">{d.day}</span>
              {cell.shown.map(({ thought, hostLabel }) => {
                const mark =
                  thought.type === "todo"
                    ? (STATUS_MARK[thought.status] ?? "□")
                    : typeDef(thought.type).sigil;
                const title = thoughtDisplay(thought.body).title;
                return (
                  <button
                    type="button"
                    key={thought.id || title}
                    className={`zp-cal-item${/^(done|dropped)$/.test(thought.status) ? " is-done" : ""}`}
                    title={`${title} — ${hostLabel}`}
                    onClick={() => thought.id && go(`/think?id=${encodeURIComponent(thought.id)}`)}
                    data-testid="cal-item"
                  >
                    <span className="zp-cal-mark" style={{ color: typeDef(thought.type).color }}>
                      {mark}
                    </span>
                    <span className="zp-ellipsis">{title}</span>
                  </button>
                );
              })}
              {cell.more > 0 && (
                <span className="zp-cal-more" data-testid="cal-more">
                  {t("cal.more", { n: cell.more })}
                </span>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}

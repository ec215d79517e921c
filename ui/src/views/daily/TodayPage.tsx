// Today: what to move next, a one-line briefing, tensions, projects and recent activity.
import { useCallback, useMemo, useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS } from "../../app/events";
import { useInbox } from "../../app/inbox/InboxProvider";
import { useNav } from "../../app/NavContext";
import { readFavorites } from "../../edit/favorites";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { Icon } from "../../widgets/Icon";
import { thoughtsMatching, todayTodos } from "../../edit/thoughtIndex";
import { typeName } from "../../widgets/thoughts/labels";
import { QuickCapture } from "./QuickCapture";
import { ProjectsCard, RecentCard, TensionsCard } from "./TodayCards";
import {
  briefingContext,
  firstSentence,
  focusParts,
  headline,
  headlineCounts,
  liveEndeavors,
  projectsOf,
  todayList,
} from "./todayModel";
import { useBriefing } from "./useBriefing";
import "./daily.css";

const CAPTURED = [EVENTS.captured] as const;
const LOG_EVENTS = [EVENTS.captured, EVENTS.synced] as const;

export function TodayPage() {
  const { activeSpaceId } = useApp();
  if (!activeSpaceId) return <NoSpace />;
  return <Today key={activeSpaceId} spaceId={activeSpaceId} />;
}

function NoSpace() {
  const { t } = useI18n();
  return (
    <div className="zp-page" data-testid="screen-today">
      <div className="zp-empty">
        <div className="zp-empty-title">
          {t("today.nospace.a")}
          <em>{t("today.nospace.waiting")}</em>.
        </div>
        <div className="zp-empty-line">
          {t("today.nospace.b")}
          <kbd>⌘K</kbd>
          {t("today.nospace.c")}
        </div>
      </div>
    </div>
  );
}

function Today({ spaceId }: { spaceId: string }) {
  const { t, locale } = useI18n();
  const { openDialog } = useApp();
  const { go } = useNav();
  const inbox = useInbox();
  const [now] = useState(() => new Date());
  const space = useMemo(() => ({ space_id: spaceId }), [spaceId]);
  const logParams = useMemo(() => ({ space_id: spaceId, limit: 40 }), [spaceId]);
  const endeavorsQ = useEngineQuery("graph.reasoning_endeavors", space, { reloadOn: CAPTURED });
  const logQ = useEngineQuery("space.log", logParams, { fresh: true, reloadOn: LOG_EVENTS });
  const openQ = useEngineQuery("graph.recall_open", space, { reloadOn: CAPTURED });
  const conflictsQ = useEngineQuery("graph.recall_conflicts", space, { reloadOn: CAPTURED });
  const graphQ = useEngineQuery("graph.data", space, { reloadOn: CAPTURED });

  // A failed source counts as empty; placeholders show until the first answer.
  const settled = (q: { data: unknown; error: string | null }) => q.data !== null || !!q.error;
  const ready = settled(endeavorsQ) && settled(logQ) && settled(openQ) && settled(graphQ);
  const allEndeavors = endeavorsQ.data?.endeavors ?? [];
  const live = useMemo(() => liveEndeavors(endeavorsQ.data?.endeavors), [endeavorsQ.data]);
  const projects = useMemo(() => projectsOf(live), [live]);
  const focus = useMemo(() => focusParts(live, new Set(readFavorites())), [live]);
  const open = useMemo(() => openQ.data?.cards ?? [], [openQ.data]);
  const log = useMemo(() => (Array.isArray(logQ.data) ? logQ.data : []), [logQ.data]);
  const todos = useMemo(() => todayTodos(graphQ.data, now), [graphQ.data, now]);
  const questions = useMemo(
    () => thoughtsMatching(graphQ.data, { type: "question", open: true }),
    [graphQ.data],
  );
  const list = useMemo(
    () =>
      todayList(focus, open, todos, questions, {
        inMotion: t("today.list.inMotion"),
        open: t("today.list.open"),
        type: (k) => typeName(t, k).toLowerCase(),
      }),
    // t follows the language
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [focus, open, todos, questions, locale],
  );
  const counts = headlineCounts(focus, open, projects.length);
  // To-dos under way are in motion; overdue and due-today ones and open questions wait.
  const head = headline({
    ...counts,
    v: counts.v + todos.filter((d) => d.urgency === "doing").length,
    m: counts.m + todos.filter((d) => d.urgency !== "doing").length + questions.length,
  });
  const memoryEmpty = allEndeavors.length === 0 && (graphQ.data?.nodes?.length ?? 0) === 0;

  const context = useCallback(
    () => briefingContext(focus, projects, log, new Date()),
    [focus, projects, log],
  );
  const brief = useBriefing(spaceId, ready, context, now);
  const first = list.rows[0];
  const briefLine =
    brief.state === "ready"
      ? firstSentence(brief.text)
      : brief.state === "reading"
        ? `✦${t("today.brief.reading")}`
        : first
          ? t("today.brief.start", { label: first.label })
          : "";

  const dateText = new Intl.DateTimeFormat(locale === "ko" ? "ko-KR" : "en-US", {
    weekday: "long",
    month: "long",
    day: "numeric",
  }).format(now);

  return (
    <div className="zp-page zp-today" data-testid="screen-today">
      <div className="zp-today-top">
        <span className="zp-today-date" data-testid="today-date">
          {dateText}
        </span>
        <button
          type="button"
          className="zp-btn"
          onClick={() => go("/inbox")}
          data-testid="today-inbox"
        >
          <Icon name="inbox" size={14} />
          {t("route.inbox")}
          {inbox.count > 0 && <span className="zp-count">{inbox.count}</span>}
        </button>
      </div>
      <h1 className="zp-page-title zp-today-headline" data-testid="today-headline">
        {ready ? t(head.key, head.vars) : <span className="zp-skel zp-skel-line" />}
      </h1>
      {briefLine && (
        <p
          className={`zp-today-brief${brief.state === "ready" ? " is-brief" : ""}`}
          data-testid="today-brief"
          data-state={brief.state}
        >
          {briefLine}
        </p>
      )}

      <section className="zp-card zp-today-list" data-testid="today-list">
        <div className="zp-card-head">
          <span>{t("route.today")}</span>
        </div>
        {!ready ? (
          <div className="zp-skel-rows">
            <span className="zp-skel zp-skel-line" />
            <span className="zp-skel zp-skel-line" />
          </div>
        ) : list.rows.length === 0 ? (
          <div className="zp-today-empty">
            <p className="zp-muted">
              {memoryEmpty ? t("today.list.emptyMemory") : t("today.list.empty")}
            </p>
            <QuickCapture />
            <button type="button" className="zp-link" onClick={() => openDialog("connect")}>
              {t("today.list.connect")}
            </button>
          </div>
        ) : (
          <>
            <ul className="zp-today-rows">
              {list.rows.map((row) => (
                <li key={row.id}>
                  <button
                    type="button"
                    className={`zp-today-row${row.next ? " is-next" : ""}`}
                    onClick={() => go(row.to)}
                    data-testid="today-row"
                  >
                    <span className={`zp-today-dot is-rank-${row.rank}`} />
                    <span className="zp-today-label" title={row.label}>
                      {row.label}
                    </span>
                    {row.next && <span className="zp-badge is-next">{t("today.list.next")}</span>}
                    {row.due && (
                      <span className={`zp-badge is-due is-${row.due}`} data-testid="today-due">
                        {t(`today.due.${row.due}`)}
                      </span>
                    )}
                    <span className="zp-today-context" title={row.context}>
                      {row.context}
                    </span>
                  </button>
                </li>
              ))}
            </ul>
            {list.moreOpen > 0 && (
              <button
                type="button"
                className="zp-today-more"
                onClick={() => go("/thoughts")}
                data-testid="today-more"
              >
                <span>
                  {t(list.moreOpen === 1 ? "today.list.moreOne" : "today.list.more", {
                    n: list.moreOpen,
                  })}
                </span>
                <span className="zp-link">{t("today.list.viewAll")}</span>
              </button>
            )}
            <QuickCapture />
          </>
        )}
      </section>

      <TensionsCard cards={conflictsQ.data?.cards ?? []} />
      <div className="zp-grid-2 zp-today-grid">
        <ProjectsCard projects={projects} loading={!settled(endeavorsQ)} />
        <RecentCard log={log} now={now} loading={!settled(logQ)} />
      </div>
    </div>
  );
}

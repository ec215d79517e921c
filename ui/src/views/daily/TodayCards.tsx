// Today's lower cards: tensions between beliefs, projects with their next step, recent activity.
import { subjectText } from "../../edit/subjectText";
import { typeName } from "../../widgets/thoughts/labels";
import { useApp } from "../../app/AppContext";
import { useNav } from "../../app/NavContext";
import type { Card, LogEntry } from "../../engine/records";
import type { Endeavor } from "../../engine/types";
import { typeDef, typeLabel } from "../../edit/types";
import { useI18n } from "../../i18n/i18n";
import { badgeTone, projectStatus } from "../../edit/projectStatus";
import { ageText, byAgent, projectRows, readableSubject, visibleLog } from "./todayModel";

const entityRoute = (id: string) => `/entity?id=${encodeURIComponent(id)}`;

export function TensionsCard({ cards }: { cards: readonly Card[] }) {
  const { t } = useI18n();
  const { go } = useNav();
  if (cards.length === 0) return null;
  return (
    <section className="zp-card zp-today-tensions" data-testid="today-tensions">
      <div className="zp-card-head">
        <span>
          {t("today.tensions")}{" "}
          <span className="zp-muted">
            {cards.length} · {t("today.tensions.line")}
          </span>
        </span>
      </div>
      <ul className="zp-plain-list">
        {cards.map((c) => {
          const flag = c.flags?.[0];
          return (
            <li key={c.id}>
              <button type="button" className="zp-today-row" onClick={() => go(entityRoute(c.id))}>
                <span className="zp-d-sigil" style={{ color: typeDef(c.type).color }}>
                  {typeDef(c.type).sigil}
                </span>
                <span className="zp-today-label">{c.label}</span>
                <span className="zp-today-context">{typeLabel(c.type)}</span>
                {flag && (
                  <span className="zp-badge is-warn">{flag[0].toUpperCase() + flag.slice(1)}</span>
                )}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

export function ProjectsCard({
  projects,
  loading,
}: {
  projects: readonly Endeavor[];
  loading: boolean;
}) {
  const { t } = useI18n();
  const { go } = useNav();
  const { openDialog } = useApp();
  const rows = projectRows(projects);
  return (
    <section className="zp-card" data-testid="today-projects">
      <div className="zp-card-head">
        <span>{t("today.projects")}</span>
        <button type="button" className="zp-link" onClick={() => openDialog("newProject")}>
          {t("today.projects.new")}
        </button>
      </div>
      {loading ? (
        <span className="zp-skel zp-skel-line" />
      ) : rows.length === 0 ? (
        <p className="zp-muted">{t("today.projects.none")}</p>
      ) : (
        <ul className="zp-plain-list">
          {rows.map((p) => {
            const state = projectStatus(p.status);
            return (
              <li key={p.id}>
                <button
                  type="button"
                  className="zp-today-project"
                  onClick={() => go(`/project?id=${encodeURIComponent(p.id)}`)}
                >
                  <span className="zp-today-project-top">
                    <span className="zp-today-label">{p.label}</span>
                    {state && (
                      <span className={`zp-badge is-${badgeTone(state)}`}>
                        {t(`project.status.${state}`)}
                      </span>
                    )}
                  </span>
                  {p.total > 0 && (
                    <span className="zp-progress" aria-label={`${p.done}/${p.total}`}>
                      <span style={{ width: `${Math.round((p.done / p.total) * 100)}%` }} />
                    </span>
                  )}
                  <span className="zp-today-context">
                    {p.note.kind === "next"
                      ? t("today.projects.next", { label: p.note.label })
                      : p.note.kind === "done"
                        ? t("today.projects.allDone")
                        : t(
                            p.note.n === 1 ? "today.projects.decision" : "today.projects.decisions",
                            {
                              n: p.note.n,
                            },
                          )}
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

export function RecentCard({
  log,
  now,
  loading,
}: {
  log: readonly LogEntry[];
  now: Date;
  loading: boolean;
}) {
  const { t, locale } = useI18n();
  const entries = visibleLog(log).slice(0, 8);
  return (
    <section className="zp-card" data-testid="today-recent">
      <div className="zp-card-head">
        <span>{t("today.recent")}</span>
      </div>
      {loading ? (
        <span className="zp-skel zp-skel-line" />
      ) : entries.length === 0 ? (
        <p className="zp-muted">{t("today.recent.quiet")}</p>
      ) : (
        <ul className="zp-plain-list zp-today-recent">
          {entries.map((e) => (
            <li key={e.sha} data-testid="recent-row">
              <RecentSubject subject={readableSubject(e.subject)} />
              {byAgent(e) && <span className="zp-badge is-ai">AI</span>}
              <span className="zp-today-age">
                {ageText(e.time ?? "", now, locale === "ko" ? "ko-KR" : "en-US")}
              </span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function RecentSubject({ subject }: { subject: string }) {
  const { t, locale } = useI18n();
  const shown = subjectText(subject, locale, (k) => typeName(t, k).toLowerCase());
  return (
    <span className="zp-today-label" title={shown}>
      {shown}
    </span>
  );
}

// Projects ("/project"): one card per endeavour, and with "?id=" the endeavour's view —
// type and status menus, filing, Goal / Plan / What's next / People / Links / Updates and
// a part panel.
// Every change is a structured commit; the view shows only what the engine then answers,
// so a refused change leaves the screen as it was and says why for a few seconds.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS, dispatch } from "../../app/events";
import { useNav } from "../../app/NavContext";
import { splitRoute } from "../../app/routes";
import { ageShort } from "../../edit/dates";
import { refOf } from "../../edit/entityRef";
import { readableKey } from "../../edit/readable";
import { typeDef } from "../../edit/types";
import { useEngine } from "../../engine/EngineProvider";
import type { CommitStructuredParams, ReasoningNode } from "../../engine/operations";
import type { Endeavor, EndeavorPart } from "../../engine/types";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { ErrorView } from "../../widgets/ErrorView";
import { ThoughtLists } from "../../widgets/thoughts/ThoughtLists";
import { MentionList } from "../../widgets/thoughts/MentionList";
import { typeName } from "../../widgets/thoughts/labels";
import {
  mentioningThoughts,
  thoughtTallies,
  thoughtTally,
  type ThoughtTally,
} from "../../edit/thoughtIndex";
import { PROJECT_STATUSES, badgeTone, projectStatus } from "../../edit/projectStatus";
import {
  LANE_STATUS,
  cardText,
  projectLinks,
  projectList,
  type ProjectLink,
  unfiledText,
  updatesNewestFirst,
} from "./projectModel";
import "./explore.css";

const RELOAD_ON = [EVENTS.captured, EVENTS.synced];
export const SAVE_FAILED_MS = 4200;
const GENERAL = "__general__";

/** Structured commits of this view with the failure line the view shows for 4.2 s. */
function useStructured() {
  const engine = useEngine();
  const { activeSpaceId } = useApp();
  const { t } = useI18n();
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const run = useCallback(
    async (args: CommitStructuredParams) => {
      setBusy(true);
      try {
        await engine.commitStructured({
          ...args,
          ...(activeSpaceId ? { space_id: activeSpaceId } : {}),
        });
        setFailure(null);
        dispatch(EVENTS.captured);
        return true;
      } catch (e) {
        setFailure(
          t("explore.proj.saveFailed", { msg: e instanceof Error ? e.message : String(e) }),
        );
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setFailure(null), SAVE_FAILED_MS);
        return false;
      } finally {
        setBusy(false);
      }
    },
    [engine, activeSpaceId, t],
  );
  return { run, failure, busy };
}

function StatusBadge({ status }: { status: string | undefined }) {
  const { t } = useI18n();
  const s = projectStatus(status);
  if (!status) return null;
  return (
    <span className={`zp-badge zp-proj-badge is-${badgeTone(s)}`} data-testid="project-status">
      {s ? t(`project.status.${s}`) : status}
    </span>
  );
}

/** The entity page comes in from the frame (a screen group never imports another). */
export type EntityPageSlot = (id: string) => ReactNode;

export function ProjectsScreen({ entityPage }: { entityPage?: EntityPageSlot }) {
  const nav = useNav();
  const { query } = splitRoute(nav.route);
  const id = query.get("id");
  const { activeSpaceId } = useApp();
  if (!activeSpaceId) return null;
  return id ? (
    <ProjectView key={id} id={id} spaceId={activeSpaceId} entityPage={entityPage} />
  ) : (
    <ProjectCards spaceId={activeSpaceId} />
  );
}

function ProjectCards({ spaceId }: { spaceId: string }) {
  const { t } = useI18n();
  const nav = useNav();
  const q = useEngineQuery(
    "graph.reasoning_endeavors",
    { space_id: spaceId },
    { reloadOn: RELOAD_ON },
  );
  const graphQ = useEngineQuery("graph.data", { space_id: spaceId }, { reloadOn: RELOAD_ON });
  // Every card's tally from one pass over the thoughts, once per graph.
  const tallies = useMemo(() => (graphQ.data ? thoughtTallies(graphQ.data) : null), [graphQ.data]);
  const [showArchived, setShowArchived] = useState(false);
  const all = q.data?.endeavors ?? [];
  const { shown, archived } = projectList(all, showArchived);
  const unfiled = q.data?.unfiled ?? 0;
  const open = (id: string) => nav.go(`/project?id=${encodeURIComponent(id)}`);

  return (
    <div className="zp-page zp-projects" data-testid="screen-project">
      <div className="zp-page-head">
        <h1 className="zp-page-title">{t("explore.proj.title")}</h1>
        {q.data && <p className="zp-page-lede">{t("explore.proj.lede", { n: all.length })}</p>}
      </div>
      {!q.data && q.error && <ErrorView headline={t("explore.reg.failed")} detail={q.error} />}
      {q.data && all.length === 0 && unfiled === 0 && (
        <div className="zp-empty" data-testid="projects-empty">
          <div className="zp-empty-line">{t("explore.proj.empty")}</div>
        </div>
      )}
      <div className="zp-proj-grid">
        {shown.map((e) => (
          <ProjectCard
            key={e.id}
            e={e}
            tally={tallies ? (tallies.get(e.id) ?? NO_THOUGHTS) : undefined}
            onOpen={() => open(e.id)}
          />
        ))}
        {unfiled > 0 && (
          <button
            type="button"
            className="zp-card zp-proj-card"
            data-testid="project-card"
            data-id={GENERAL}
            onClick={() => open(GENERAL)}
          >
            <div className="zp-proj-card-head">
              <span className="zp-proj-sigil">∴</span>
              <strong className="zp-ellipsis">{t("explore.proj.general")}</strong>
            </div>
            <div className="zp-muted">{unfiledText(unfiled, t)}</div>
          </button>
        )}
      </div>
      {archived > 0 && (
        <button
          type="button"
          className="zp-btn zp-btn-ghost"
          data-testid="projects-archived"
          onClick={() => setShowArchived((v) => !v)}
        >
          {showArchived
            ? t("explore.proj.hideArchived")
            : t("explore.proj.showArchived", { n: archived })}
        </button>
      )}
    </div>
  );
}

const NO_THOUGHTS: ThoughtTally = { thoughts: 0, open: 0, decisions: 0 };

function ProjectCard({ e, tally, onOpen }: { e: Endeavor; tally?: ThoughtTally; onOpen(): void }) {
  const { t } = useI18n();
  const c = cardText(e, t, tally);
  const def = typeDef(e.type);
  return (
    <button
      type="button"
      className="zp-card zp-proj-card"
      data-testid="project-card"
      data-id={e.id}
      onClick={onOpen}
    >
      <div className="zp-proj-card-head">
        <span className="zp-proj-sigil" style={{ color: def.color }}>
          {def.sigil}
        </span>
        <strong className="zp-ellipsis">{e.label}</strong>
        <StatusBadge status={e.status} />
      </div>
      {c.progress && (
        <div className="zp-proj-progress">
          <div
            className="zp-proj-bar"
            role="progressbar"
            aria-valuenow={Math.round(c.fraction * 100)}
          >
            <div style={{ width: `${c.fraction * 100}%` }} />
          </div>
          <span className="zp-muted">{c.progress}</span>
        </div>
      )}
      {c.parts.length > 0 && (
        <ul className="zp-proj-parts">
          {c.parts.map((p) => (
            <li key={p.id}>
              <span>{p.mark}</span> <span className="zp-ellipsis">{p.label}</span>
            </li>
          ))}
          {c.more && <li className="zp-muted">{c.more}</li>}
        </ul>
      )}
      <div className="zp-muted">{c.decisions}</div>
    </button>
  );
}

function ProjectView({
  id,
  spaceId,
  entityPage,
}: {
  id: string;
  spaceId: string;
  entityPage?: EntityPageSlot;
}) {
  const { t } = useI18n();
  const nav = useNav();
  const { openCapture, setBreadcrumb } = useApp();
  const reasoning = useEngineQuery(
    "graph.project_reasoning",
    { space_id: spaceId, endeavor_id: id },
    { reloadOn: RELOAD_ON },
  );
  const endeavors = useEngineQuery(
    "graph.reasoning_endeavors",
    { space_id: spaceId },
    { reloadOn: RELOAD_ON },
  );
  const graphQ = useEngineQuery("graph.data", { space_id: spaceId }, { reloadOn: RELOAD_ON });
  const commit = useStructured();
  const [part, setPart] = useState<string | null>(null);

  const general = id === GENERAL;
  const record = endeavors.data?.endeavors?.find((e) => e.id === id) ?? null;
  const head =
    reasoning.data?.endeavor ??
    (general ? { id, label: t("explore.proj.general"), type: "goal" } : null);
  const label = head?.label ?? record?.label ?? id;
  // Until the engine has named the endeavour, a change would be committed under its id
  // and rename it, so the menus wait for the answer.
  const named = head !== null || record !== null;
  const type = general ? "general" : (head?.type ?? record?.type ?? "project");
  const fields = graphQ.data?.entity_fields?.[id] ?? {};
  const status = fields.status ?? record?.status ?? "";
  const projects = (endeavors.data?.endeavors ?? []).filter(
    (e) => e.type === "project" && e.id !== id,
  );
  const nodes = reasoning.data?.nodes ?? [];
  const updates = updatesNewestFirst(nodes);
  const openCount = nodes.filter((n) => n.flags?.includes("open")).length;
  const goals = (record?.parts ?? []).filter((p) => p.type === "goal");
  const host = refOf(graphQ.data, id);
  const thoughts = graphQ.data?.entity_thinks?.[id] ?? [];
  const tally = graphQ.data ? thoughtTally(graphQ.data, id) : null;
  const mentions = graphQ.data ? mentioningThoughts(graphQ.data, id) : [];
  const selectedPart = record?.parts?.find((p) => p.id === part) ?? null;
  // Goals and updates have sections of their own; People and Links show the rest.
  const parts = new Set([...goals.map((g) => g.id), ...nodes.map((n) => n.id)]);
  const linked = projectLinks(graphQ.data, id, parts);

  useEffect(() => {
    if (label) setBreadcrumb(label);
  }, [label, setBreadcrumb]);

  if (!reasoning.data && reasoning.error)
    return (
      <div className="zp-page" data-testid="screen-project">
        <ErrorView headline={t("explore.reg.failed")} detail={reasoning.error} />
      </div>
    );

  const setType = (next: string) => void commit.run({ entity: label, type: next, override: true });
  const setStatus = (next: string) =>
    void commit.run({ entity: label, type: "project", fields: { status: next }, override: true });
  const fileUnder = (project: Endeavor) =>
    void commit.run({
      entity: label,
      type: "goal",
      parents: [{ role: "goal-of", target: project.label }],
    });
  const fileUpdate = (n: ReasoningNode, project: Endeavor) =>
    void commit.run({
      entity: n.label,
      type: n.type,
      parents: [{ role: "derived-from", target: project.label }],
    });

  return (
    <div className="zp-page zp-project" data-testid="screen-project">
      <button type="button" className="zp-link" onClick={() => nav.go("/project")}>
        {t("explore.proj.back")}
      </button>
      <div className="zp-page-head">
        <h1 className="zp-page-title" data-testid="project-title">
          {label}
        </h1>
        <p className="zp-page-lede">
          {tally && tally.thoughts > 0
            ? t("explore.proj.countsThoughts", {
                n: nodes.length,
                th: tally.thoughts,
                open: openCount + tally.open,
              })
            : t("explore.proj.counts", { n: nodes.length, open: openCount })}
        </p>
        {!general && named && (
          <div className="zp-proj-menus">
            {(type === "project" || type === "goal") && (
              <label className="zp-proj-menu">
                <span className="zp-muted">{t("explore.proj.thisIs")}</span>
                <select
                  className="zp-input"
                  value={type}
                  disabled={commit.busy}
                  data-testid="project-type"
                  onChange={(e) => setType(e.target.value)}
                >
                  <option value="project">{t("explore.proj.asProject")}</option>
                  <option value="goal">{t("explore.proj.asGoal")}</option>
                </select>
              </label>
            )}
            {type === "project" && (
              <label className="zp-proj-menu">
                <span className="zp-muted">{t("explore.proj.statusMenu")}</span>
                <select
                  className="zp-input"
                  value={projectStatus(status) ?? ""}
                  disabled={commit.busy}
                  data-testid="project-status-menu"
                  onChange={(e) => setStatus(e.target.value)}
                >
                  {!projectStatus(status) && <option value="">{status || "—"}</option>}
                  {PROJECT_STATUSES.map((s) => (
                    <option key={s} value={s}>
                      {t(`project.status.${s}`)}
                    </option>
                  ))}
                </select>
              </label>
            )}
            {type === "goal" && projects.length > 0 && (
              <PickProject
                label={t("explore.proj.fileUnder")}
                projects={projects}
                disabled={commit.busy}
                testId="project-file-under"
                onPick={fileUnder}
              />
            )}
          </div>
        )}
        {commit.failure && (
          <div className="zp-proj-failure" role="status" data-testid="project-failure">
            {commit.failure}
          </div>
        )}
      </div>

      {goals.length > 0 && (
        <section className="zp-proj-section" data-testid="project-goals">
          <h2>{t("explore.proj.goal")}</h2>
          {goals.map((g) => (
            <button type="button" key={g.id} className="zp-proj-line" onClick={() => setPart(g.id)}>
              <span>{g.done ? "✓" : "◎"}</span>
              <span className="zp-ellipsis">{g.label}</span>
              {g.status && <span className="zp-muted">{g.status}</span>}
            </button>
          ))}
        </section>
      )}
      {selectedPart && (
        <PartPanel
          part={selectedPart}
          run={commit.run}
          busy={commit.busy}
          onClose={() => setPart(null)}
          page={entityPage}
        />
      )}

      {type === "project" && host && (
        <section className="zp-proj-section" data-testid="project-plan">
          <h2>
            {t("explore.proj.plan")}
            <button
              type="button"
              className="zp-btn zp-btn-ghost"
              onClick={() => openCapture({ hostId: id, type: "todo" })}
            >
              + {t("explore.proj.todo")}
            </button>
          </h2>
          {thoughts.length === 0 ? (
            <div className="zp-muted">{t("explore.proj.planEmpty")}</div>
          ) : (
            <ThoughtLists
              thoughts={thoughts}
              host={host}
              spaceId={spaceId}
              initialView="board"
              onOpen={(tid) => nav.go(`/think?id=${encodeURIComponent(tid)}`)}
            />
          )}
        </section>
      )}

      {openCount > 0 && (
        <section className="zp-proj-section">
          <h2>{t("explore.proj.next")}</h2>
          {nodes
            .filter((n) => n.flags?.includes("open"))
            .map((n) => (
              <button
                type="button"
                key={n.id}
                className="zp-proj-line"
                onClick={() => nav.go(`/entity?id=${encodeURIComponent(n.id)}&from=project`)}
              >
                <span style={{ color: typeDef(n.type).color }}>{typeDef(n.type).sigil}</span>
                <span className="zp-ellipsis">{n.label}</span>
              </button>
            ))}
        </section>
      )}

      {mentions.length > 0 && (
        <section className="zp-proj-section" data-testid="project-mentions">
          <h2>
            {t("explore.proj.mentions")}
            <span className="zp-count">{mentions.length}</span>
          </h2>
          <MentionList items={mentions} />
        </section>
      )}

      {!general && linked.people.length > 0 && (
        <LinkedSection
          title={t("explore.proj.people")}
          items={linked.people}
          testId="project-people"
        />
      )}
      {!general && linked.links.length > 0 && (
        <LinkedSection
          title={t("explore.proj.links")}
          items={linked.links}
          testId="project-links"
        />
      )}

      <section className="zp-proj-section" data-testid="project-updates">
        <h2>{t("explore.proj.updates")}</h2>
        {reasoning.data && updates.length === 0 && !tally?.thoughts && (
          <div className="zp-muted">
            {t("explore.proj.updatesEmpty1")}
            <span aria-hidden="true">✎</span>
            {t("explore.proj.updatesEmpty2")}
          </div>
        )}
        {updates.map((n) => (
          <div key={n.id} className="zp-proj-update" data-testid="project-update" data-id={n.id}>
            <button
              type="button"
              className="zp-proj-line"
              onClick={() => nav.go(`/entity?id=${encodeURIComponent(n.id)}&from=project`)}
            >
              <span style={{ color: typeDef(n.type).color }}>{typeName(t, n.type)}</span>
              <span className="zp-ellipsis">{n.label}</span>
              <span className="zp-muted">
                {ageShort(n.created_at ?? "")}
                {n.flags?.includes("open") ? t("explore.proj.open.flag") : ""}
                {n.flags?.includes("superseded") ? t("explore.proj.superseded") : ""}
              </span>
            </button>
            {general && projects.length > 0 && (
              <PickProject
                label={t("explore.proj.file")}
                projects={projects}
                disabled={commit.busy}
                testId="project-file"
                onPick={(p) => fileUpdate(n, p)}
              />
            )}
          </div>
        ))}
      </section>
    </div>
  );
}

/** People or other entities linked with the project, each with its links' labels. */
function LinkedSection({
  title,
  items,
  testId,
}: {
  title: string;
  items: ProjectLink[];
  testId: string;
}) {
  const nav = useNav();
  return (
    <section className="zp-proj-section" data-testid={testId}>
      <h2>
        {title}
        <span className="zp-count">{items.length}</span>
      </h2>
      {items.map((l) => (
        <button
          type="button"
          key={l.id}
          className="zp-proj-line"
          data-id={l.id}
          onClick={() => nav.go(`/entity?id=${encodeURIComponent(l.id)}&from=project`)}
        >
          <span style={{ color: l.color }}>{l.sigil}</span>
          <span className="zp-ellipsis" title={l.label}>
            {l.label}
          </span>
          <span className="zp-muted zp-ellipsis">
            {l.relations
              .map((r) => `${r.incoming ? "←" : "→"} ${readableKey(r.label)}`)
              .join(" · ")}
          </span>
        </button>
      ))}
    </section>
  );
}

function PickProject(props: {
  label: string;
  projects: readonly Endeavor[];
  disabled: boolean;
  testId: string;
  onPick(p: Endeavor): void;
}) {
  return (
    <select
      className="zp-input zp-proj-pick"
      value=""
      disabled={props.disabled}
      data-testid={props.testId}
      aria-label={props.label}
      onChange={(e) => {
        const p = props.projects.find((x) => x.id === e.target.value);
        if (p) props.onPick(p);
      }}
    >
      <option value="">{props.label}</option>
      {props.projects.map((p) => (
        <option key={p.id} value={p.id}>
          ◈ {p.label}
        </option>
      ))}
    </select>
  );
}

/** A goal's controls (star, lane, rename, delete) above its entity page. */
function PartPanel(props: {
  part: EndeavorPart;
  busy: boolean;
  page?: EntityPageSlot;
  run(args: CommitStructuredParams): Promise<boolean>;
  onClose(): void;
}) {
  const { t } = useI18n();
  const nav = useNav();
  const { part, run, busy } = props;
  const [name, setName] = useState(part.label);
  const [confirm, setConfirm] = useState(false);
  const field = (f: string, v: string) =>
    void run({ entity: part.label, type: part.type, fields: { [f]: v }, override: true });
  return (
    <aside className="zp-card zp-proj-panel" data-testid="project-part">
      <div className="zp-proj-card-head">
        <button
          type="button"
          className="zp-icon-btn"
          disabled={busy}
          aria-pressed={!!part.favorite}
          onClick={() => field("favorite", part.favorite ? "false" : "true")}
        >
          {part.favorite ? "★" : "☆"}
        </button>
        <button
          type="button"
          className="zp-link zp-ellipsis"
          onClick={() => nav.go(`/entity?id=${encodeURIComponent(part.id)}&from=project`)}
        >
          {part.label}
        </button>
        <button type="button" className="zp-btn zp-btn-ghost" onClick={props.onClose}>
          {t("explore.proj.close")}
        </button>
      </div>
      <div className="zp-proj-menus">
        <span className="zp-muted">{t("explore.proj.moveTo")}</span>
        {(Object.keys(LANE_STATUS) as Array<keyof typeof LANE_STATUS>).map((lane) => (
          <button
            key={lane}
            type="button"
            className="zp-btn"
            disabled={busy}
            onClick={() => field("status", LANE_STATUS[lane])}
          >
            {t(`explore.proj.lane.${lane}`)}
          </button>
        ))}
      </div>
      <div className="zp-proj-menus">
        <input className="zp-input" value={name} onChange={(e) => setName(e.target.value)} />
        <button
          type="button"
          className="zp-btn"
          disabled={busy || !name.trim() || name.trim() === part.label}
          onClick={() => field("label", name.trim())}
        >
          {t("explore.proj.rename")}
        </button>
        <button
          type="button"
          className="zp-btn zp-btn-danger"
          disabled={busy}
          onClick={() => {
            if (!confirm) setConfirm(true);
            else field("deleted", "true");
          }}
        >
          {confirm ? t("explore.proj.confirm") : t("explore.proj.delete")}
        </button>
      </div>
      {props.page && (
        <div className="zp-proj-embed" data-testid="project-part-page">
          {props.page(part.id)}
        </div>
      )}
    </aside>
  );
}

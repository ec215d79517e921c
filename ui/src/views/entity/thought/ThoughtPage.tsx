// The thought page ("/think?id=…"): one thought with its type, a to-do's status and due
// date, its host and mentions, an editor, and its lineage both ways.
import { useEffect, useState } from "react";
import { useApp } from "../../../app/AppContext";
import { EVENTS } from "../../../app/events";
import { useNav } from "../../../app/NavContext";
import { useEngine } from "../../../engine/EngineProvider";
import { useEngineQuery } from "../../../engine/useEngineQuery";
import type { GraphData, Thought } from "../../../engine/types";
import { commitAll } from "../../../edit/commit";
import { displayName, refOf, type EntityRef } from "../../../edit/entityRef";
import { isFavorite, onFavoritesChange, toggleFavorite } from "../../../edit/favorites";
import { editThoughtRecord, statusChangeRecord, type Rendered } from "../../../edit/operations";
import { chipLabels, dueChangeRecord } from "../../../edit/thoughtEdits";
import { capturedAt } from "../../../edit/thoughtTime";
import {
  continuesFrom,
  displayToChips,
  findThought,
  thoughtDisplay,
} from "../../../edit/thoughtText";
import { useI18n } from "../../../i18n/i18n";
import { DatePicker } from "../../../widgets/DatePicker";
import { ErrorView } from "../../../widgets/ErrorView";
import { Icon } from "../../../widgets/Icon";
import { StatusMenu } from "../../../widgets/thoughts/StatusMenu";
import { useAge } from "../../../widgets/thoughts/ThoughtCard";
import { thoughtTypeName, typeColor, typeSigil } from "../../../widgets/thoughts/labels";
import "./thought.css";

const RELOAD_ON = [EVENTS.captured];

export function ThoughtPage({ id }: { id: string | null }) {
  const { t } = useI18n();
  const app = useApp();
  const spaceId = app.activeSpaceId;
  const q = useEngineQuery("graph.data", spaceId ? { space_id: spaceId } : {}, {
    reloadOn: RELOAD_ON,
  });
  const found = id ? findThought(q.data, id) : null;
  const title = found ? thoughtDisplay(found.thought.body).title || t("think.untitled") : null;
  const { setBreadcrumb } = app;
  useEffect(() => {
    setBreadcrumb(title);
    return () => setBreadcrumb(null);
  }, [title, setBreadcrumb]);

  if (!id) return <Blank text={t("think.none")} />;
  if (!q.data) {
    if (q.error)
      return (
        <div className="zp-think-page">
          <ErrorView headline={t("think.loadFailed")} onAction={q.reload} detail={q.error} />
        </div>
      );
    return <Blank text={t("common.loading")} />;
  }
  if (!found) return <Blank text={t("think.missing")} />;
  return (
    <ThoughtView
      key={found.thought.id}
      thought={found.thought}
      hostId={found.hostId}
      graph={q.data}
      spaceId={spaceId}
    />
  );
}

function Blank({ text }: { text: string }) {
  return (
    <div className="zp-think-page zp-think-blank" data-testid="thought-page-blank">
      <Icon name="thoughts" size={22} />
      <p>{text}</p>
    </div>
  );
}

interface ViewProps {
  thought: Thought;
  hostId: string;
  graph: GraphData;
  spaceId: string | null;
}

function ThoughtView({ thought, hostId, graph, spaceId }: ViewProps) {
  const { t } = useI18n();
  const engine = useEngine();
  const app = useApp();
  const { go } = useNav();
  const host: EntityRef | null = refOf(graph, hostId);
  const [shown, setShown] = useState<{ status?: string; due?: string }>({});
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [editing, setEditing] = useState<{ title: string; detail: string } | null>(null);
  const [star, setStar] = useState(() => isFavorite(thought.id));
  useEffect(() => onFavoritesChange((ids) => setStar(ids.includes(thought.id))), [thought.id]);
  // A newer version from the graph replaces what was shown while committing.
  useEffect(() => setShown({}), [thought.at, thought.status, thought.due]);

  const status = shown.status ?? thought.status;
  const due = shown.due ?? thought.due;
  const { title, detail } = thoughtDisplay(thought.body);
  const age = useAge()(capturedAt(thought));

  async function commit(rendered: Rendered, undo: () => void): Promise<boolean> {
    setError(null);
    if (!rendered.ok) {
      undo();
      setError(rendered.message);
      return false;
    }
    setBusy(true);
    const outcome = await commitAll(engine, [rendered], spaceId);
    setBusy(false);
    if (!outcome.ok) {
      undo();
      setError(outcome.message);
      return false;
    }
    return true;
  }

  const now = () => new Date().toISOString();
  const setStatus = (s: string) => {
    if (!host || s === status) return;
    setShown((v) => ({ ...v, status: s }));
    void commit(statusChangeRecord({ ...thought, due }, host, s, now()), () =>
      setShown((v) => ({ ...v, status: undefined })),
    );
  };
  const setDue = (d: string) => {
    if (!host || d === due) return;
    setShown((v) => ({ ...v, due: d }));
    void commit(dueChangeRecord({ ...thought, status }, host, d, now()), () =>
      setShown((v) => ({ ...v, due: undefined })),
    );
  };
  const saveEdit = async () => {
    if (!host || !editing) return;
    // The editor shows chips as "@label"; they are written back as chips.
    const labels = chipLabels(thought.body);
    const ok = await commit(
      editThoughtRecord(
        thought,
        host,
        displayToChips(editing.title, labels),
        displayToChips(editing.detail, labels),
        now(),
      ),
      () => {},
    );
    if (ok) setEditing(null);
  };

  const from = continuesFrom(graph, thought.id);
  const then = thought.then
    .map((tid) => findThought(graph, tid))
    .filter((f): f is NonNullable<typeof f> => f !== null);
  const mentions = thought.mentions
    .map((mid) => refOf(graph, mid))
    .filter((r): r is EntityRef => r !== null);
  const openEntity = (eid: string) => go(`/entity?id=${encodeURIComponent(eid)}`);
  const openThought = (tid: string) => go(`/think?id=${encodeURIComponent(tid)}`);

  return (
    <div className="zp-think-page" data-testid="thought-page" data-thought-id={thought.id}>
      <div className="zp-think-top">
        <span
          className="zp-think-type"
          style={{ color: typeColor(thought.type) }}
          data-testid="thought-type"
        >
          <span aria-hidden="true">{typeSigil(thought.type)}</span>
          {thoughtTypeName(t, thought.type)}
        </span>
        {thought.type === "todo" && (
          <>
            <StatusMenu
              status={status}
              onChange={setStatus}
              disabled={!host || busy}
              testId="thought-status"
            />
            <DatePicker
              value={due}
              onChange={setDue}
              placeholder={t("think.due")}
              disabled={!host || busy}
              testId="thought-due"
            />
          </>
        )}
        {age && (
          <span className="zp-think-age" title={capturedAt(thought)}>
            {age}
          </span>
        )}
        <div className="zp-think-actions">
          <button
            type="button"
            className={`zp-icon-btn zp-think-star${star ? " is-on" : ""}`}
            aria-pressed={star}
            aria-label={star ? t("think.unstar") : t("think.star")}
            title={star ? t("think.unstar") : t("think.star")}
            data-testid="thought-star"
            onClick={() => setStar(toggleFavorite(thought.id))}
          >
            {star ? "★" : "☆"}
          </button>
          {!editing && (
            <button
              type="button"
              className="zp-btn"
              disabled={!host}
              data-testid="thought-edit"
              onClick={() => {
                setError(null);
                setEditing({ title, detail });
              }}
            >
              {t("think.edit")}
            </button>
          )}
          <button
            type="button"
            className="zp-btn"
            data-testid="thought-continue"
            onClick={() => app.openCapture({ continueId: thought.id })}
          >
            {t("think.continue")}
          </button>
        </div>
      </div>

      {editing ? (
        <div className="zp-think-editor" data-testid="thought-editor">
          <input
            className="zp-input zp-think-title-input"
            placeholder={t("think.titlePh")}
            aria-label={t("think.titlePh")}
            value={editing.title}
            data-testid="thought-edit-title"
            onChange={(e) =>
              setEditing({ ...editing, title: e.target.value.replace(/[\r\n]+/g, " ") })
            }
          />
          <textarea
            className="zp-think-detail-input"
            placeholder={t("think.detailPh")}
            aria-label={t("think.detailPh")}
            rows={6}
            value={editing.detail}
            data-testid="thought-edit-detail"
            onChange={(e) => setEditing({ ...editing, detail: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
                e.preventDefault();
                void saveEdit();
              }
            }}
          />
          <div className="zp-think-editor-foot">
            <button type="button" className="zp-btn" onClick={() => setEditing(null)}>
              {t("think.cancel")}
            </button>
            <button
              type="button"
              className="zp-btn zp-btn-primary"
              disabled={busy}
              data-testid="thought-edit-save"
              onClick={() => void saveEdit()}
            >
              {t("think.save")}
            </button>
          </div>
        </div>
      ) : (
        <>
          <h1 className="zp-think-title" data-testid="thought-title">
            {title || t("think.untitled")}
          </h1>
          {detail && <p className="zp-think-detail">{detail}</p>}
        </>
      )}
      {error && (
        <p className="zp-error-text zp-think-error" role="alert" data-testid="thought-error">
          {t("think.saveFailed", { message: error })}
        </p>
      )}

      <dl className="zp-think-facts">
        <dt>{t("think.on")}</dt>
        <dd>
          <button
            type="button"
            className="zp-think-link"
            data-testid="thought-host"
            onClick={() => openEntity(hostId)}
          >
            {host ? displayName(host) : hostId}
          </button>
          {thought.author && (
            <span className="zp-muted zp-think-by">
              {t("think.by", { author: thought.author })}
            </span>
          )}
        </dd>
        {mentions.length > 0 && (
          <>
            <dt>{t("think.mentions")}</dt>
            <dd className="zp-think-mentions">
              {mentions.map((m) => (
                <button
                  type="button"
                  key={m.id}
                  className="zp-chip-btn"
                  onClick={() => openEntity(m.id)}
                >
                  {displayName(m)}
                </button>
              ))}
            </dd>
          </>
        )}
      </dl>

      <section className="zp-think-lineage" data-testid="thought-lineage">
        <h2 className="zp-think-h2">{t("think.lineage")}</h2>
        {from && (
          <LineageRow
            arrow={t("think.from")}
            thought={from.thought}
            onOpen={openThought}
            testId="lineage-from"
          />
        )}
        {then.map((f) => (
          <LineageRow
            key={f.thought.id}
            arrow={t("think.then")}
            thought={f.thought}
            onOpen={openThought}
            testId="lineage-then"
          />
        ))}
        {!from && then.length === 0 && <p className="zp-muted">{t("think.noLineage")}</p>}
      </section>
    </div>
  );
}

function LineageRow({
  arrow,
  thought,
  onOpen,
  testId,
}: {
  arrow: string;
  thought: Thought;
  onOpen: (id: string) => void;
  testId: string;
}) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      className="zp-think-lineage-row"
      data-testid={testId}
      onClick={() => onOpen(thought.id)}
    >
      <span className="zp-think-arrow">{arrow}</span>
      <span style={{ color: typeColor(thought.type) }} aria-hidden="true">
        {typeSigil(thought.type)}
      </span>
      <span className="zp-ellipsis">
        {thoughtDisplay(thought.body).title || t("think.untitled")}
      </span>
    </button>
  );
}

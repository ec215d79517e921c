// Creates a project: a name, an optional summary, a status and a target date, committed
// as one structured entity in the active space.
import { useMemo, useState } from "react";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { entityIdOf } from "../../edit/entityRef";
import { useI18n } from "../../i18n/i18n";
import { useApp } from "../AppContext";
import { EVENTS, dispatch } from "../events";
import { useEngine } from "../../engine/EngineProvider";
import { DatePicker } from "../../widgets/DatePicker";
import { Modal } from "../../widgets/Modal";
import "./newProject.css";

const STATUSES = ["proposal", "active", "paused", "shipped", "archived"] as const;

export function NewProjectDialog() {
  const { t } = useI18n();
  const engine = useEngine();
  const app = useApp();
  const graphQ = useEngineQuery(
    "graph.data",
    app.activeSpaceId ? { space_id: app.activeSpaceId } : null,
  );
  const [name, setName] = useState("");
  const [summary, setSummary] = useState("");
  const [status, setStatus] = useState<string>("active");
  const [target, setTarget] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The engine files a name it already knows under that entity; say so before it merges.
  const existing = useMemo(() => {
    const id = entityIdOf(name);
    if (!id) return null;
    return (graphQ.data?.nodes ?? []).find((n) => n.id === id) ?? null;
  }, [graphQ.data, name]);

  async function create() {
    const entity = name.trim();
    if (!entity || busy) return;
    setBusy(true);
    setError(null);
    try {
      const fields: Record<string, string> = { status };
      if (target) fields.valid_until = target;
      const space = app.activeSpaceId ?? undefined;
      const r = await engine.commitStructured({
        entity,
        type: "project",
        fields,
        ...(summary.trim() ? { body: summary.trim() } : {}),
        ...(space ? { space_id: space } : {}),
      });
      app.crystallize("project", entity);
      dispatch(EVENTS.captured, { entity_id: r.entity_id, space });
      app.closeDialog();
    } catch (e) {
      setError((e as Error).message);
    } finally {
      setBusy(false);
    }
  }

  return (
    <Modal label={t("newProject.title")} onClose={app.closeDialog} locked={busy} width={500}>
      <div className="zp-modal-body" data-testid="new-project-dialog">
        <h2 className="zp-modal-title">{t("newProject.title")}</h2>
        <p className="zp-muted">{t("newProject.lede")}</p>
        <input
          className="zp-input zp-new-project-name"
          placeholder={t("newProject.name")}
          aria-label={t("newProject.name")}
          autoFocus
          value={name}
          disabled={busy}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.shiftKey) {
              e.preventDefault();
              void create();
            }
          }}
          data-testid="new-project-name"
        />
        <textarea
          className="zp-input zp-new-project-summary"
          rows={2}
          placeholder={t("newProject.summary.ph")}
          aria-label={t("newProject.summary")}
          value={summary}
          disabled={busy}
          onChange={(e) => setSummary(e.target.value)}
        />
        <div className="zp-new-project-row">
          <div className="zp-chips" role="group" aria-label={t("newProject.status")}>
            {STATUSES.map((s) => (
              <button
                type="button"
                key={s}
                className={`zp-chip is-button${s === status ? " is-active" : ""}`}
                aria-pressed={s === status}
                onClick={() => setStatus(s)}
                disabled={busy}
              >
                {t(`project.status.${s}`)}
              </button>
            ))}
          </div>
          <span className="zp-new-project-target">
            <span aria-hidden="true">◷</span>
            <DatePicker
              value={target}
              onChange={setTarget}
              placeholder={t("newProject.target")}
              disabled={busy}
              testId="new-project-target"
            />
          </span>
        </div>
      </div>
      <div className="zp-modal-foot">
        <span className={error ? "zp-error-text" : "zp-muted"} data-testid="new-project-message">
          {error ??
            (existing
              ? t("newProject.exists", { name: existing.label, type: existing.type ?? "" })
              : "")}
        </span>
        <div className="zp-modal-buttons">
          <button type="button" className="zp-btn" onClick={app.closeDialog} disabled={busy}>
            {t("common.cancel")}
          </button>
          <button
            type="button"
            className="zp-btn zp-btn-primary"
            onClick={() => void create()}
            disabled={busy || !name.trim()}
            data-testid="new-project-create"
          >
            {busy
              ? t("newProject.creating")
              : existing
                ? t("newProject.update")
                : t("newProject.create")}
          </button>
        </div>
      </div>
    </Modal>
  );
}

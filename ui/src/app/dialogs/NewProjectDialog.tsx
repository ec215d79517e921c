// Creates a project: a name, an optional summary, a status and a target date, committed
// as one structured entity in the active space.
import { useState } from "react";
import { useApp } from "../AppContext";
import { EVENTS, dispatch } from "../events";
import { useEngine } from "../../engine/EngineProvider";
import { DatePicker } from "../../widgets/DatePicker";
import { Modal } from "../../widgets/Modal";
import "./newProject.css";

const STATUSES = ["proposal", "active", "paused", "shipped", "archived"] as const;

export function NewProjectDialog() {
  const engine = useEngine();
  const app = useApp();
  const [name, setName] = useState("");
  const [summary, setSummary] = useState("");
  const [status, setStatus] = useState<string>("active");
  const [target, setTarget] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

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
    <Modal label="New project" onClose={app.closeDialog} locked={busy} width={500}>
      <div className="zp-modal-body" data-testid="new-project-dialog">
        <h2 className="zp-modal-title">New project</h2>
        <p className="zp-muted">
          A container in your mind — thoughts connect to it, and across it.
        </p>
        <input
          className="zp-input zp-new-project-name"
          placeholder="Project name"
          aria-label="Project name"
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
          placeholder="Add a short summary… (optional)"
          aria-label="Summary"
          value={summary}
          disabled={busy}
          onChange={(e) => setSummary(e.target.value)}
        />
        <div className="zp-new-project-row">
          <div className="zp-chips" role="group" aria-label="Status">
            {STATUSES.map((s) => (
              <button
                type="button"
                key={s}
                className={`zp-chip is-button${s === status ? " is-active" : ""}`}
                aria-pressed={s === status}
                onClick={() => setStatus(s)}
                disabled={busy}
              >
                {s}
              </button>
            ))}
          </div>
          <span className="zp-new-project-target">
            <span aria-hidden="true">◷</span>
            <DatePicker
              value={target}
              onChange={setTarget}
              placeholder="Target"
              disabled={busy}
              testId="new-project-target"
            />
          </span>
        </div>
      </div>
      <div className="zp-modal-foot">
        <span className={error ? "zp-error-text" : "zp-muted"} data-testid="new-project-message">
          {error ?? ""}
        </span>
        <div className="zp-modal-buttons">
          <button type="button" className="zp-btn" onClick={app.closeDialog} disabled={busy}>
            Cancel
          </button>
          <button
            type="button"
            className="zp-btn zp-btn-primary"
            onClick={() => void create()}
            disabled={busy || !name.trim()}
            data-testid="new-project-create"
          >
            {busy ? "Creating…" : "Create project"}
          </button>
        </div>
      </div>
    </Modal>
  );
}

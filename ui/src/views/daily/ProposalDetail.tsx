// One proposal: what it says, why it was held back, and the decision — confirm (with a
// parent, or unified into a duplicate), edit then confirm, or reject. A failed decision
// leaves the proposal where it is and says why.
import { typeName } from "../../widgets/thoughts/labels";
import { useMemo, useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS, dispatch } from "../../app/events";
import { useEngine } from "../../engine/EngineProvider";
import { useEngineQuery } from "../../engine/useEngineQuery";
import type { ConfirmParams, Proposal } from "../../engine/records";
import { useI18n } from "../../i18n/i18n";
import { EDIT_TYPES, PARENT_ROLES, contextLine, gateOf, sourceName } from "./inboxModel";

export function ProposalDetail(props: {
  spaceId: string;
  proposal: Proposal;
  onDecided: () => void;
}) {
  const { spaceId, proposal: p, onDecided } = props;
  const { t } = useI18n();
  const engine = useEngine();
  const app = useApp();
  const gate = gateOf(p);
  const filed = (p.candidates ?? []).filter(Boolean);
  // A proposal held back for a parent may come without candidates: offer the engine's
  // suggestions for its title, so a parent can be chosen at all.
  const suggestParams = useMemo(
    () =>
      gate === "needs_parent" && filed.length === 0
        ? { space_id: spaceId, text: p.title, k: 4, new_type: p.type }
        : null,
    [gate, filed.length, spaceId, p.title, p.type],
  );
  const suggested = useEngineQuery("graph.suggest_parents", suggestParams);
  const candidates =
    filed.length > 0 ? filed : (suggested.data?.candidates ?? []).map((c) => c.label);
  // A near-duplicate is most likely the entity already there: the merge is chosen first.
  const [mergeInto, setMergeInto] = useState<string | null>(
    gate === "possible_duplicate" ? (filed[0] ?? null) : null,
  );
  const [role, setRole] = useState<string>("derived-from");
  const [parent, setParent] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [edit, setEdit] = useState({ type: p.type, title: p.title, body: p.body ?? "" });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function decide(run: () => Promise<{ type?: string; label?: string } | null>) {
    setBusy(true);
    setError(null);
    try {
      const done = await run();
      if (done?.label) app.crystallize(done.type ?? p.type, done.label);
      onDecided();
      dispatch(EVENTS.inboxChanged);
    } catch (e) {
      setError(t("inbox.failed", { message: (e as Error).message }));
    } finally {
      setBusy(false);
    }
  }

  const confirm = (edits?: ConfirmParams["edits"]) =>
    decide(async () => {
      const params: ConfirmParams = { space_id: spaceId, id: p.id };
      if (edits) params.edits = edits;
      if (gate === "possible_duplicate" && mergeInto) params.merge_into = mergeInto;
      if (gate === "needs_parent" && parent) params.parents = [{ role, target: parent }];
      const r = await engine.confirmCrystallization(params);
      dispatch(EVENTS.captured, { space: spaceId });
      return { type: r.entity_type, label: r.entity_label };
    });

  const reject = () =>
    decide(async () => {
      await engine.rejectCrystallization({ space_id: spaceId, id: p.id });
      return null;
    });

  const source = sourceName(p.source);
  const context = contextLine(p.context);

  return (
    <div className="zp-card zp-proposal" data-testid="proposal-detail">
      <h2 className="zp-inbox-detail-title">{p.title}</h2>
      <div className="zp-muted">
        {typeName(t, p.type)}
        {source ? ` · ${t("inbox.via", { tool: source })}` : ""}
      </div>
      {p.body && <p className="zp-proposal-body">{p.body}</p>}
      {context && <p className="zp-proposal-context">{t("inbox.fromContext", { context })}</p>}

      {gate && (
        <div className="zp-proposal-gate">
          <strong>{t(`inbox.gate.${gate}`)}</strong>
          {/* The engine's repair hint is written for the AI tool; people read the reason. */}
          <span> — {t(`inbox.reason.${gate}`)}</span>
        </div>
      )}

      {gate === "possible_duplicate" && (
        <div className="zp-proposal-choices" role="radiogroup">
          {candidates.map((c) => (
            <label key={c} className="zp-radio">
              <input
                type="radio"
                name={`dup-${p.id}`}
                checked={mergeInto === c}
                onChange={() => setMergeInto(c)}
              />
              {t("inbox.unifyInto", { name: c })}
            </label>
          ))}
          <label className="zp-radio">
            <input
              type="radio"
              name={`dup-${p.id}`}
              checked={mergeInto === null}
              onChange={() => setMergeInto(null)}
            />
            {t("inbox.keepNew")}
          </label>
        </div>
      )}

      {gate === "needs_parent" && (
        <div className="zp-proposal-choices">
          <label className="zp-field-inline">
            <span className="zp-muted">{t("inbox.attachAs")}</span>
            <select
              className="zp-input zp-select"
              value={role}
              onChange={(e) => setRole(e.target.value)}
              aria-label={t("inbox.attachAs")}
            >
              {PARENT_ROLES.map((r) => (
                <option key={r} value={r}>
                  {r}
                </option>
              ))}
            </select>
          </label>
          <div role="radiogroup">
            {candidates.map((c) => (
              <label key={c} className="zp-radio">
                <input
                  type="radio"
                  name={`parent-${p.id}`}
                  checked={parent === c}
                  onChange={() => setParent(c)}
                />
                {c}
              </label>
            ))}
            <label className="zp-radio">
              <input
                type="radio"
                name={`parent-${p.id}`}
                checked={parent === null}
                onChange={() => setParent(null)}
              />
              {t("inbox.standalone")}
            </label>
          </div>
        </div>
      )}

      {editing ? (
        <form
          className="zp-proposal-edit"
          onSubmit={(e) => {
            e.preventDefault();
            void confirm({ title: edit.title.trim(), body: edit.body, type: edit.type });
          }}
        >
          <div className="zp-chips" role="radiogroup" aria-label={t("inbox.edit.type")}>
            {EDIT_TYPES.map((k) => (
              <button
                type="button"
                key={k}
                role="radio"
                aria-checked={edit.type === k}
                className={`zp-chip is-button${edit.type === k ? " is-active" : ""}`}
                onClick={() => setEdit({ ...edit, type: k })}
              >
                {typeName(t, k)}
              </button>
            ))}
          </div>
          <label className="zp-field">
            <span>{t("inbox.edit.title")}</span>
            <input
              className="zp-input"
              value={edit.title}
              onChange={(e) => setEdit({ ...edit, title: e.target.value })}
            />
          </label>
          <label className="zp-field">
            <span>{t("inbox.edit.body")}</span>
            <textarea
              className="zp-input zp-textarea"
              rows={4}
              value={edit.body}
              onChange={(e) => setEdit({ ...edit, body: e.target.value })}
            />
          </label>
          <div className="zp-inbox-actions">
            <button type="submit" className="zp-btn zp-btn-primary" disabled={busy}>
              {t("inbox.confirm")}
            </button>
            <button type="button" className="zp-btn" onClick={() => setEditing(false)}>
              {t("inbox.edit.cancel")}
            </button>
          </div>
        </form>
      ) : (
        <div className="zp-inbox-actions">
          <button
            type="button"
            className="zp-btn zp-btn-primary"
            disabled={busy}
            onClick={() => void confirm()}
            data-testid="proposal-confirm"
          >
            {gate === "possible_duplicate" && mergeInto ? t("inbox.unify") : t("inbox.confirm")}
          </button>
          <button
            type="button"
            className="zp-btn zp-btn-danger"
            disabled={busy}
            onClick={() => void reject()}
            data-testid="proposal-reject"
          >
            {t("inbox.reject")}
          </button>
          <button type="button" className="zp-btn" disabled={busy} onClick={() => setEditing(true)}>
            {t("inbox.edit")}
          </button>
        </div>
      )}
      {error && (
        <div className="zp-error-text" role="alert" data-testid="proposal-error">
          {error}
        </div>
      )}
    </div>
  );
}

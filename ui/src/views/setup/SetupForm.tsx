// The first-run setup form: the user's own node, their projects and people, etched as
// commits into the active space. Later, or an empty form, just marks the space onboarded.
import { useState } from "react";
import { useApp } from "../../app/AppContext";
import { EVENTS, dispatch } from "../../app/events";
import { KEYS, writeKey } from "../../app/storage";
import { useEngine } from "../../engine/EngineProvider";
import { useI18n } from "../../i18n/i18n";
import { Modal } from "../../widgets/Modal";
import "./setup.css";
import { cleanName, setupRecords } from "./setupRecords";

export function SetupForm() {
  const { t } = useI18n();
  const engine = useEngine();
  const app = useApp();
  const [answers, setAnswers] = useState({ name: "", role: "", projects: "", people: "" });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const records = setupRecords(answers);
  const set = (k: keyof typeof answers) => (v: string) => setAnswers((a) => ({ ...a, [k]: v }));

  function finish() {
    const space = app.activeSpaceId;
    if (space) writeKey(KEYS.onboarded(space), "1");
    dispatch(EVENTS.inboxChanged);
    app.closeDialog();
  }

  async function etch() {
    setError(null);
    setBusy(true);
    let sent = 0;
    try {
      // The name typed here is the person's name and the author of their commits, also
      // where git has no identity configured.
      const name = cleanName(answers.name);
      if (name) await engine.setIdentity(name);
      for (const r of records) {
        await engine.commit({
          ...r,
          ...(app.activeSpaceId ? { space_id: app.activeSpaceId } : {}),
        });
        sent++;
      }
    } catch (e) {
      setError((e as Error).message);
      return;
    } finally {
      setBusy(false);
      // The frame reloads its counters on "captured".
      if (sent > 0) dispatch(EVENTS.captured);
    }
    finish();
  }

  const field = (
    key: keyof typeof answers,
    label: string,
    opts: { ph: string; hint?: string; area?: boolean; focus?: boolean },
  ) => {
    const id = `zp-setup-${key}`;
    const common = {
      id,
      className: "zp-input",
      placeholder: t(opts.ph),
      value: answers[key],
      disabled: busy,
      "data-testid": `setup-${key}`,
    };
    return (
      <div className="zp-setup-field">
        <label className="zp-field-label" htmlFor={id}>
          {t(label)}
        </label>
        {opts.area ? (
          <textarea {...common} rows={3} onChange={(e) => set(key)(e.target.value)} />
        ) : (
          <input
            {...common}
            autoFocus={opts.focus}
            onChange={(e) => set(key)(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && records.length > 0 && !busy) void etch();
            }}
          />
        )}
        {opts.hint && <div className="zp-field-hint">{t(opts.hint)}</div>}
      </div>
    );
  };

  return (
    <Modal label={t("onb.eyebrow")} onClose={app.closeDialog} locked={busy} width={540}>
      <div className="zp-modal-body zp-setup" data-testid="setup-form">
        <div className="zp-eyebrow">{t("onb.eyebrow")}</div>
        <p className="zp-setup-desc">{t("onb.desc")}</p>
        {field("name", "onb.name", { ph: "onb.name.ph", hint: "onb.name.hint", focus: true })}
        {field("role", "onb.role", { ph: "onb.role.ph" })}
        {field("projects", "onb.projects", {
          ph: "onb.projects.ph",
          hint: "onb.projects.hint",
          area: true,
        })}
        {field("people", "onb.people", { ph: "onb.people.ph", hint: "onb.people.hint" })}
        {error && (
          <div className="zp-error-text zp-setup-error" role="alert" data-testid="setup-error">
            {error}
          </div>
        )}
      </div>
      <div className="zp-modal-foot is-end">
        <div className="zp-modal-buttons">
          <button type="button" className="zp-btn" onClick={finish} disabled={busy}>
            {t("onb.later")}
          </button>
          <button
            type="button"
            className="zp-btn zp-btn-primary"
            onClick={() => void etch()}
            disabled={busy || records.length === 0}
            data-testid="setup-etch"
          >
            {busy
              ? t("onb.busy")
              : records.length
                ? t("onb.etch", { n: records.length })
                : t("onb.fill")}
          </button>
        </div>
      </div>
    </Modal>
  );
}

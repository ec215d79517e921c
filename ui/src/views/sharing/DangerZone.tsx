// "Danger zone": deleting the space moves it to the trash after the id is typed exactly.
import { useState } from "react";
import { useApp } from "../../app/AppContext";
import { useEngine } from "../../engine/EngineProvider";
import { useI18n } from "../../i18n/i18n";
import { errorText } from "../../edit/errorText";

export function DangerZone({ spaceId }: { spaceId: string }) {
  const engine = useEngine();
  const app = useApp();
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const matches = typed.trim() === spaceId.trim();

  function close() {
    setOpen(false);
    setTyped("");
    setError(null);
  }

  async function remove() {
    if (!matches || busy) return;
    setBusy(true);
    setError(null);
    try {
      await engine.deleteSpace(spaceId, typed.trim());
      await app.refreshSpaces();
      app.bumpRefresh();
      close();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  }

  const [before, after] = t("space.delete.confirm").split("{space}");
  return (
    <section className="zp-card zp-danger" data-testid="space-danger">
      <div className="zp-eyebrow">{t("space.danger.eyebrow")}</div>
      <h3 className="zp-space-card-title">{t("space.danger.title")}</h3>
      <p>{t("space.danger.line", { trash: "~/.zephol/_trash/", mv: "mv" })}</p>
      {!open ? (
        <button
          type="button"
          className="zp-btn zp-btn-danger"
          onClick={() => setOpen(true)}
          data-testid="space-delete"
        >
          {t("space.delete")}
        </button>
      ) : (
        <div className="zp-danger-confirm">
          <div className="zp-muted">
            {before}
            <code className="zp-mono">{spaceId}</code>
            {after}
          </div>
          <input
            autoFocus
            className="zp-input zp-mono"
            placeholder={spaceId}
            aria-label={spaceId}
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && void remove()}
            data-testid="space-delete-input"
          />
          <div>
            <button
              type="button"
              className="zp-btn zp-btn-danger"
              disabled={!matches || busy}
              onClick={() => void remove()}
              data-testid="space-delete-go"
            >
              {busy ? t("space.deleting") : t("space.delete.go")}
            </button>
            <button type="button" className="zp-btn" disabled={busy} onClick={close}>
              {t("common.cancel")}
            </button>
          </div>
          {error && (
            <div className="zp-error-text" role="alert">
              {error}
            </div>
          )}
        </div>
      )}
    </section>
  );
}

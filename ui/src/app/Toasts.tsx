// The corner notices: what was crystallized, and what was just done with an Undo for it.
import { useState } from "react";
import { useI18n } from "../i18n/i18n";
import { useApp, type Toast } from "./AppContext";

function typeLabel(type: string): string {
  return type ? type.charAt(0).toUpperCase() + type.slice(1) : "";
}

export function Toasts() {
  const { toasts } = useApp();
  const { t } = useI18n();
  return (
    <div className="zp-toasts" aria-live="polite">
      {toasts.map((toast) =>
        toast.text !== undefined ? (
          <Notice key={toast.id} toast={toast} />
        ) : (
          <div key={toast.id} className="zp-toast" data-testid="toast">
            <span className="zp-toast-dot" aria-hidden="true" />
            <strong>{t("toast.crystallized")}</strong>
            {" · "}
            <span className="zp-toast-type">{typeLabel(toast.type)}</span> {toast.label}
          </div>
        ),
      )}
    </div>
  );
}

function Notice({ toast }: { toast: Toast }) {
  const { t } = useI18n();
  const { dismissToast } = useApp();
  const [state, setState] = useState<"idle" | "undoing" | "failed">("idle");
  async function undo() {
    if (!toast.undo) return;
    setState("undoing");
    const ok = await toast.undo().catch(() => false);
    if (ok) dismissToast(toast.id);
    else setState("failed");
  }
  return (
    <div className="zp-toast" data-testid="toast" role={state === "failed" ? "alert" : undefined}>
      <span className="zp-toast-text">
        {state === "failed" ? t("toast.undo.failed") : toast.text}
      </span>
      {toast.undo && state !== "failed" && (
        <button
          type="button"
          className="zp-btn zp-btn-ghost zp-toast-undo"
          disabled={state === "undoing"}
          onClick={() => void undo()}
          data-testid="toast-undo"
        >
          {state === "undoing" ? "…" : t("toast.undo")}
        </button>
      )}
      <button
        type="button"
        className="zp-icon-btn"
        aria-label={t("toast.close")}
        onClick={() => dismissToast(toast.id)}
      >
        ×
      </button>
    </div>
  );
}

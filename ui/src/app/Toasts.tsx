import { useI18n } from "../i18n/i18n";
import { useApp } from "./AppContext";

function typeLabel(type: string): string {
  return type ? type.charAt(0).toUpperCase() + type.slice(1) : "";
}

export function Toasts() {
  const { toasts } = useApp();
  const { t } = useI18n();
  return (
    <div className="zp-toasts" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} className="zp-toast" data-testid="toast">
          <span className="zp-toast-dot" aria-hidden="true" />
          <strong>{t("toast.crystallized")}</strong>
          {" · "}
          <span className="zp-toast-type">{typeLabel(toast.type)}</span> {toast.label}
        </div>
      ))}
    </div>
  );
}

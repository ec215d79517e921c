// A reusable block for a view that failed: what failed, a reassuring line, an action,
// and the raw failure text behind a toggle.
import { useState } from "react";
import { useI18n } from "../i18n/i18n";
import { Icon } from "./Icon";

export interface ErrorViewProps {
  headline: string;
  line?: string;
  action?: string;
  onAction?: () => void;
  detail?: string | null;
  compact?: boolean;
}

export function ErrorView({ headline, line, action, onAction, detail, compact }: ErrorViewProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  return (
    <div
      className={`zp-error${compact ? " is-compact" : ""}`}
      role="alert"
      data-testid="error-view"
    >
      <div className="zp-error-head">
        <Icon name="alert" />
        <strong>{headline}</strong>
      </div>
      <p>{line ?? t("err.line")}</p>
      <div className="zp-error-actions">
        {onAction ? (
          <button type="button" className="zp-btn" onClick={onAction}>
            {action ?? t("err.retry")}
          </button>
        ) : null}
        {detail ? (
          <button
            type="button"
            className="zp-link"
            aria-expanded={open}
            onClick={() => setOpen((v) => !v)}
          >
            {t("err.detail")}
            {open ? "▴" : "▾"}
          </button>
        ) : null}
      </div>
      {detail && open ? <pre className="zp-error-detail">{detail}</pre> : null}
    </div>
  );
}

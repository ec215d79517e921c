// The foot of the edit dialogs (entity page, profile): the message line (a refusal or the engine's
// failure in red, else a hint), Cancel, and the confirming button.
import { useI18n } from "../i18n/i18n";

export function DialogFoot(props: {
  /** Prefix of the test ids: `<id>-message` and `<id>-<confirmId>`. */
  id: string;
  confirmId: string;
  confirmLabel: string;
  message: string | null;
  hint?: string;
  busy: boolean;
  confirmDisabled?: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  const { t } = useI18n();
  const { message, busy } = props;
  return (
    <div className="zp-modal-foot">
      <span className={message ? "zp-error-text" : "zp-muted"} data-testid={`${props.id}-message`}>
        {message ?? (busy ? t("edit.saving") : (props.hint ?? ""))}
      </span>
      <div className="zp-modal-buttons">
        <button type="button" className="zp-btn" onClick={props.onCancel} disabled={busy}>
          {t("edit.cancel")}
        </button>
        <button
          type="button"
          className="zp-btn zp-btn-primary"
          data-testid={`${props.id}-${props.confirmId}`}
          onClick={props.onConfirm}
          disabled={busy || props.confirmDisabled}
        >
          {props.confirmLabel}
        </button>
      </div>
    </div>
  );
}

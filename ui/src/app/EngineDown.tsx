import { useI18n } from "../i18n/i18n";
import { Icon } from "../widgets/Icon";

export function EngineDown({ onRetry, detail }: { onRetry: () => void; detail: string | null }) {
  const { t } = useI18n();
  return (
    <div className="zp-down" data-testid="engine-down" role="alert">
      <div className="zp-drag-strip" />
      <div className="zp-down-card">
        <div className="zp-down-icon" aria-hidden="true">
          <Icon name="alert" size={22} />
        </div>
        <h1>{t("down.title")}</h1>
        <p>{t("down.line")}</p>
        <button type="button" className="zp-btn zp-btn-primary" onClick={onRetry} autoFocus>
          <Icon name="refresh" />
          {t("down.retry")}
        </button>
        {detail ? <p className="zp-down-detail">{detail}</p> : null}
      </div>
    </div>
  );
}

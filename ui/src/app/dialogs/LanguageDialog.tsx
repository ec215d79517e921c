// First run: pick the interface language, then go on to connect AI tools.
import { useI18n } from "../../i18n/i18n";
import { useApp } from "../AppContext";
import { Icon } from "../../widgets/Icon";
import { Modal } from "../../widgets/Modal";

export function LanguageDialog() {
  const { t, locale, setLocale } = useI18n();
  const app = useApp();
  const choices = [
    { id: "en" as const, label: "English", note: "Default" },
    { id: "ko" as const, label: "한국어", note: "Korean" },
  ];
  return (
    <Modal label={t("lang.title")} locked width={440}>
      <div className="zp-modal-body" data-testid="language-dialog">
        <div className="zp-eyebrow">ZEPHOL</div>
        <h2 className="zp-modal-title">{t("lang.title")}</h2>
        <p className="zp-muted">{t("lang.subtitle")}</p>
        <div className="zp-choice-list">
          {choices.map((c) => (
            <button
              type="button"
              key={c.id}
              className={`zp-choice${locale === c.id ? " is-active" : ""}`}
              onClick={() => setLocale(c.id)}
              aria-pressed={locale === c.id}
            >
              <span className="zp-choice-text">
                <strong>{c.label}</strong>
                <small>{c.note}</small>
              </span>
              {locale === c.id ? <Icon name="check" /> : null}
            </button>
          ))}
        </div>
      </div>
      <div className="zp-modal-foot is-end">
        <button
          type="button"
          className="zp-btn zp-btn-primary"
          onClick={() => app.openDialog("connectFirst")}
        >
          {t("lang.continue")}
        </button>
      </div>
    </Modal>
  );
}

// "?": the keyboard shortcuts, one per row.
import { useI18n } from "../../i18n/i18n";
import { Modal } from "../../widgets/Modal";
import { useApp } from "../AppContext";
import { SHORTCUT_LIST } from "../keyboard";

export function KeysDialog() {
  const { t } = useI18n();
  const { closeDialog } = useApp();
  return (
    <Modal label={t("keys.title")} onClose={closeDialog} width={420}>
      <div className="zp-modal-body" data-testid="keys-dialog">
        <h2 className="zp-modal-title">{t("keys.title")}</h2>
        <dl className="zp-keys">
          {SHORTCUT_LIST.map(([keys, what]) => (
            <div key={keys} className="zp-keys-row">
              <dt>
                <kbd className="zp-hint">{keys}</kbd>
              </dt>
              <dd>{t(what)}</dd>
            </div>
          ))}
        </dl>
      </div>
      <div className="zp-modal-foot is-end">
        <button type="button" className="zp-btn" onClick={closeDialog}>
          {t("common.close")}
        </button>
      </div>
    </Modal>
  );
}

// Dialogs whose content arrives with their screens: a finished-looking shell that says
// what the dialog is for and closes cleanly.
import { useI18n } from "../../i18n/i18n";
import { useApp, type DialogId } from "../AppContext";
import { Icon } from "../../widgets/Icon";
import { Modal } from "../../widgets/Modal";

const COPY: Partial<
  Record<DialogId, { icon: string; eyebrow: string; title: string; line: string }>
> = {
  capture: {
    icon: "thoughts",
    eyebrow: "Capture",
    title: "Capture a thought",
    line: "A note, a question, a decision — attached to what it is about.",
  },
  newLens: {
    icon: "lens",
    eyebrow: "New lens",
    title: "New lens",
    line: "A saved view — name it, set the filters, see only that slice.",
  },
  packs: {
    icon: "pack",
    eyebrow: "Packs",
    title: "Packs",
    line: "Your mind in one file. Own it, carry it, hand it to anyone.",
  },
};

export function ComingDialog({ id }: { id: DialogId }) {
  const { t } = useI18n();
  const app = useApp();
  const copy = COPY[id];
  if (!copy) return null;
  return (
    <Modal label={copy.title} onClose={app.closeDialog} width={480}>
      <div className="zp-modal-body" data-testid={`dialog-${id}`}>
        <div className="zp-modal-icon" aria-hidden="true">
          <Icon name={copy.icon} size={20} />
        </div>
        <div className="zp-eyebrow">{copy.eyebrow}</div>
        <h2 className="zp-modal-title">{copy.title}</h2>
        <p className="zp-muted">{copy.line}</p>
      </div>
      <div className="zp-modal-foot is-end">
        <button type="button" className="zp-btn" onClick={app.closeDialog}>
          {t("common.close")}
        </button>
      </div>
    </Modal>
  );
}

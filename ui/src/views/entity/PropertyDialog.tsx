// Adds a property, or edits one: name, value and its visibility. A property that is not
// open is written in one commit with its tier, so its value is never stored open.
import { useState } from "react";
import type { EntityRef } from "../../edit/entityRef";
import { fieldSet, fieldSetWithTier } from "../../edit/operations";
import { normaliseFieldName, propertyNameError } from "../../edit/validation";
import type { VisibilityTier } from "../../edit/types";
import { useI18n } from "../../i18n/i18n";
import { Modal } from "../../widgets/Modal";
import { DialogFoot } from "../../widgets/DialogFoot";
import type { Edit } from "../../widgets/useEdit";

const TIERS: VisibilityTier[] = ["open", "masked", "secret"];

export function PropertyDialog(props: {
  entity: EntityRef;
  edit: Edit;
  initial?: { name: string; value: string; tier: VisibilityTier };
  onClose: () => void;
}) {
  const { t } = useI18n();
  const { entity, edit, initial, onClose } = props;
  const [name, setName] = useState(initial?.name ?? "");
  const [value, setValue] = useState(initial?.value ?? "");
  const [tier, setTier] = useState<VisibilityTier>(initial?.tier ?? "open");
  const [problem, setProblem] = useState<string | null>(null);
  const stored = normaliseFieldName(name);
  const editing = !!initial;

  async function save() {
    setProblem(null);
    const nameProblem = editing ? null : propertyNameError(stored);
    if (nameProblem) {
      setProblem(nameProblem);
      return;
    }
    // A value that is not open is always written together with its tier, so no commit
    // ever holds it open; an edit keeps the field's tier.
    const rendered =
      tier === "open"
        ? fieldSet(entity, stored, value)
        : fieldSetWithTier(entity, stored, value, tier);
    if (!rendered.ok) {
      setProblem(rendered.message);
      return;
    }
    if (await edit.run([rendered])) onClose();
  }

  const message = problem ?? edit.error;
  return (
    <Modal label={t(editing ? "prop.edit.title" : "prop.add.title")} onClose={onClose} width={460}>
      <div className="zp-modal-body" data-testid="property-dialog">
        <h2 className="zp-modal-title">{t(editing ? "prop.edit.title" : "prop.add.title")}</h2>
        <label className="zp-field-label" htmlFor="zp-prop-name">
          {t("prop.name")}
        </label>
        <input
          id="zp-prop-name"
          className="zp-input"
          data-testid="property-name"
          value={name}
          disabled={editing}
          autoFocus={!editing}
          placeholder={t("prop.name.ph")}
          onChange={(e) => setName(e.target.value)}
        />
        {!editing && stored && stored !== name.trim() ? (
          <div className="zp-field-hint zp-mono">{t("prop.storedAs", { name: stored })}</div>
        ) : null}
        <label className="zp-field-label" htmlFor="zp-prop-value">
          {t("prop.value")}
        </label>
        <input
          id="zp-prop-value"
          className="zp-input"
          data-testid="property-value"
          value={value}
          autoFocus={editing}
          onChange={(e) => setValue(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && !edit.busy && void save()}
        />
        {!editing ? (
          <>
            <div className="zp-field-label">{t("prop.visibility")}</div>
            <div className="zp-segmented" role="radiogroup" aria-label={t("prop.visibility")}>
              {TIERS.map((x) => (
                <button
                  type="button"
                  role="radio"
                  aria-checked={tier === x}
                  key={x}
                  data-testid={`property-tier-${x}`}
                  className={tier === x ? "is-active" : ""}
                  onClick={() => setTier(x)}
                >
                  {t(`prop.tier.${x}`)}
                </button>
              ))}
            </div>
            <div className="zp-field-hint">{t(`prop.tier.${tier}.hint`)}</div>
          </>
        ) : null}
      </div>
      <DialogFoot
        id="property"
        confirmId="save"
        confirmLabel={t("edit.save")}
        message={message}
        busy={edit.busy}
        onCancel={onClose}
        onConfirm={() => void save()}
      />
    </Modal>
  );
}

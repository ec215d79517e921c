// The entity's header: sigil, the label (click to rename), the type menu, the layer
// badge, the card's flags, the status and age line, and the principal star.
import { typeDefName, typeName } from "../../widgets/thoughts/labels";
import { useState } from "react";
import { ageShort } from "../../edit/dates";
import { entityRename, entitySetType, importanceSet } from "../../edit/operations";
import { WIDE_TYPE_KEYS } from "../../edit/types";
import { useI18n } from "../../i18n/i18n";
import { useDismiss } from "../../widgets/useDismiss";
import type { EntityModel } from "./entityModel";
import type { Edit } from "../../widgets/useEdit";

export function EntityHeader({ model, edit }: { model: EntityModel; edit: Edit }) {
  const { t } = useI18n();
  const [renaming, setRenaming] = useState(false);
  const [draft, setDraft] = useState(model.title);
  const [typeMenu, setTypeMenu] = useState(false);
  const menuRef = useDismiss<HTMLSpanElement>(typeMenu, () => setTypeMenu(false));
  const { ref, type } = model;

  async function rename() {
    const next = draft.trim();
    if (!next || next === model.title) {
      setRenaming(false);
      return;
    }
    if (await edit.run([entityRename(ref, next)])) setRenaming(false);
  }

  const age = model.createdAt ? ageShort(model.createdAt, new Date(), "en") : "";
  const shownAge = model.createdAt ? ageShort(model.createdAt) : "";
  return (
    <header className="zp-entity-head" data-testid="entity-header">
      <span className="zp-entity-sigil" style={{ color: type.color }} aria-hidden="true">
        {type.sigil}
      </span>
      <div className="zp-entity-titles">
        {renaming ? (
          <input
            className="zp-input zp-entity-rename"
            aria-label={t("entity.rename")}
            data-testid="entity-rename"
            autoFocus
            value={draft}
            onChange={(e) => setDraft(e.target.value)}
            onBlur={() => void rename()}
            onKeyDown={(e) => {
              if (e.key === "Enter") void rename();
              if (e.key === "Escape") {
                setDraft(model.title);
                setRenaming(false);
                edit.clear();
              }
            }}
          />
        ) : (
          <h1
            className="zp-page-title zp-entity-title"
            data-testid="entity-title"
            // A name folded to three lines shows whole on hover.
            title={
              model.title.length > 80
                ? `${model.title}\n${t("entity.rename.tip")}`
                : t("entity.rename.tip")
            }
            onClick={() => {
              setDraft(model.title);
              setRenaming(true);
            }}
          >
            {model.title}
          </h1>
        )}
        <div className="zp-entity-badges">
          <span className="zp-popover-anchor" ref={menuRef}>
            <button
              type="button"
              className="zp-chip is-button"
              data-testid="entity-type"
              aria-haspopup="menu"
              aria-expanded={typeMenu}
              onClick={() => setTypeMenu((v) => !v)}
            >
              <span className="zp-chip-dot" style={{ background: type.color }} />
              {typeDefName(t, type)}
            </button>
            {typeMenu && (
              <div className="zp-menu zp-entity-type-menu" role="menu">
                {WIDE_TYPE_KEYS.map((key) => (
                  <button
                    type="button"
                    role="menuitem"
                    key={key}
                    className={`zp-menu-item${key === type.key ? " is-active" : ""}`}
                    onClick={() => {
                      setTypeMenu(false);
                      if (key !== type.key) void edit.run([entitySetType(ref, key)]);
                    }}
                  >
                    {typeName(t, key)}
                  </button>
                ))}
              </div>
            )}
          </span>
          <span className={`zp-chip is-layer is-${model.layer}`}>
            {model.layer === "knowing" ? t("entity.layer.knowing") : t("entity.layer.subject")}
          </span>
          {model.flags.map((f) => (
            <span key={f} className={`zp-chip is-flag is-${f}`}>
              {f.toUpperCase()}
            </span>
          ))}
        </div>
        <div className="zp-entity-meta zp-muted">
          {model.status ? <span>{model.status}</span> : null}
          {age ? (
            <span>
              {age === "now" ? t("entity.created.now") : t("entity.created", { age: shownAge })}
            </span>
          ) : null}
        </div>
      </div>
      <button
        type="button"
        className={`zp-icon-btn zp-entity-star${model.principal ? " is-on" : ""}`}
        data-testid="entity-star"
        aria-pressed={model.principal}
        title={model.principal ? t("entity.unstar") : t("entity.star")}
        onClick={() => void edit.run([importanceSet(ref, "principal", !model.principal)])}
      >
        {model.principal ? "★" : "☆"}
      </button>
    </header>
  );
}

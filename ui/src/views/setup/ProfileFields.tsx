// The Profile page's properties: each field with its export toggle and an inline editor,
// and an add row that shows the ZMD line it will write.
import { useState } from "react";
import type { PropertyRow } from "../../edit/entityFacts";
import type { EntityRef } from "../../edit/entityRef";
import { fieldSet, fieldVisibility } from "../../edit/operations";
import { normaliseFieldName, propertyNameError } from "../../edit/validation";
import { useI18n } from "../../i18n/i18n";
import type { Edit } from "../../widgets/useEdit";
import { TIER_TIPS, toggledTier } from "./profileModel";

function FieldEditor(props: {
  name: string;
  value: string;
  fixedName?: boolean;
  confirm: string;
  edit: Edit;
  onSave: (name: string, value: string) => Promise<boolean>;
  onCancel: () => void;
}) {
  const [name, setName] = useState(props.name);
  const [value, setValue] = useState(props.value);
  const [problem, setProblem] = useState<string | null>(null);
  const { t } = useI18n();

  async function save() {
    setProblem(null);
    if (!name.trim()) return setProblem(t("profile.field.noName"));
    if (!value.trim()) return setProblem(t("profile.field.noValue"));
    // A new field may not take a name the graph reads itself ("self", "type", …).
    const reserved = props.fixedName ? null : propertyNameError(name);
    if (reserved) return setProblem(reserved);
    if (await props.onSave(name, value)) {
      setName(props.name);
      setValue(props.value);
    }
  }
  const keys = (e: React.KeyboardEvent) => {
    if (e.key === "Enter") void save();
    if (e.key === "Escape") {
      e.stopPropagation();
      props.onCancel();
    }
  };
  const message = problem ?? props.edit.error;
  return (
    <div className="zp-prof-editor" data-testid="profile-field-editor">
      <div className="zp-input-row">
        <input
          className="zp-input zp-prof-name"
          placeholder={t("profile.field.name")}
          aria-label={t("profile.field.name")}
          value={name}
          disabled={props.fixedName || props.edit.busy}
          autoFocus={!props.fixedName}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={keys}
          data-testid="profile-field-name"
        />
        <input
          className="zp-input"
          placeholder={t("profile.field.value")}
          aria-label={t("profile.field.value")}
          value={value}
          disabled={props.edit.busy}
          autoFocus={props.fixedName}
          onChange={(e) => setValue(e.target.value)}
          onKeyDown={keys}
          data-testid="profile-field-value"
        />
        <button
          type="button"
          className="zp-btn zp-btn-primary"
          disabled={props.edit.busy}
          onClick={() => void save()}
          data-testid="profile-field-save"
        >
          {props.confirm}
        </button>
        <button type="button" className="zp-btn" onClick={props.onCancel}>
          {t("common.cancel")}
        </button>
      </div>
      {!props.fixedName && (
        <div className="zp-field-hint zp-mono">
          {t("profile.field.savedAs")}{" "}
          {`>>${normaliseFieldName(name) || "field"}: ${value.trim() || "value"}`}
        </div>
      )}
      {message && <div className="zp-error-text zp-prof-problem">{message}</div>}
    </div>
  );
}

export function ProfileFields({
  entity,
  rows,
  edit,
}: {
  entity: EntityRef;
  rows: PropertyRow[];
  edit: Edit;
}) {
  const { t } = useI18n();
  const [adding, setAdding] = useState(false);
  const [editing, setEditing] = useState<string | null>(null);

  const commitField = async (name: string, value: string) => {
    const rendered = fieldSet(entity, name, value);
    return edit.run([rendered]);
  };

  return (
    <section className="zp-card zp-prof-section" data-testid="profile-props">
      <div className="zp-prof-section-head">
        <h2>{t("profile.props")}</h2>
        <button
          type="button"
          className="zp-link"
          onClick={() => {
            edit.clear();
            setAdding(true);
          }}
          data-testid="profile-add-prop"
        >
          + {t("profile.addProp")}
        </button>
      </div>
      {rows.length === 0 && !adding && <p className="zp-muted">{t("profile.propsEmpty")}</p>}
      <ul className="zp-prof-rows">
        {rows.map((r) =>
          editing === r.name ? (
            <li key={r.name}>
              <FieldEditor
                name={r.name}
                value={r.value}
                fixedName
                confirm={t("edit.save")}
                edit={edit}
                onSave={async (n, v) => {
                  const ok = await commitField(n, v);
                  if (ok) setEditing(null);
                  return ok;
                }}
                onCancel={() => setEditing(null)}
              />
            </li>
          ) : (
            <li key={r.name} className="zp-prof-row" data-testid={`profile-prop-${r.name}`}>
              <span className="zp-prof-key">{r.name}</span>
              <span className="zp-prof-value">{r.value}</span>
              <button
                type="button"
                className={`zp-tier is-${r.tier}`}
                title={t(TIER_TIPS[r.tier])}
                aria-label={t(TIER_TIPS[r.tier])}
                disabled={r.tier === "secret" || edit.busy}
                onClick={() => {
                  const tier = toggledTier(r.tier);
                  if (tier) void edit.run([fieldVisibility(entity, r.name, tier)]);
                }}
                data-testid={`profile-tier-${r.name}`}
                data-tier={r.tier}
              >
                {r.tier === "open" ? "◉" : r.tier === "masked" ? "◌" : "⊘"}
              </button>
              <button
                type="button"
                className="zp-link"
                onClick={() => {
                  edit.clear();
                  setEditing(r.name);
                }}
              >
                {t("profile.edit")}
              </button>
            </li>
          ),
        )}
      </ul>
      {adding && (
        <FieldEditor
          name=""
          value=""
          confirm={t("profile.field.add")}
          edit={edit}
          onSave={commitField}
          onCancel={() => setAdding(false)}
        />
      )}
    </section>
  );
}

// "Properties": every field with its tier and value trail. Selected fields get the
// selection bar: Edit, Mask/Show, History, Export and Delete. A delete leaves a notice
// with Undo, which writes the fields back with the values and tiers they had.
import { readableKey } from "../../edit/readable";
import { LongText } from "../../widgets/LongText";
import { useState } from "react";
import { exportText, visibilityToggle, type PropertyRow } from "../../edit/entityFacts";
import { ageShort } from "../../edit/dates";
import { useApp } from "../../app/AppContext";
import { commitAll } from "../../edit/commit";
import { fieldDelete, fieldsRestore, fieldVisibility } from "../../edit/operations";
import { useEngine } from "../../engine/EngineProvider";
import { useI18n } from "../../i18n/i18n";
import type { EntityModel } from "./entityModel";
import { PropertyDialog } from "./PropertyDialog";
import { SectionHead } from "./SectionHead";
import { useEdit, type Edit } from "../../widgets/useEdit";

// Masked and secret values stay hidden on screen until asked for, one field at a time.
function shownValue(row: PropertyRow, revealed: boolean): string {
  return row.tier === "open" || revealed ? row.value : "••••••••";
}

export function PropertiesSection({ model }: { model: EntityModel }) {
  const edit = useEdit();
  const { t } = useI18n();
  const engine = useEngine();
  const app = useApp();
  const [selected, setSelected] = useState<string[]>([]);
  const [dialog, setDialog] = useState<"add" | PropertyRow | null>(null);
  const [trail, setTrail] = useState<PropertyRow | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [revealed, setRevealed] = useState<string | null>(null);
  const rows = model.properties;
  const chosen = rows.filter((r) => selected.includes(r.name));
  const toggle = visibilityToggle(chosen);

  const pick = (name: string) =>
    setSelected((s) => (s.includes(name) ? s.filter((n) => n !== name) : [...s, name]));

  async function run(rendered: Parameters<Edit["run"]>[0]): Promise<boolean> {
    setNote(null);
    const ok = await edit.run(rendered);
    if (ok) setSelected([]);
    return ok;
  }

  async function remove(fields: readonly PropertyRow[]) {
    if (!(await run(fields.map((r) => fieldDelete(model.ref, r.name))))) return;
    const { ref, title } = model;
    const space = app.activeSpaceId;
    const kept = fields.map(({ name, value, tier }) => ({ name, value, tier }));
    const text =
      kept.length === 1
        ? t("prop.deleted.one", { field: readableKey(kept[0].name), name: title })
        : t("prop.deleted.many", { n: kept.length, name: title });
    app.notify(text, async () => {
      return (await commitAll(engine, fieldsRestore(ref, kept), space)).ok;
    });
  }

  return (
    <section className="zp-entity-section" data-testid="entity-properties">
      <SectionHead
        title={t("entity.properties")}
        count={rows.length}
        add={t("entity.add.property")}
        onAdd={() => {
          edit.clear();
          setDialog("add");
        }}
        testId="add-property"
      />
      {rows.length === 0 ? (
        <div className="zp-entity-empty">{t("entity.properties.empty")}</div>
      ) : null}
      <ul className="zp-props">
        {rows.map((row) => (
          <li key={row.name} className={selected.includes(row.name) ? "is-selected" : ""}>
            <label className="zp-prop" data-testid={`property-${row.name}`}>
              <input
                type="checkbox"
                checked={selected.includes(row.name)}
                onChange={() => pick(row.name)}
                aria-label={row.name}
              />
              <span className="zp-prop-name" title={row.name}>
                {readableKey(row.name)}
              </span>
              <span
                className={`zp-prop-value${row.tier !== "open" ? " is-hidden" : ""}`}
                onClick={(e) => {
                  if (row.tier === "open") return;
                  e.preventDefault();
                  setRevealed((r) => (r === row.name ? null : row.name));
                }}
              >
                <LongText text={shownValue(row, revealed === row.name)} />
              </span>
              {row.tier !== "open" ? (
                <span className={`zp-chip is-tier is-${row.tier}`}>
                  {t(`prop.tier.${row.tier}`)}
                </span>
              ) : null}
              {row.trail.length > 1 ? (
                <span className="zp-prop-trail zp-muted" title={t("prop.trail.tip")}>
                  {t("prop.trail", { n: row.trail.length })}
                </span>
              ) : null}
            </label>
          </li>
        ))}
      </ul>
      {chosen.length > 0 ? (
        <div className="zp-selection-bar" role="toolbar" data-testid="selection-bar">
          <span className="zp-muted">{t("prop.selected", { n: chosen.length })}</span>
          <button
            type="button"
            className="zp-btn"
            disabled={chosen.length !== 1 || chosen[0].tier === "secret"}
            onClick={() => {
              edit.clear();
              setDialog(chosen[0]);
            }}
          >
            {t("prop.action.edit")}
          </button>
          <button
            type="button"
            className="zp-btn"
            disabled={!toggle}
            data-testid="selection-mask"
            onClick={() =>
              toggle &&
              void run(toggle.fields.map((f) => fieldVisibility(model.ref, f, toggle.tier)))
            }
          >
            {toggle?.tier === "open" ? t("prop.action.show") : t("prop.action.mask")}
          </button>
          <button
            type="button"
            className="zp-btn"
            disabled={chosen.length !== 1 || chosen[0].trail.length === 0}
            onClick={() => setTrail(chosen[0])}
          >
            {t("prop.action.history")}
          </button>
          <button
            type="button"
            className="zp-btn"
            onClick={() => {
              void navigator.clipboard?.writeText(exportText(chosen)).then(
                () => setNote(t("prop.copied")),
                () => setNote(t("prop.copyFailed")),
              );
            }}
          >
            {t("prop.action.export")}
          </button>
          <button
            type="button"
            className="zp-btn zp-btn-danger"
            data-testid="selection-delete"
            onClick={() => void remove(chosen)}
          >
            {t("prop.action.delete")}
          </button>
          {note ? <span className="zp-muted">{note}</span> : null}
        </div>
      ) : null}
      {edit.error && !dialog ? (
        <div className="zp-error-text" role="alert">
          {edit.error}
        </div>
      ) : null}
      {trail ? (
        <div className="zp-prop-history" data-testid="property-history">
          <div className="zp-entity-label">
            {trail.name}
            <button type="button" className="zp-link" onClick={() => setTrail(null)}>
              {t("edit.close")}
            </button>
          </div>
          <ol>
            {trail.trail.map((r) => (
              <li key={r.commit + r.value}>
                <span>{trail.tier === "open" ? r.value : "••••••"}</span>
                <span className="zp-muted">
                  {r.author} · {ageShort(r.time)} · <span className="zp-mono">{r.commit}</span>
                </span>
              </li>
            ))}
          </ol>
        </div>
      ) : null}
      {dialog ? (
        <PropertyDialog
          entity={model.ref}
          edit={edit}
          initial={dialog === "add" ? undefined : dialog}
          onClose={() => {
            setDialog(null);
            setSelected([]);
          }}
        />
      ) : null}
    </section>
  );
}

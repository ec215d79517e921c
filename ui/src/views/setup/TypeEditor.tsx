// The schema editor for one type (or a new one): key, name, sigil, colour, description.
import { useState } from "react";
import type { TypeDef } from "../../edit/types";
import type { Edit } from "../../widgets/useEdit";
import {
  NEW_TYPE,
  TYPE_COLORS,
  TYPE_SIGILS,
  builtinOf,
  canReset,
  changed,
  draftKey,
  draftOf,
  resetRecord,
  saveRecord,
} from "./schemaModel";
import { typeKeyOf } from "./typeKey";

export function TypeEditor(props: {
  type: TypeDef | null;
  edit: Edit;
  onSaved: (key: string) => void;
  onCancel: () => void;
}) {
  const { type, edit } = props;
  const creating = type === null;
  const initial = type ? draftOf(type) : NEW_TYPE;
  const [draft, setDraft] = useState(initial);
  const [open, setOpen] = useState<"sigil" | "color" | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const set = (patch: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...patch }));
  const builtin = type ? !!builtinOf(type.key) : false;
  const shownKey = creating ? typeKeyOf(draft.key) || "key" : draft.key;

  async function save() {
    setProblem(null);
    const rendered = saveRecord(draft, creating);
    if (!rendered.ok) return setProblem(rendered.message);
    if (await edit.run([rendered])) props.onSaved(draftKey(draft, creating));
  }
  async function reset() {
    setProblem(null);
    const rendered = type && resetRecord(type.key);
    if (rendered && (await edit.run([rendered]))) props.onSaved(type.key);
  }

  const message = problem ?? edit.error;
  return (
    <div className="zp-type-editor" data-testid="type-editor">
      <div className="zp-type-head">
        <span className="zp-type-sigil is-large" style={{ color: draft.color }}>
          {draft.sigil}
        </span>
        <div>
          <div className="zp-type-title">{draft.label.trim() || "(no name)"}</div>
          <div className="zp-muted zp-mono">
            {shownKey}
            {builtin ? " · built-in" : ""}
          </div>
        </div>
      </div>

      <label className="zp-field-label" htmlFor="zp-type-key">
        Key (internal id)
      </label>
      <input
        id="zp-type-key"
        className="zp-input zp-mono"
        placeholder="snake_case (e.g. family, hobby)"
        value={draft.key}
        disabled={!creating || edit.busy}
        autoFocus={creating}
        onChange={(e) => set({ key: e.target.value })}
        data-testid="type-key"
      />
      <div className="zp-field-hint zp-mono">
        → _type_{(creating ? typeKeyOf(draft.key) : draft.key) || "…"}
      </div>

      <label className="zp-field-label" htmlFor="zp-type-name">
        Name (display)
      </label>
      <input
        id="zp-type-name"
        className="zp-input"
        placeholder="Project, Family, Hobby…"
        value={draft.label}
        disabled={edit.busy}
        onChange={(e) => set({ label: e.target.value })}
        data-testid="type-name"
      />

      <div className="zp-type-looks">
        <div>
          <div className="zp-field-label">Sigil</div>
          <button
            type="button"
            className="zp-type-pick"
            title="Pick sigil"
            onClick={() => setOpen(open === "sigil" ? null : "sigil")}
            data-testid="type-sigil"
          >
            <span style={{ color: draft.color }}>{draft.sigil}</span>
          </button>
          {open === "sigil" && (
            <div className="zp-sigil-grid zp-type-palette" role="listbox" aria-label="Sigil">
              {TYPE_SIGILS.map((s) => (
                <button
                  type="button"
                  key={s}
                  role="option"
                  aria-selected={s === draft.sigil}
                  className={`zp-sigil-choice${s === draft.sigil ? " is-active" : ""}`}
                  onClick={() => {
                    set({ sigil: s });
                    setOpen(null);
                  }}
                >
                  {s}
                </button>
              ))}
            </div>
          )}
        </div>
        <div>
          <div className="zp-field-label">Color</div>
          <button
            type="button"
            className="zp-type-pick is-wide"
            onClick={() => setOpen(open === "color" ? null : "color")}
            data-testid="type-color"
          >
            <span className="zp-swatch" style={{ background: draft.color }} />
            <span className="zp-mono">{draft.color}</span>
          </button>
          {open === "color" && (
            <div className="zp-color-grid zp-type-palette" role="listbox" aria-label="Color">
              {TYPE_COLORS.map((c) => (
                <button
                  type="button"
                  key={c}
                  role="option"
                  title={c}
                  aria-label={c}
                  aria-selected={c === draft.color}
                  className={`zp-swatch-choice${c === draft.color ? " is-active" : ""}`}
                  style={{ background: c }}
                  onClick={() => {
                    set({ color: c });
                    setOpen(null);
                  }}
                />
              ))}
            </div>
          )}
        </div>
      </div>

      <label className="zp-field-label" htmlFor="zp-type-desc">
        Description (optional)
      </label>
      <input
        id="zp-type-desc"
        className="zp-input"
        placeholder="What gets classified as this type?"
        value={draft.description}
        disabled={edit.busy}
        onChange={(e) => set({ description: e.target.value })}
      />

      <div className="zp-type-foot">
        <span className="zp-error-text" data-testid="type-message">
          {message ?? ""}
        </span>
        <div className="zp-modal-buttons">
          {type && canReset(type) && (
            <button
              type="button"
              className="zp-btn"
              disabled={edit.busy}
              onClick={() => void reset()}
            >
              Reset to defaults
            </button>
          )}
          {creating && (
            <button type="button" className="zp-btn" disabled={edit.busy} onClick={props.onCancel}>
              Cancel
            </button>
          )}
          <button
            type="button"
            className="zp-btn zp-btn-primary"
            disabled={edit.busy || (!creating && !changed(draft, initial))}
            onClick={() => void save()}
            data-testid="type-save"
          >
            {edit.busy ? "Saving…" : creating ? "Create" : "Save"}
          </button>
        </div>
      </div>
    </div>
  );
}

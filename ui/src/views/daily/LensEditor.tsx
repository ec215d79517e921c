// The lens editor: a name and the filters (layer, type, only open, project). Saving replaces
// the lens with the same id, announces the change and opens the lens.
import { useMemo, useState } from "react";
import { useApp } from "../../app/AppContext";
import { newLensId, saveLens, type Lens } from "../../app/lenses";
import { useNav } from "../../app/NavContext";
import { useEngineQuery } from "../../engine/useEngineQuery";
import { useI18n } from "../../i18n/i18n";
import { Modal } from "../../widgets/Modal";
import { MAIN_TYPES } from "./QuickCapture";
import { THOUGHT_TYPES } from "../../edit/types";
import { typeName } from "../../widgets/thoughts/labels";

/** Every type Today's chips and the capture dialog offer, each once. */
const LENS_TYPES: readonly string[] = [...new Set<string>([...THOUGHT_TYPES, ...MAIN_TYPES])];
import { liveEndeavors, projectsOf } from "./todayModel";

const LAYERS: ReadonlyArray<[Lens["layer"] | undefined, string]> = [
  [undefined, "lens.editor.any"],
  ["subject", "lens.layer.subject"],
  ["knowing", "lens.layer.knowing"],
];

export function LensEditor({ lens, onClose }: { lens: Lens | null; onClose: () => void }) {
  const { t } = useI18n();
  const { activeSpaceId } = useApp();
  const { go } = useNav();
  const [draft, setDraft] = useState<Lens>(() => lens ?? { id: newLensId(), name: "" });
  const params = useMemo(
    () => (activeSpaceId ? { space_id: activeSpaceId } : null),
    [activeSpaceId],
  );
  const endeavors = useEngineQuery("graph.reasoning_endeavors", params);
  const projects = projectsOf(liveEndeavors(endeavors.data?.endeavors));
  const set = (patch: Partial<Lens>) => {
    const next = { ...draft, ...patch };
    for (const k of ["type", "layer", "project", "open"] as const) {
      if (next[k] === undefined || next[k] === false || next[k] === "") delete next[k];
    }
    setDraft(next);
  };

  const save = () => {
    const name = draft.name.trim();
    if (!name || !activeSpaceId) return;
    saveLens(activeSpaceId, { ...draft, name });
    onClose();
    go(`/lens?id=${encodeURIComponent(draft.id)}`);
  };

  return (
    <Modal label={t(lens ? "lens.editor.edit" : "lens.editor.new")} onClose={onClose} width={520}>
      <form
        className="zp-modal-body zp-lens-editor"
        data-testid="lens-editor"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <h2 className="zp-modal-title">{t(lens ? "lens.editor.edit" : "lens.editor.new")}</h2>
        <p className="zp-muted">{t("lens.editor.lede")}</p>
        <input
          className="zp-input"
          autoFocus
          placeholder={t("lens.editor.name")}
          aria-label={t("lens.editor.name")}
          value={draft.name}
          onChange={(e) => set({ name: e.target.value })}
        />
        <div className="zp-field-label">{t("lens.editor.layer")}</div>
        <div className="zp-segmented" role="radiogroup" aria-label={t("lens.editor.layer")}>
          {LAYERS.map(([layer, key]) => (
            <button
              type="button"
              key={key}
              role="radio"
              aria-checked={draft.layer === layer}
              className={draft.layer === layer ? "is-active" : ""}
              onClick={() => set({ layer })}
            >
              {t(key)}
            </button>
          ))}
        </div>
        <div className="zp-field-label">{t("lens.editor.type")}</div>
        <div className="zp-chips" role="radiogroup" aria-label={t("lens.editor.type")}>
          <button
            type="button"
            role="radio"
            aria-checked={!draft.type}
            className={`zp-chip is-button${!draft.type ? " is-active" : ""}`}
            onClick={() => set({ type: undefined })}
          >
            {t("lens.editor.any")}
          </button>
          {LENS_TYPES.map((k) => (
            <button
              type="button"
              key={k}
              role="radio"
              aria-checked={draft.type === k}
              className={`zp-chip is-button${draft.type === k ? " is-active" : ""}`}
              // A second click on the chosen type clears it.
              onClick={() => set({ type: draft.type === k ? undefined : k })}
            >
              {typeName(t, k)}
            </button>
          ))}
        </div>
        <div className="zp-field-label">{t("lens.editor.status")}</div>
        <label className="zp-radio">
          <input
            type="checkbox"
            checked={!!draft.open}
            onChange={(e) => set({ open: e.target.checked })}
          />
          {t("lens.editor.onlyOpen")}
        </label>
        {projects.length > 0 && (
          <>
            <div className="zp-field-label">{t("lens.editor.project")}</div>
            <select
              className="zp-input zp-select"
              aria-label={t("lens.editor.project")}
              value={draft.project ?? ""}
              onChange={(e) => set({ project: e.target.value || undefined })}
            >
              <option value="">{t("lens.editor.any")}</option>
              {projects.map((p) => (
                <option key={p.id} value={p.label}>
                  {p.label}
                </option>
              ))}
            </select>
          </>
        )}
        <div className="zp-modal-foot is-end">
          <button type="button" className="zp-btn" onClick={onClose}>
            {t("lens.editor.cancel")}
          </button>
          <button type="submit" className="zp-btn zp-btn-primary" disabled={!draft.name.trim()}>
            {t(lens ? "lens.editor.save" : "lens.editor.create")}
          </button>
        </div>
      </form>
    </Modal>
  );
}

/** The sidebar's "New lens" opens this through the frame's dialogs. */
export function NewLensDialog() {
  const { closeDialog } = useApp();
  return <LensEditor lens={null} onClose={closeDialog} />;
}

// "Manage": merge into another entity, or delete (which hides; history keeps it). A delete
// leaves a notice with Undo, which writes the entity back and opens it again.
import { useState } from "react";
import { useApp } from "../../app/AppContext";
import { useNav } from "../../app/NavContext";
import { commitAll } from "../../edit/commit";
import { entityDelete, entityRestore } from "../../edit/operations";
import { useEngine } from "../../engine/EngineProvider";
import type { GraphData } from "../../engine/types";
import { useI18n } from "../../i18n/i18n";
import type { EntityModel } from "./entityModel";
import { MergeDialog } from "./MergeDialog";
import { SectionHead } from "./SectionHead";
import { useEdit } from "../../widgets/useEdit";

export function ManageSection(props: { model: EntityModel; graph: GraphData | null }) {
  const edit = useEdit();
  const { t } = useI18n();
  const { go } = useNav();
  const engine = useEngine();
  const app = useApp();
  const [merging, setMerging] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const { model } = props;
  return (
    <section className="zp-entity-section" data-testid="entity-manage">
      <SectionHead title={t("entity.manage")} />
      <div className="zp-entity-manage">
        <button
          type="button"
          className="zp-btn"
          data-testid="entity-merge"
          onClick={() => {
            edit.clear();
            setMerging(true);
          }}
        >
          {t("entity.merge")}
        </button>
        {confirming ? (
          <span className="zp-confirm" role="alert">
            <span>{t("entity.delete.ask")}</span>
            <button
              type="button"
              className="zp-btn zp-btn-danger"
              data-testid="entity-delete-confirm"
              disabled={edit.busy}
              onClick={async () => {
                if (!(await edit.run([entityDelete(model.ref)]))) return;
                const { ref, title } = model;
                const space = app.activeSpaceId;
                go("/registry");
                app.notify(t("entity.deleted", { name: title }), async () => {
                  const out = await commitAll(engine, [entityRestore(ref)], space);
                  if (out.ok) go(`/entity?id=${encodeURIComponent(ref.id)}`);
                  return out.ok;
                });
              }}
            >
              {t("entity.delete")}
            </button>
            <button type="button" className="zp-btn" onClick={() => setConfirming(false)}>
              {t("edit.cancel")}
            </button>
          </span>
        ) : (
          <button
            type="button"
            className="zp-btn zp-btn-danger"
            data-testid="entity-delete"
            onClick={() => {
              edit.clear();
              setConfirming(true);
            }}
          >
            {t("entity.delete")}
          </button>
        )}
      </div>
      {confirming && edit.error ? <div className="zp-error-text">{edit.error}</div> : null}
      {merging ? (
        <MergeDialog
          entity={model.ref}
          graph={props.graph}
          edit={edit}
          onClose={() => setMerging(false)}
          onMerged={(id) => {
            setMerging(false);
            go(`/entity?id=${encodeURIComponent(id)}`);
          }}
        />
      ) : null}
    </section>
  );
}

// "Merge into another": picks the canonical entity; this one becomes its alias.
import { useMemo, useState } from "react";
import { mergeCandidates } from "../../edit/entityFacts";
import { displayName, type EntityRef } from "../../edit/entityRef";
import { entityMerge } from "../../edit/operations";
import type { GraphData } from "../../engine/types";
import { useI18n } from "../../i18n/i18n";
import { Modal } from "../../widgets/Modal";
import { DialogFoot } from "../../widgets/DialogFoot";
import type { Edit } from "../../widgets/useEdit";

export function MergeDialog(props: {
  entity: EntityRef;
  graph: GraphData | null;
  edit: Edit;
  onMerged: (canonicalId: string) => void;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const { entity, graph, edit } = props;
  const [query, setQuery] = useState("");
  const [chosen, setChosen] = useState<EntityRef | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const list = useMemo(() => mergeCandidates(graph, entity, query), [graph, entity, query]);

  async function merge() {
    setProblem(null);
    if (!chosen) return;
    const rendered = entityMerge(chosen, [entity]);
    if (!rendered.ok) {
      setProblem(rendered.message);
      return;
    }
    // Only a merge the engine took is shown as done.
    if (await edit.run([rendered])) props.onMerged(chosen.id);
  }

  const message = problem ?? edit.error;
  return (
    <Modal label={t("merge.title")} onClose={props.onClose} width={500}>
      <div className="zp-modal-body" data-testid="merge-dialog">
        <h2 className="zp-modal-title">{t("merge.title")}</h2>
        <p className="zp-muted">{t("merge.line", { name: displayName(entity) })}</p>
        <input
          className="zp-input"
          data-testid="merge-search"
          autoFocus
          value={query}
          placeholder={t("merge.search")}
          onChange={(e) => setQuery(e.target.value)}
        />
        <div className="zp-choice-list zp-merge-list" role="listbox">
          {list.map((e) => (
            <button
              type="button"
              role="option"
              aria-selected={chosen?.id === e.id}
              key={e.id}
              data-testid={`merge-option-${e.id}`}
              className={`zp-menu-item${chosen?.id === e.id ? " is-active" : ""}`}
              onClick={() => setChosen(e)}
            >
              <span>{displayName(e)}</span>
              <span className="zp-menu-meta">
                {e.type} · {e.references}
              </span>
            </button>
          ))}
          {list.length === 0 ? <div className="zp-menu-empty">{t("merge.none")}</div> : null}
        </div>
      </div>
      <DialogFoot
        id="merge"
        confirmId="confirm"
        confirmLabel={t("merge.confirm")}
        message={message}
        hint={chosen ? t("merge.into", { name: displayName(chosen) }) : t("merge.pick")}
        busy={edit.busy}
        confirmDisabled={!chosen}
        onCancel={props.onClose}
        onConfirm={() => void merge()}
      />
    </Modal>
  );
}

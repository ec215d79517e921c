// Adds a link from this entity: a relation label (suggested or typed) and a target found
// by search.
import { useMemo, useState } from "react";
import { entitySearch } from "../edit/entityFacts";
import { displayName, type EntityRef } from "../edit/entityRef";
import { relationAdd } from "../edit/operations";
import { customEdges, linkLabelSuggestions } from "../edit/schema";
import type { GraphData } from "../engine/types";
import { useI18n } from "../i18n/i18n";
import { Modal } from "./Modal";
import { DialogFoot } from "./DialogFoot";
import type { Edit } from "./useEdit";

export function LinkDialog(props: {
  entity: EntityRef;
  graph: GraphData | null;
  edit: Edit;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const { entity, graph, edit, onClose } = props;
  const [label, setLabel] = useState("");
  const [query, setQuery] = useState("");
  const [target, setTarget] = useState<EntityRef | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const suggestions = useMemo(() => linkLabelSuggestions(customEdges(graph)), [graph]);
  const matches = useMemo(() => entitySearch(graph, query, entity.id), [graph, query, entity.id]);

  async function save() {
    setProblem(null);
    if (!target) {
      setProblem(t("link.noTarget"));
      return;
    }
    const rendered = relationAdd(entity, label.trim(), target);
    if (!rendered.ok) {
      setProblem(rendered.message);
      return;
    }
    if (await edit.run([rendered])) onClose();
  }

  const message = problem ?? edit.error;
  return (
    <Modal label={t("link.title")} onClose={onClose} width={500}>
      <div className="zp-modal-body" data-testid="link-dialog">
        <h2 className="zp-modal-title">{t("link.title")}</h2>
        <label className="zp-field-label" htmlFor="zp-link-label">
          {t("link.relation")}
        </label>
        <input
          id="zp-link-label"
          className="zp-input"
          data-testid="link-label"
          autoFocus
          value={label}
          placeholder="related_to"
          onChange={(e) => setLabel(e.target.value)}
        />
        <div className="zp-chips">
          {suggestions.slice(0, 12).map((s) => (
            <button
              type="button"
              key={s}
              className={`zp-chip is-button${s === label ? " is-active" : ""}`}
              onClick={() => setLabel(s)}
            >
              {s}
            </button>
          ))}
        </div>
        <label className="zp-field-label" htmlFor="zp-link-target">
          {t("link.target")}
        </label>
        <input
          id="zp-link-target"
          className="zp-input"
          data-testid="link-target"
          value={target ? displayName(target) : query}
          placeholder={t("link.target.ph")}
          onChange={(e) => {
            setTarget(null);
            setQuery(e.target.value);
          }}
        />
        {!target ? (
          <div className="zp-choice-list zp-link-matches" role="listbox">
            {matches.map((m) => (
              <button
                type="button"
                role="option"
                aria-selected={false}
                key={m.id}
                className="zp-menu-item"
                data-testid={`link-match-${m.id}`}
                onClick={() => setTarget(m)}
              >
                <span>{displayName(m)}</span>
                <span className="zp-menu-meta">{m.type}</span>
              </button>
            ))}
          </div>
        ) : null}
      </div>
      <DialogFoot
        id="link"
        confirmId="save"
        confirmLabel={t("link.save")}
        message={message}
        busy={edit.busy}
        onCancel={onClose}
        onConfirm={() => void save()}
      />
    </Modal>
  );
}

// "Links": the entity's outgoing, non-reasoning edges, each opening its target.
import { useState } from "react";
import { useNav } from "../../app/NavContext";
import type { GraphData } from "../../engine/types";
import { useI18n } from "../../i18n/i18n";
import type { EntityModel } from "./entityModel";
import { LinkDialog } from "../../widgets/LinkDialog";
import { SectionHead } from "./SectionHead";
import { useEdit } from "../../widgets/useEdit";

export function LinksSection(props: { model: EntityModel; graph: GraphData | null }) {
  const edit = useEdit();
  const { t } = useI18n();
  const { go } = useNav();
  const [adding, setAdding] = useState(false);
  const { links } = props.model;
  return (
    <section className="zp-entity-section" data-testid="entity-links">
      <SectionHead
        title={t("entity.links")}
        count={links.length}
        add={t("entity.add.link")}
        onAdd={() => {
          edit.clear();
          setAdding(true);
        }}
        testId="add-link"
      />
      {links.length === 0 ? <div className="zp-entity-empty">{t("entity.links.empty")}</div> : null}
      <ul className="zp-links">
        {links.map((l, i) => (
          <li key={`${l.label}-${l.targetId}-${i}`}>
            <button
              type="button"
              className="zp-link-row"
              onClick={() => go(`/entity?id=${encodeURIComponent(l.targetId)}`)}
            >
              <span className="zp-link-label zp-mono">{l.label}</span>
              <span className="zp-link-arrow" aria-hidden="true">
                →
              </span>
              <span className="zp-link-target">{l.targetLabel}</span>
            </button>
          </li>
        ))}
      </ul>
      {adding ? (
        <LinkDialog
          entity={props.model.ref}
          graph={props.graph}
          edit={edit}
          onClose={() => setAdding(false)}
        />
      ) : null}
    </section>
  );
}

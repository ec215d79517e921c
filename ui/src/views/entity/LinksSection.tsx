// "Links": the entity's outgoing, non-reasoning edges, each opening its target, and
// "Linked from": the links other entities hold to this one.
import { useState } from "react";
import { useNav } from "../../app/NavContext";
import type { GraphData } from "../../engine/types";
import { useI18n } from "../../i18n/i18n";
import type { EntityModel } from "./entityModel";
import { LinkDialog } from "../../widgets/LinkDialog";
import { SectionHead } from "./SectionHead";
import { useEdit } from "../../widgets/useEdit";
import { readableKey } from "../../edit/readable";

export function LinksSection(props: { model: EntityModel; graph: GraphData | null }) {
  const edit = useEdit();
  const { t } = useI18n();
  const { go } = useNav();
  const [adding, setAdding] = useState(false);
  const { links, incoming } = props.model;
  const open = (id: string) => go(`/entity?id=${encodeURIComponent(id)}`);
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
      {links.length === 0 && incoming.length === 0 ? (
        <div className="zp-entity-empty">{t("entity.links.empty")}</div>
      ) : null}
      <ul className="zp-links" data-testid="links-out">
        {links.map((l, i) => (
          <li key={`${l.label}-${l.targetId}-${i}`}>
            <button type="button" className="zp-link-row" onClick={() => open(l.targetId)}>
              <span className="zp-link-label" title={l.label}>
                {readableKey(l.label)}
              </span>
              <span className="zp-link-arrow" aria-hidden="true">
                →
              </span>
              <span className="zp-link-target" title={l.targetLabel}>
                {l.targetLabel}
              </span>
            </button>
          </li>
        ))}
      </ul>
      {incoming.length > 0 ? (
        <>
          <h3 className="zp-entity-subhead">
            {t("entity.linkedFrom")}
            <span className="zp-count">{incoming.length}</span>
          </h3>
          <ul className="zp-links" data-testid="links-in">
            {incoming.map((l, i) => (
              <li key={`${l.label}-${l.sourceId}-${i}`}>
                <button type="button" className="zp-link-row" onClick={() => open(l.sourceId)}>
                  <span className="zp-link-target" title={l.sourceLabel}>
                    {l.sourceLabel}
                  </span>
                  <span className="zp-link-arrow" aria-hidden="true">
                    →
                  </span>
                  <span className="zp-link-label" title={l.label}>
                    {readableKey(l.label)}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </>
      ) : null}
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

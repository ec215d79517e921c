// The right rail: About (type, layer, status, flags, source) and Provenance.
import { typeDefName } from "../../widgets/thoughts/labels";
import { ageShort } from "../../edit/dates";
import { useI18n } from "../../i18n/i18n";
import type { EntityModel } from "./entityModel";

export function EntityRail({ model }: { model: EntityModel }) {
  const { t } = useI18n();
  const card = model.card;
  const source = card?.source && card.source !== "vault" ? card.source : null;
  const prov = card?.provenance;
  const rows: Array<[string, string]> = [
    [t("rail.type"), typeDefName(t, model.type)],
    [
      t("rail.layer"),
      model.layer === "knowing" ? t("entity.layer.knowing") : t("entity.layer.subject"),
    ],
  ];
  if (model.status) rows.push([t("rail.status"), model.status]);
  if (model.flags.length) rows.push([t("rail.flags"), model.flags.join(", ")]);
  if (source) rows.push([t("rail.source"), source]);
  return (
    <aside className="zp-entity-rail" data-testid="entity-rail">
      <div className="zp-rail-block">
        <div className="zp-entity-label">{t("rail.about")}</div>
        <dl>
          {rows.map(([k, v]) => (
            <div key={k}>
              <dt>{k}</dt>
              <dd>{v}</dd>
            </div>
          ))}
        </dl>
      </div>
      {prov ? (
        <div className="zp-rail-block">
          <div className="zp-entity-label">{t("rail.provenance")}</div>
          <dl>
            <div>
              <dt>{t("rail.author")}</dt>
              <dd>{prov.author}</dd>
            </div>
            <div>
              <dt>{t("rail.age")}</dt>
              <dd>{ageShort(prov.time)}</dd>
            </div>
            <div>
              <dt>{t("rail.commit")}</dt>
              <dd className="zp-mono">{prov.commit}</dd>
            </div>
          </dl>
        </div>
      ) : null}
    </aside>
  );
}

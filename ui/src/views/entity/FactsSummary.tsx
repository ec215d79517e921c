// "Now", "Next" and "Why it exists" with the reasoning parents it continues.
import { useNav } from "../../app/NavContext";
import { useI18n } from "../../i18n/i18n";
import type { EntityModel } from "./entityModel";

export function FactsSummary({ model }: { model: EntityModel }) {
  const { t } = useI18n();
  const { go } = useNav();
  if (!model.now && !model.next && !model.why && model.parents.length === 0) return null;
  return (
    <section className="zp-entity-summary" data-testid="entity-summary">
      {model.now || model.next ? (
        <div className="zp-entity-now">
          <div className="zp-entity-label">{t("entity.now")}</div>
          {model.now ? <div className="zp-entity-now-text">{model.now}</div> : null}
          {model.next ? (
            <div className="zp-entity-next">
              {t("entity.next")} · {model.next}
            </div>
          ) : null}
        </div>
      ) : null}
      {model.why || model.parents.length ? (
        <div className="zp-entity-why">
          <div className="zp-entity-label">{t("entity.why")}</div>
          {model.why ? <div>{model.why}</div> : null}
          {model.parents.length ? (
            <div className="zp-entity-parents">
              <span className="zp-muted">{t("entity.continues")}</span>
              {model.parents.map((p) => (
                <button
                  type="button"
                  key={p.id}
                  className="zp-chip is-button"
                  onClick={() => go(`/entity?id=${encodeURIComponent(p.id)}`)}
                >
                  {p.label}
                </button>
              ))}
            </div>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}

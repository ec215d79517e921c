// "History": the entity's commits, newest first, as readable lines.
import { ageShort } from "../../edit/dates";
import { useI18n } from "../../i18n/i18n";
import type { EntityModel } from "./entityModel";
import { SectionHead } from "./SectionHead";

export function HistorySection({ model }: { model: EntityModel }) {
  const { t } = useI18n();
  return (
    <section className="zp-entity-section" data-testid="entity-history">
      <SectionHead title={t("entity.history")} count={model.history.length} />
      {model.history.length === 0 ? (
        <div className="zp-entity-empty">{t("entity.history.empty")}</div>
      ) : (
        <ol className="zp-entity-history">
          {model.history.map((h) => (
            <li key={h.commit}>
              <span className="zp-entity-history-line">{h.line}</span>
              <span className="zp-muted">
                {h.author} · {ageShort(h.time)} · <span className="zp-mono">{h.commit}</span>
              </span>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}

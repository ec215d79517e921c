// The entity page ("/entity?id=…"): header, Now/Next/Why, Properties, Links, Thoughts,
// History and Manage, with the About/Provenance rail.
import { useEffect, useMemo } from "react";
import { useApp } from "../../app/AppContext";
import { KEYS } from "../../app/storage";
import { useStoredFlag } from "../../app/useStoredFlag";
import { useI18n } from "../../i18n/i18n";
import { ErrorView } from "../../widgets/ErrorView";
import { Icon } from "../../widgets/Icon";
import { EntityHeader } from "./EntityHeader";
import { EntityRail } from "./EntityRail";
import { entityModel } from "./entityModel";
import { FactsSummary } from "./FactsSummary";
import { HistorySection } from "./HistorySection";
import { LinksSection } from "./LinksSection";
import { ManageSection } from "./ManageSection";
import { PropertiesSection } from "./PropertiesSection";
import { ThoughtsSection } from "./ThoughtsSection";
import { useEdit } from "../../widgets/useEdit";
import { useEntityAnswers } from "./useEntityAnswers";
import "./entity.css";

export function EntityPage({ id }: { id: string }) {
  const { t } = useI18n();
  const { activeSpaceId, setBreadcrumb } = useApp();
  const answers = useEntityAnswers(id, activeSpaceId);
  const { graph, facts, why, history, fieldHistory } = answers;
  const model = useMemo(
    () => (id ? entityModel(id, { graph, facts, why, history, fieldHistory }) : null),
    [id, graph, facts, why, history, fieldHistory],
  );
  const edit = useEdit();
  const [rail, toggleRail] = useStoredFlag(KEYS.entityRail, true);
  // Each entity opens at its top, whatever the last page was scrolled to.
  useEffect(() => {
    document.getElementById("zp-view")?.scrollTo?.({ top: 0 });
  }, [id]);
  const title = model?.title ?? null;
  useEffect(() => {
    if (title) setBreadcrumb(title);
  }, [title, setBreadcrumb]);

  if (!model) {
    const nothing = !answers.graph && !answers.facts;
    if (nothing && answers.error) {
      return (
        <div className="zp-page" data-testid="screen-entity">
          <ErrorView headline={t("entity.failed")} detail={answers.error} />
        </div>
      );
    }
    return (
      <div className="zp-page" data-testid="screen-entity">
        <div
          className="zp-empty"
          data-testid={nothing || answers.loading ? "entity-loading" : "entity-unknown"}
        >
          <div className="zp-empty-line">
            {nothing || answers.loading ? t("entity.loading") : t("entity.unknown")}
          </div>
        </div>
      </div>
    );
  }

  return (
    <div className={`zp-entity${rail ? " has-rail" : ""}`} data-testid="screen-entity">
      <div className="zp-entity-main">
        <div className="zp-entity-top">
          <EntityHeader key={model.ref.id} model={model} edit={edit} />
          <button
            type="button"
            className="zp-icon-btn"
            aria-pressed={rail}
            title={t("entity.rail")}
            onClick={toggleRail}
          >
            <Icon name="sidebar" size={15} />
          </button>
        </div>
        {edit.error ? (
          <div className="zp-error-text zp-entity-error" role="alert" data-testid="entity-error">
            {edit.error}
          </div>
        ) : null}
        <FactsSummary model={model} />
        <PropertiesSection model={model} />
        <LinksSection model={model} graph={answers.graph} />
        <ThoughtsSection model={model} />
        <HistorySection model={model} />
        <ManageSection model={model} graph={answers.graph} />
      </div>
      {rail ? <EntityRail model={model} /> : null}
    </div>
  );
}

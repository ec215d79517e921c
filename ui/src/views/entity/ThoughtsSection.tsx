// "Thoughts": the entity's thoughts in the shared thought lists; "thought" opens the
// capture dialog for this host. Below them, "Mentioned in" lists the thoughts kept on
// other entities that mention this one.
import { useApp } from "../../app/AppContext";
import { useNav } from "../../app/NavContext";
import { useI18n } from "../../i18n/i18n";
import { ThoughtLists } from "../../widgets/thoughts/ThoughtLists";
import type { EntityModel } from "./entityModel";
import { SectionHead } from "./SectionHead";
import { MentionList } from "../../widgets/thoughts/MentionList";

export function ThoughtsSection({ model }: { model: EntityModel }) {
  const { t } = useI18n();
  const { go } = useNav();
  const app = useApp();
  return (
    <section className="zp-entity-section" data-testid="entity-thoughts">
      <SectionHead
        title={t("entity.thoughts")}
        count={model.thoughts.length}
        add={t("entity.add.thought")}
        onAdd={() => app.openCapture({ hostId: model.ref.id })}
        testId="add-thought"
      />
      <ThoughtLists
        thoughts={model.thoughts}
        host={model.ref}
        spaceId={app.activeSpaceId}
        onOpen={(id) => go(`/think?id=${encodeURIComponent(id)}`)}
      />
      {model.mentionedIn.length > 0 ? (
        <>
          <h3 className="zp-entity-subhead">
            {t("entity.mentionedIn")}
            <span className="zp-count">{model.mentionedIn.length}</span>
          </h3>
          <MentionList items={model.mentionedIn} />
        </>
      ) : null}
    </section>
  );
}

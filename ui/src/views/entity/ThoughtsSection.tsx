// "Thoughts": the entity's thoughts in the shared thought lists; "thought" opens the
// capture dialog for this host.
import { useApp } from "../../app/AppContext";
import { useNav } from "../../app/NavContext";
import { useI18n } from "../../i18n/i18n";
import { ThoughtLists } from "../../widgets/thoughts/ThoughtLists";
import type { EntityModel } from "./entityModel";
import { SectionHead } from "./SectionHead";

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
    </section>
  );
}

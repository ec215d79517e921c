// Thoughts kept on other entities that mention this one: type mark, title, host. A click
// opens the thought.
import { useNav } from "../../app/NavContext";
import { chipsToDisplay, thoughtParts } from "../../edit/thoughtText";
import type { HostedThought } from "../../edit/thoughtIndex";
import { useI18n } from "../../i18n/i18n";
import { thoughtTypeName, typeColor, typeSigil } from "./labels";
import "./thoughts.css";

export function MentionList({ items, limit }: { items: readonly HostedThought[]; limit?: number }) {
  const { t } = useI18n();
  const { go } = useNav();
  const shown = limit ? items.slice(0, limit) : items;
  return (
    <ul className="zp-mentions" data-testid="mentioned-in">
      {shown.map(({ thought, hostId, hostLabel }, i) => {
        const title = chipsToDisplay(thoughtParts(thought.body).title);
        return (
          <li key={thought.id || `${hostId}-${i}`}>
            <button
              type="button"
              className="zp-mention-row"
              disabled={!thought.id}
              onClick={() => thought.id && go(`/think?id=${encodeURIComponent(thought.id)}`)}
              data-testid="mention-row"
            >
              <span
                className="zp-mention-sigil"
                style={{ color: typeColor(thought.type) }}
                title={thoughtTypeName(t, thought.type)}
              >
                {typeSigil(thought.type)}
              </span>
              <span className="zp-mention-title" title={title}>
                {title}
              </span>
              <span className="zp-mention-host" title={hostLabel}>
                {t("entity.mentionedIn.on", { host: hostLabel })}
              </span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

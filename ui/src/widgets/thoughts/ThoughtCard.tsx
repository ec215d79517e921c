// One thought in a list: type mark, title, detail, due date, age; a to-do carries its
// status menu. Chips show as "@label" and then> lines are left out.
import type { Thought } from "../../engine/types";
import { ageShort, shortDate } from "../../edit/dates";
import { thoughtDisplay } from "../../edit/thoughtText";
import { capturedAt } from "../../edit/thoughtTime";
import { useI18n } from "../../i18n/i18n";
import { StatusMenu } from "./StatusMenu";
import { thoughtTypeName, typeColor, typeSigil } from "./labels";

export interface ThoughtCardProps {
  thought: Thought;
  pending?: boolean;
  onOpen?: (id: string) => void;
  onStatus?: (thought: Thought, status: string) => void;
  /** Hides the type mark (lists grouped by type). */
  hideType?: boolean;
  compact?: boolean;
  draggable?: boolean;
}

export function useAge() {
  const { t } = useI18n();
  return (iso: string) => {
    const a = ageShort(iso);
    if (!a) return "";
    return a === "now" ? t("thoughts.now") : t("thoughts.ago", { age: a });
  };
}

export function ThoughtCard({
  thought,
  pending,
  onOpen,
  onStatus,
  hideType,
  compact,
  draggable,
}: ThoughtCardProps) {
  const { t, locale } = useI18n();
  const age = useAge();
  const { title, detail } = thoughtDisplay(thought.body);
  const openable = !!thought.id && !!onOpen && !pending;
  return (
    <article
      className={`zp-thought${compact ? " is-compact" : ""}${pending ? " is-pending" : ""}`}
      data-testid="thought-card"
      data-thought-id={thought.id}
      draggable={draggable}
      onDragStart={
        draggable
          ? (e) => {
              e.dataTransfer.setData("text/zephol-thought", thought.id);
              e.dataTransfer.effectAllowed = "move";
            }
          : undefined
      }
    >
      {!hideType && (
        <span
          className="zp-thought-type"
          style={{ color: typeColor(thought.type) }}
          title={thoughtTypeName(t, thought.type)}
        >
          <span aria-hidden="true">{typeSigil(thought.type)}</span>
          {!compact && (
            <span className="zp-thought-type-name">{thoughtTypeName(t, thought.type)}</span>
          )}
        </span>
      )}
      <div className="zp-thought-main">
        {openable ? (
          <button type="button" className="zp-thought-title" onClick={() => onOpen(thought.id)}>
            {title || t("think.untitled")}
          </button>
        ) : (
          <span className="zp-thought-title">{title || t("think.untitled")}</span>
        )}
        {detail && !compact && <p className="zp-thought-detail">{detail}</p>}
        <div className="zp-thought-meta">
          {thought.type === "todo" && onStatus && thought.id && !pending && (
            <StatusMenu
              status={thought.status}
              onChange={(s) => onStatus(thought, s)}
              testId={`status-${thought.id}`}
            />
          )}
          {thought.due && (
            <span className="zp-thought-due">
              {t("thoughts.col.due")} {shortDate(thought.due, locale)}
            </span>
          )}
          <span className="zp-thought-age">
            {pending ? t("thoughts.saving") : age(capturedAt(thought))}
          </span>
        </div>
      </div>
    </article>
  );
}

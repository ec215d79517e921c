// A host's thoughts in five arrangements: List, Board, By type, Timeline and Table. Used by
// the entity page and the daily screens. Status changes show at once and commit in the
// background; a failure puts the previous status back and shows the engine's message.
import { useState } from "react";
import type { Thought } from "../../engine/types";
import type { EntityRef } from "../../edit/entityRef";
import { byTypeView, listView, timelineView } from "../../edit/board";
import { shortDate } from "../../edit/dates";
import { useI18n } from "../../i18n/i18n";
import { Board } from "./Board";
import { ThoughtCard } from "./ThoughtCard";
import { ThoughtTable } from "./ThoughtTable";
import { thoughtTypeName, typeColor, typeSigil } from "./labels";
import { useShownThoughts } from "./useShownThoughts";
import "./thoughts.css";

export type ThoughtListView = "list" | "board" | "byType" | "timeline" | "table";

export const THOUGHT_LIST_VIEWS: readonly ThoughtListView[] = [
  "list",
  "board",
  "byType",
  "timeline",
  "table",
];

export interface ThoughtListsProps {
  /** The host's thoughts as graph.data's entity_thinks holds them. */
  thoughts: readonly Thought[];
  host: EntityRef;
  spaceId: string | null | undefined;
  onOpen: (thoughtId: string) => void;
  /** The arrangement shown first; "list" when left out. */
  initialView?: ThoughtListView;
  /** Called when the arrangement changes (a page may keep it). */
  onViewChange?: (view: ThoughtListView) => void;
}

export function ThoughtLists({
  thoughts,
  host,
  spaceId,
  onOpen,
  initialView = "list",
  onViewChange,
}: ThoughtListsProps) {
  const { t } = useI18n();
  const [view, setView] = useState<ThoughtListView>(initialView);
  const shown = useShownThoughts(thoughts, host, spaceId);
  const common = {
    pending: shown.pending,
    onOpen,
    onStatus: (th: Thought, s: string) => void shown.setStatus(th, s),
  };

  return (
    <div className="zp-thought-lists" data-testid="thought-lists">
      <div className="zp-segmented zp-thought-views" role="tablist" aria-label={t("thoughts.view")}>
        {THOUGHT_LIST_VIEWS.map((v) => (
          <button
            type="button"
            role="tab"
            aria-selected={v === view}
            key={v}
            className={v === view ? "is-active" : ""}
            data-testid={`thought-view-${v}`}
            onClick={() => {
              setView(v);
              onViewChange?.(v);
            }}
          >
            {t(`thoughts.view.${v}`)}
          </button>
        ))}
      </div>
      {shown.error && (
        <div className="zp-thought-error" role="alert" data-testid="thought-error">
          <span>{t("thoughts.moveFailed", { message: shown.error })}</span>
          <button
            type="button"
            className="zp-icon-btn"
            aria-label={t("common.close")}
            onClick={shown.clearError}
          >
            ×
          </button>
        </div>
      )}
      {view === "list" && <ListView thoughts={shown.thoughts} {...common} />}
      {view === "board" && <Board thoughts={shown.thoughts} {...common} />}
      {view === "byType" && <ByTypeView thoughts={shown.thoughts} {...common} />}
      {view === "timeline" && <TimelineView thoughts={shown.thoughts} {...common} />}
      {view === "table" && (
        <ThoughtTable thoughts={shown.thoughts} pending={shown.pending} onOpen={onOpen} />
      )}
    </div>
  );
}

interface ViewProps {
  thoughts: readonly Thought[];
  pending: ReadonlySet<string>;
  onOpen: (id: string) => void;
  onStatus: (thought: Thought, status: string) => void;
}

function Empty({ text }: { text: string }) {
  return (
    <div className="zp-thought-empty" data-testid="thoughts-empty">
      {text}
    </div>
  );
}

function Cards({ items, hideType, ...rest }: ViewProps & { items: Thought[]; hideType?: boolean }) {
  return (
    <div className="zp-thought-stack">
      {items.map((th) => (
        <ThoughtCard
          key={th.id || th.at}
          thought={th}
          hideType={hideType}
          pending={rest.pending.has(th.id)}
          onOpen={rest.onOpen}
          onStatus={rest.onStatus}
        />
      ))}
    </div>
  );
}

function ListView(props: ViewProps) {
  const { t } = useI18n();
  const [filter, setFilter] = useState<string | null>(null);
  const { items, chips } = listView(props.thoughts, filter);
  if (props.thoughts.length === 0 || (items.length === 0 && !filter))
    return <Empty text={t("thoughts.empty")} />;
  return (
    <>
      {chips.length > 0 && (
        <div className="zp-type-chips" data-testid="type-chips">
          <button
            type="button"
            className={`zp-chip-btn${filter === null ? " is-set" : ""}`}
            onClick={() => setFilter(null)}
          >
            {t("thoughts.all")}
          </button>
          {chips.map((c) => (
            <button
              type="button"
              key={c.type}
              className={`zp-chip-btn${filter === c.type ? " is-set" : ""}`}
              aria-pressed={filter === c.type}
              onClick={() => setFilter((f) => (f === c.type ? null : c.type))}
            >
              <span style={{ color: typeColor(c.type) }} aria-hidden="true">
                {typeSigil(c.type)}
              </span>
              {thoughtTypeName(t, c.type)}
              <span className="zp-chip-count">{c.count}</span>
            </button>
          ))}
        </div>
      )}
      <Cards {...props} items={items} />
    </>
  );
}

function ByTypeView(props: ViewProps) {
  const { t } = useI18n();
  const groups = byTypeView(props.thoughts);
  if (groups.length === 0) return <Empty text={t("thoughts.empty")} />;
  return (
    <div className="zp-thought-groups">
      {groups.map((g) => (
        <section key={g.type} className="zp-thought-group" data-testid={`type-group-${g.type}`}>
          <h4 className="zp-thought-group-head">
            <span style={{ color: typeColor(g.type) }} aria-hidden="true">
              {typeSigil(g.type)}
            </span>
            {thoughtTypeName(t, g.type)}
            <span className="zp-chip-count">{g.items.length}</span>
          </h4>
          <Cards {...props} items={g.items} hideType />
        </section>
      ))}
    </div>
  );
}

function TimelineView(props: ViewProps) {
  const { t, locale } = useI18n();
  const { dated, undated } = timelineView(props.thoughts);
  if (dated.length === 0 && undated.length === 0) return <Empty text={t("thoughts.noTodos")} />;
  const days: Array<[string, Thought[]]> = [];
  for (const th of dated) {
    const last = days[days.length - 1];
    if (last && last[0] === th.due) last[1].push(th);
    else days.push([th.due, [th]]);
  }
  return (
    <ol className="zp-timeline" data-testid="thought-timeline">
      {days.map(([due, items]) => (
        <li key={due} className="zp-timeline-day">
          <div className="zp-timeline-date">{shortDate(due, locale)}</div>
          <Cards {...props} items={items} hideType />
        </li>
      ))}
      {undated.length > 0 && (
        <li className="zp-timeline-day is-undated">
          <div className="zp-timeline-date">{t("thoughts.noDate")}</div>
          <Cards {...props} items={undated} hideType />
        </li>
      )}
    </ol>
  );
}

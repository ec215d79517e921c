// To-dos in three lanes. A card moves by dragging it to another lane or by its status menu.
import { useState } from "react";
import type { Thought } from "../../engine/types";
import { LANES, boardView, laneOf, type Lane } from "../../edit/board";
import { useI18n } from "../../i18n/i18n";
import { ThoughtCard } from "./ThoughtCard";

/** The status a card takes when dropped in a lane. */
const LANE_STATUS: Record<Lane, string> = { todo: "todo", progress: "doing", done: "done" };

export interface BoardProps {
  thoughts: readonly Thought[];
  pending: ReadonlySet<string>;
  onOpen: (id: string) => void;
  onStatus: (thought: Thought, status: string) => void;
}

export function Board({ thoughts, pending, onOpen, onStatus }: BoardProps) {
  const { t } = useI18n();
  const { lanes, others } = boardView(thoughts);
  const [over, setOver] = useState<Lane | null>(null);
  const byId = new Map(thoughts.map((th) => [th.id, th]));

  return (
    <div className="zp-board-wrap">
      <div className="zp-board" data-testid="thought-board">
        {LANES.map((lane) => (
          <section
            key={lane}
            className={`zp-lane zp-lane-${lane}${over === lane ? " is-over" : ""}`}
            data-testid={`lane-${lane}`}
            aria-label={t(`thoughts.lane.${lane}`)}
            onDragOver={(e) => {
              if (!e.dataTransfer.types.includes("text/zephol-thought")) return;
              e.preventDefault();
              e.dataTransfer.dropEffect = "move";
              setOver(lane);
            }}
            onDragLeave={() => setOver((o) => (o === lane ? null : o))}
            onDrop={(e) => {
              e.preventDefault();
              setOver(null);
              const th = byId.get(e.dataTransfer.getData("text/zephol-thought"));
              if (th && laneOf(th.status) !== lane) onStatus(th, LANE_STATUS[lane]);
            }}
          >
            <header className="zp-lane-head">
              <span className={`zp-status-dot zp-status-${lane}`} aria-hidden="true" />
              <span>{t(`thoughts.lane.${lane}`)}</span>
              <span className="zp-lane-count">{lanes[lane].length}</span>
            </header>
            <div className="zp-lane-body">
              {lanes[lane].map((th) => (
                <ThoughtCard
                  key={th.id || th.at}
                  thought={th}
                  compact
                  hideType
                  pending={pending.has(th.id)}
                  onOpen={onOpen}
                  onStatus={onStatus}
                  draggable={!!th.id && !pending.has(th.id)}
                />
              ))}
              {lanes[lane].length === 0 && (
                <div className="zp-lane-empty">{t("thoughts.lane.empty")}</div>
              )}
            </div>
          </section>
        ))}
      </div>
      {others > 0 && (
        <p className="zp-board-others zp-muted" data-testid="board-others">
          {others === 1 ? t("thoughts.others.one") : t("thoughts.others.many", { n: others })}
        </p>
      )}
    </div>
  );
}

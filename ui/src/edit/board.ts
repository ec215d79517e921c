// A host's thoughts arranged for the five thought lists: List, Board, By type, Timeline and
// Table. Dropped thoughts never appear.

import type { Thought } from "../engine/types";
import { THOUGHT_TYPES } from "./types";
import { isDropped } from "./thoughtIndex";
import { capturedMs } from "./thoughtTime";

export type Lane = "todo" | "progress" | "done";

export const LANES: readonly Lane[] = ["todo", "progress", "done"];

export const LANE_LABELS: Readonly<Record<Lane, string>> = {
  todo: "To do",
  progress: "In progress",
  done: "Done",
};

const IN_PROGRESS = /progress|doing|wip|active|start|ongoing|working|review|draft/i;

export function laneOf(status: string | undefined): Lane {
  const s = (status ?? "").trim();
  if (s.toLowerCase() === "done") return "done";
  return IN_PROGRESS.test(s) ? "progress" : "todo";
}

export function visibleThoughts(thoughts: readonly Thought[]): Thought[] {
  return thoughts.filter((t) => !isDropped(t));
}

const newestFirst = (a: Thought, b: Thought) => capturedMs(b) - capturedMs(a);

/** Capture order first, then other types in the order they occur. */
function typeOrder(thoughts: readonly Thought[]): string[] {
  const seen = new Set(thoughts.map((t) => t.type));
  const known = THOUGHT_TYPES.filter((k) => seen.has(k));
  const others = [...seen].filter((k) => !(THOUGHT_TYPES as readonly string[]).includes(k));
  return [...known, ...others];
}

export interface TypeChip {
  type: string;
  count: number;
}

export interface ListView {
  items: Thought[];
  /** Filter chips, only when more than one type occurs. */
  chips: TypeChip[];
}

export function listView(thoughts: readonly Thought[], typeFilter?: string | null): ListView {
  const visible = visibleThoughts(thoughts).sort(newestFirst);
  const types = typeOrder(visible);
  const chips =
    types.length > 1
      ? types.map((type) => ({ type, count: visible.filter((t) => t.type === type).length }))
      : [];
  const items = typeFilter ? visible.filter((t) => t.type === typeFilter) : visible;
  return { items, chips };
}

export interface BoardView {
  lanes: Record<Lane, Thought[]>;
  /** Thoughts that are not to-dos, mentioned under the board. */
  others: number;
}

export function boardView(thoughts: readonly Thought[]): BoardView {
  const lanes: Record<Lane, Thought[]> = { todo: [], progress: [], done: [] };
  let others = 0;
  for (const t of visibleThoughts(thoughts).sort(newestFirst)) {
    if (t.type === "todo") lanes[laneOf(t.status)].push(t);
    else others++;
  }
  return { lanes, others };
}

export interface TypeGroup {
  type: string;
  items: Thought[];
}

export function byTypeView(thoughts: readonly Thought[]): TypeGroup[] {
  const visible = visibleThoughts(thoughts).sort(newestFirst);
  return typeOrder(visible).map((type) => ({
    type,
    items: visible.filter((t) => t.type === type),
  }));
}

export interface TimelineView {
  /** To-dos with a due date, earliest first. */
  dated: Thought[];
  /** To-dos without one, shown under "No date". */
  undated: Thought[];
}

export function timelineView(thoughts: readonly Thought[]): TimelineView {
  const todos = visibleThoughts(thoughts).filter((t) => t.type === "todo");
  const dated = todos
    .filter((t) => t.due)
    .sort((a, b) => a.due.localeCompare(b.due) || newestFirst(a, b));
  const undated = todos.filter((t) => !t.due).sort(newestFirst);
  return { dated, undated };
}

export type TableSortKey = "type" | "due" | "time";

export interface TableSort {
  key: TableSortKey;
  dir: "asc" | "desc";
}

/** Table rows sorted by the given column; rows without a due date stay last either way. */
export function tableView(thoughts: readonly Thought[], sort: TableSort): Thought[] {
  const visible = visibleThoughts(thoughts);
  const order = typeOrder(visible);
  const sign = sort.dir === "asc" ? 1 : -1;
  const compare = (a: Thought, b: Thought): number => {
    switch (sort.key) {
      case "type":
        return sign * (order.indexOf(a.type) - order.indexOf(b.type)) || newestFirst(a, b);
      case "due":
        if (!a.due !== !b.due) return a.due ? -1 : 1;
        return sign * a.due.localeCompare(b.due) || newestFirst(a, b);
      case "time":
        return sign * (capturedMs(a) - capturedMs(b));
    }
  };
  return visible.sort(compare);
}

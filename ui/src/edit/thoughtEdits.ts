// Small pieces the thought views need around the edit operations: a due-date change, the
// chip labels of a text (so an edit can write "@label" back as chips), and how a list shows
// thoughts that are not committed yet or whose status is still being committed.

import type { Thought } from "../engine/types";
import type { EntityRef } from "./entityRef";
import { thinkAdd, type Rendered } from "./operations";

/** The thought re-committed with a new due date ("" clears it); author and id kept. */
export function dueChangeRecord(
  thought: Thought,
  host: EntityRef,
  due: string,
  now: string,
): Rendered {
  return thinkAdd(host, {
    type: thought.type,
    text: thought.body,
    at: now,
    author: thought.author,
    status: thought.status,
    due,
    id: thought.id,
  });
}

const CHIP = /@\[\[([^[\]\n]+?)\]\]/g;

/** The labels written as "@[[label]]" in a text, each once. */
export function chipLabels(text: string): string[] {
  return [...new Set([...text.matchAll(CHIP)].map((m) => m[1]))];
}

/** What "zephol:think-optimistic" and its "-remove" carry: the thought and its host. */
export interface OptimisticThought {
  host: string;
  thought: Thought;
}

export function isOptimisticThought(v: unknown): v is OptimisticThought {
  const o = v as OptimisticThought | null;
  return !!o && typeof o.host === "string" && !!o.thought && typeof o.thought.id === "string";
}

/**
 * The host's thoughts with the ones shown before their commit returned (until the graph
 * holds them) and with status changes still on their way.
 */
export function shownThoughts(
  real: readonly Thought[],
  pending: readonly Thought[],
  statuses: Readonly<Record<string, string>>,
): Thought[] {
  const ids = new Set(real.map((t) => t.id));
  const all = [...pending.filter((t) => !ids.has(t.id)), ...real];
  return all.map((t) => (t.id && t.id in statuses ? { ...t, status: statuses[t.id] } : t));
}

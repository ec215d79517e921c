import type { Thought } from "../engine/types";

/**
 * When a thought was first captured. Editing a thought or moving a to-do writes it again at
 * the time of the change ("at"); the engine also reports its first time ("created"), and that
 * is the time people see and the order lists keep.
 */
export function capturedAt(t: Pick<Thought, "at" | "created">): string {
  return t.created || t.at;
}

/** `capturedAt` in milliseconds; 0 for a thought without a readable time. */
export function capturedMs(t: Pick<Thought, "at" | "created">): number {
  const ms = Date.parse(capturedAt(t));
  return Number.isNaN(ms) ? 0 : ms;
}

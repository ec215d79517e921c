// Thoughts read across the whole graph: every thought once with its host, the thoughts that
// mention an entity, the links that end at it, to-dos due or under way, and the thoughts a
// type filter (a lens, a count) matches. Every screen that counts or lists thoughts of a
// type asks here, so they agree with each other.
import type { GraphData, Thought } from "../engine/types";
import { parseDateKey, toDateKey } from "./dates";
import { shownLabel } from "./entityRef";
import { thoughtParts } from "./thoughtText";
import { capturedMs } from "./thoughtTime";

export interface HostedThought {
  thought: Thought;
  hostId: string;
  hostLabel: string;
}

/** Every thought of the graph once (a thought id seen twice keeps its first host). */
export function hostedThoughts(graph: GraphData | null | undefined): HostedThought[] {
  const labels = new Map((graph?.nodes ?? []).map((n) => [n.id, n.label]));
  const seen = new Set<string>();
  const out: HostedThought[] = [];
  for (const [hostId, list] of Object.entries(graph?.entity_thinks ?? {})) {
    for (const thought of list ?? []) {
      if (!thought) continue;
      if (thought.id) {
        if (seen.has(thought.id)) continue;
        seen.add(thought.id);
      }
      out.push({ thought, hostId, hostLabel: shownLabel(graph, hostId, labels.get(hostId)) });
    }
  }
  return out;
}

/** A thought set aside: hidden from every list and count. */
export const isDropped = (t: Thought) => (t.status ?? "").trim().toLowerCase() === "dropped";
const CLOSED = new Set(["done", "dropped", "answered", "resolved", "closed"]);

/** A thought still waiting on someone: not done, dropped, answered or resolved. */
export function isOpenThought(t: Thought): boolean {
  return !CLOSED.has((t.status ?? "").trim().toLowerCase());
}

/** Thoughts hosted elsewhere that mention `id`, newest first; dropped ones left out. */
export function mentioningThoughts(
  graph: GraphData | null | undefined,
  id: string,
): HostedThought[] {
  return hostedThoughts(graph)
    .filter((h) => h.hostId !== id && !isDropped(h.thought) && h.thought.mentions?.includes(id))
    .sort((a, b) => capturedMs(b.thought) - capturedMs(a.thought));
}

export interface ThoughtTally {
  /** Thoughts kept on the entity or mentioning it. */
  thoughts: number;
  /** Of those, the ones still open (to-dos not done, questions not answered). */
  open: number;
  decisions: number;
}

/**
 * What an entity's thoughts add up to: those kept on it and those that mention it, each
 * once (a thought mentioning two projects counts for both). Notes and insights are never
 * "open"; to-dos, questions and hypotheses are until closed.
 */
export function thoughtTally(graph: GraphData | null | undefined, id: string): ThoughtTally {
  return thoughtTallies(graph).get(id) ?? { thoughts: 0, open: 0, decisions: 0 };
}

/** `thoughtTally` of every entity a thought is kept on or mentions, in one pass. */
export function thoughtTallies(graph: GraphData | null | undefined): Map<string, ThoughtTally> {
  const out = new Map<string, ThoughtTally>();
  for (const h of hostedThoughts(graph)) {
    const t = h.thought;
    if (isDropped(t)) continue;
    for (const id of new Set([h.hostId, ...(t.mentions ?? [])])) {
      let tally = out.get(id);
      if (!tally) out.set(id, (tally = { thoughts: 0, open: 0, decisions: 0 }));
      tally.thoughts++;
      if (t.type === "decision") tally.decisions++;
      if (OPENABLE.has(t.type) && isOpenThought(t)) tally.open++;
    }
  }
  return out;
}

const OPENABLE = new Set(["todo", "question", "hypothesis"]);

export interface IncomingLink {
  label: string;
  sourceId: string;
  sourceLabel: string;
}

/** The fact links that end at `id` (reasoning edges and self-links left out). */
export function incomingLinks(graph: GraphData | null | undefined, id: string): IncomingLink[] {
  const labels = new Map((graph?.nodes ?? []).map((n) => [n.id, n.label]));
  return (graph?.edges ?? [])
    .filter((e) => e.target === id && e.source !== id && e.kind !== "dag" && labels.has(e.source))
    .map((e) => ({
      label: e.label || "related",
      sourceId: e.source,
      sourceLabel: shownLabel(graph, e.source, labels.get(e.source)),
    }));
}

export interface TypeFilter {
  type?: string;
  /** Only what is still open: entities flagged open, thoughts not closed. */
  open?: boolean;
  layer?: "subject" | "knowing";
}

/**
 * The thoughts a type filter matches, newest first. Thoughts belong to the thinking layer,
 * so a filter on the fact layer matches none; dropped thoughts never match.
 */
export function thoughtsMatching(
  graph: GraphData | null | undefined,
  filter: TypeFilter,
): HostedThought[] {
  if (filter.layer === "subject") return [];
  return hostedThoughts(graph)
    .filter(({ thought }) => {
      if (isDropped(thought)) return false;
      if (filter.type && (thought.type || "note") !== filter.type) return false;
      if (filter.open && !isOpenThought(thought)) return false;
      return true;
    })
    .sort((a, b) => capturedMs(b.thought) - capturedMs(a.thought));
}

export type TodoUrgency = "overdue" | "today" | "doing";

export interface DueTodo extends HostedThought {
  urgency: TodoUrgency;
  title: string;
}

const IN_PROGRESS = /progress|doing|wip|active|start|ongoing|working/i;

/**
 * To-dos that belong on Today: overdue first (oldest due first), then due today, then under
 * way. Done and dropped to-dos never show; a to-do with an unreadable due date counts by
 * its status alone.
 */
export function todayTodos(graph: GraphData | null | undefined, now: Date): DueTodo[] {
  const today = toDateKey(now);
  const out: DueTodo[] = [];
  for (const h of hostedThoughts(graph)) {
    const t = h.thought;
    if (t.type !== "todo" || !isOpenThought(t)) continue;
    const due = t.due && parseDateKey(t.due) ? t.due.trim() : "";
    const urgency: TodoUrgency | null =
      due && due < today
        ? "overdue"
        : due === today
          ? "today"
          : IN_PROGRESS.test(t.status ?? "")
            ? "doing"
            : null;
    if (urgency) out.push({ ...h, urgency, title: thoughtParts(t.body).title });
  }
  const order: Record<TodoUrgency, number> = { overdue: 0, today: 1, doing: 2 };
  return out
    .map((d, i) => ({ d, i }))
    .sort(
      (a, b) =>
        order[a.d.urgency] - order[b.d.urgency] ||
        (a.d.urgency === "overdue" ? a.d.thought.due.localeCompare(b.d.thought.due) : 0) ||
        a.i - b.i,
    )
    .map(({ d }) => d);
}

// Everything the entity page shows, picked out of its five engine answers. Pure, so the
// page's choices (which fields, which links, which parents) are tested without React.
import type { GraphData, Thought } from "../../engine/types";
import type {
  Card,
  FieldHistoryResult,
  HistoryResult,
  RetrievalResult,
} from "../../engine/records";
import { refOf, shownLabel, type EntityRef } from "../../edit/entityRef";
import {
  isTruthy,
  nextFact,
  nowFact,
  properties,
  statusOf,
  whyFact,
  type PropertyRow,
} from "../../edit/entityFacts";
import { historyLines } from "../../edit/historyLine";
import { effectiveTypes, nodeType, resolveType } from "../../edit/schema";
import type { TypeDef } from "../../edit/types";
import {
  incomingLinks,
  mentioningThoughts,
  type HostedThought,
  type IncomingLink,
} from "../../edit/thoughtIndex";

export interface EntityLink {
  label: string;
  targetId: string;
  targetLabel: string;
}

export interface HistoryRow {
  commit: string;
  author: string;
  time: string;
  line: string;
}

export interface EntityModel {
  ref: EntityRef;
  /** What people see: the ">>label:" override when set, else the canonical name. */
  title: string;
  type: TypeDef;
  layer: "subject" | "knowing";
  flags: string[];
  status: string | null;
  createdAt: string | null;
  principal: boolean;
  now: string | null;
  next: string | null;
  why: string | null;
  parents: Array<{ id: string; label: string }>;
  properties: PropertyRow[];
  links: EntityLink[];
  /** Links from other entities to this one ("Linked from"). */
  incoming: IncomingLink[];
  thoughts: Thought[];
  /** Thoughts hosted elsewhere that mention this entity. */
  mentionedIn: HostedThought[];
  history: HistoryRow[];
  card: Card | null;
}

export interface EntityAnswers {
  graph: GraphData | null;
  facts: RetrievalResult | null;
  why: RetrievalResult | null;
  history: HistoryResult | null;
  fieldHistory: FieldHistoryResult | null;
}

/** The card of this entity in an answer (the first one normally), if any. */
function cardOf(result: RetrievalResult | null, id: string): Card | null {
  const cards = result?.cards ?? [];
  return cards.find((c) => c.id === id) ?? null;
}

function refFromCard(card: Card): EntityRef {
  const type = card.type || "entity";
  return { id: card.id, label: card.label, type, sigil: "", references: 0 };
}

/** Null when neither the graph nor the facts know the id ("Unknown entity."). */
export function entityModel(id: string, a: EntityAnswers): EntityModel | null {
  const card = cardOf(a.facts, id);
  // A deleted entity is hidden: the graph drops it, while retrieval still has its card.
  if (isTruthy(card?.fields?.deleted) || isTruthy(a.graph?.entity_fields?.[id]?.deleted)) {
    return null;
  }
  const ref = refOf(a.graph, id) ?? (card ? refFromCard(card) : null);
  if (!ref) return null;
  const types = effectiveTypes(a.graph);
  const fields = a.graph?.entity_fields?.[id] ?? card?.fields ?? {};
  const typeKey = a.graph ? nodeType(a.graph, { id, type: ref.type }, types) : ref.type;
  const type = resolveType(types, typeKey);
  const parents = (a.why?.cards ?? [])
    .slice(1)
    .filter((c) => c.id !== id)
    .slice(0, 4)
    .map((c) => ({ id: c.id, label: c.label }));
  const labels = new Map((a.graph?.nodes ?? []).map((n) => [n.id, n]));
  const shown = (nodeId: string) => shownLabel(a.graph, nodeId, labels.get(nodeId)?.label);
  const links = (a.graph?.edges ?? [])
    .filter((e) => e.source === id && e.kind !== "dag" && e.target !== id)
    .map((e) => ({
      label: e.label || "related",
      targetId: e.target,
      targetLabel: shown(e.target),
    }));
  const commits = a.history?.commits ?? [];
  const lines = historyLines(commits.map((c) => c.subject));
  const thoughts = (a.graph?.entity_thinks?.[id] ?? []).filter((t) => t.status !== "dropped");
  return {
    ref,
    title: ref.displayLabel ?? ref.label,
    type,
    layer: card?.layer ?? type.layer,
    flags: card?.flags ?? [],
    status: statusOf(fields),
    createdAt: commits.length ? commits[commits.length - 1].time || null : null,
    principal: isTruthy(fields.principal),
    now: nowFact(fields),
    next: nextFact(fields),
    why: whyFact(fields),
    parents,
    properties: properties(a.graph, id, a.fieldHistory),
    links,
    incoming: a.graph ? incomingLinks(a.graph, id) : [],
    thoughts,
    mentionedIn: a.graph ? mentioningThoughts(a.graph, id) : [],
    history: commits.map((c, i) => ({
      commit: c.commit,
      author: c.author,
      time: c.time,
      line: lines[i],
    })),
    card,
  };
}

// An entity as the edit operations see it. References in written ZMD are always built from
// the canonical name the graph knows ("label" of the node): a ">>label:" override is only a
// display label, and a reference written with it would name a different entity.

import type { GraphData, GraphNode } from "../engine/types";

export interface EntityRef {
  id: string;
  /** Canonical name as the graph knows it. */
  label: string;
  type: string;
  sigil: string;
  references: number;
  /** The ">>label:" override, when set and different from the canonical name. */
  displayLabel?: string;
}

// Only these sigils are part of the reference grammar; others (◈, ⊙ …) are type marks
// shown by views, never written inside [[ ]].
const WRITTEN_SIGILS = new Set(["!", "*", ">", "@", "~", "?"]);

export function writtenSigil(sigil: string | undefined): string {
  return sigil && WRITTEN_SIGILS.has(sigil) ? sigil : "";
}

export function refFromNode(node: GraphNode, fields?: Record<string, string>): EntityRef {
  const display = fields?.label?.trim();
  const ref: EntityRef = {
    id: node.id,
    label: node.label,
    type: node.type ?? "entity",
    sigil: node.sigil ?? "",
    references: node.references ?? 0,
  };
  if (display && display !== node.label) ref.displayLabel = display;
  return ref;
}

/** The entity with this id, or null when the graph has no such node. */
/**
 * The name an entity is shown by: its ">>label:" field when set, else `fallback` (its
 * canonical name), else its id.
 */
export function shownLabel(
  graph: GraphData | null | undefined,
  id: string,
  fallback?: string,
): string {
  return graph?.entity_fields?.[id]?.label?.trim() || fallback || id;
}

export function refOf(graph: GraphData | null | undefined, id: string): EntityRef | null {
  const node = graph?.nodes?.find((n) => n.id === id);
  return node ? refFromNode(node, graph?.entity_fields?.[id]) : null;
}

/** "[[" + sigil + canonical name + "]]". */
export function zmdRef(e: EntityRef): string {
  return `[[${writtenSigil(e.sigil)}${e.label}]]`;
}

/** The sigil (when written) and the label people see: the override when there is one. */
export function displayName(e: EntityRef): string {
  return writtenSigil(e.sigil) + (e.displayLabel ?? e.label);
}

/** The entity id rule: lower-cased, each space an underscore. */
export function entityIdOf(name: string): string {
  return name.trim().toLowerCase().replace(/ /g, "_");
}

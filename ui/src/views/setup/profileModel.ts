// The Profile page's reading of the graph: the user's own node, the fields it shows and
// the links that start at it.
import { properties, type PropertyRow } from "../../edit/entityFacts";
import type { GraphData, GraphNode } from "../../engine/types";
import type { VisibilityTier } from "../../edit/types";

/** The first node whose field "self", lower-cased, is "true". */
export function selfNode(graph: GraphData | null | undefined): GraphNode | null {
  for (const n of graph?.nodes ?? []) {
    if (graph?.entity_fields?.[n.id]?.self?.trim().toLowerCase() === "true") return n;
  }
  return null;
}

/** The node's fields but those the entity page hides and the "_" ones. */
export function profileFields(graph: GraphData | null | undefined, id: string): PropertyRow[] {
  return properties(graph, id).filter((r) => !r.name.startsWith("_"));
}

export interface ProfileLink {
  key: string;
  label: string;
  target: string;
}

/** Edges that start at the node, "dag" edges left out, with the target's label. */
export function profileLinks(graph: GraphData | null | undefined, id: string): ProfileLink[] {
  const labelOf = new Map((graph?.nodes ?? []).map((n) => [n.id, n.label]));
  return (graph?.edges ?? [])
    .filter((e) => e.source === id && e.kind !== "dag")
    .map((e, i) => ({
      key: `${i}:${e.label ?? ""}:${e.target}`,
      label: e.label ?? "",
      target: labelOf.get(e.target) ?? e.target,
    }));
}

/** The text key of each tier's toggle tip (English in profile.tier.*). */
export const TIER_TIPS: Record<VisibilityTier, string> = {
  open: "profile.tier.open",
  masked: "profile.tier.masked",
  secret: "profile.tier.secret",
};

/** The tier a click on the toggle sets; null for a secret field. */
export function toggledTier(tier: VisibilityTier): "open" | "masked" | null {
  return tier === "secret" ? null : tier === "open" ? "masked" : "open";
}

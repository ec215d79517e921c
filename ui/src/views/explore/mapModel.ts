// What the Map's facts layer draws: the visible nodes and edges of a space's graph and of
// the packs laid over it, the force parameters, the pre-run tick count, node radius,
// search matches and the "Fit to view" transform. Pure, so the canvas only draws.
import type { GraphData } from "../../engine/types";
import { customEdges, edgeStyle, effectiveTypes, nodeType, resolveType } from "../../edit/schema";
import type { EdgeCategory } from "../../edit/schema";
import { isSchemaNode } from "../../edit/types";
import { shownLabel } from "../../edit/entityRef";

export const FORCE = {
  linkDistance: 130,
  linkStrength: 0.7,
  charge: -520,
  chargeMaxDistance: 720,
  collide: 34,
  alphaDecay: 0.045,
  alphaMin: 0.001,
} as const;

export const ZOOM_RANGE: readonly [number, number] = [0.1, 4];
/** Colour of nodes that come from a pack laid over the Map. */
export const OVERLAY_COLOR = "#9ca3af";

export interface MapNode {
  id: string;
  /** Canonical name. */
  label: string;
  /** The ">>label:" override when set, else the canonical name. */
  display: string;
  type: string;
  typeLabel: string;
  sigil: string;
  color: string;
  refs: number;
  /** The namespace of the pack this node comes from; absent for the space's own nodes. */
  overlay?: string;
}

export interface MapEdge {
  source: string;
  target: string;
  label: string;
  category: EdgeCategory | null;
  color: string;
  opacity: number;
  dash: number[] | null;
}

export interface OverlayGraph {
  namespace: string;
  graph: GraphData;
}

export interface VisibleGraph {
  nodes: MapNode[];
  edges: MapEdge[];
  /** Nodes that would be drawn with the mention minimum at 1. */
  total: number;
}

const VISIBLE_KINDS = new Set(["", "assoc", "containment"]);

function dashOf(d: string | null): number[] | null {
  return d ? d.split(/\s+/).map(Number) : null;
}

function candidates(
  graph: GraphData,
  minMentions: number,
  prefix: string,
  overlay: string | undefined,
  edgeKinds: ReadonlySet<string>,
): { nodes: MapNode[]; edges: MapEdge[] } {
  const types = effectiveTypes(graph);
  const spaceEdges = customEdges(graph);
  const nodes = new Map<string, MapNode>();
  for (const n of graph.nodes ?? []) {
    if (isSchemaNode(n.id) || n.container) continue;
    const def = resolveType(types, nodeType(graph, n, types));
    if (def.layer !== "subject") continue;
    const refs = n.references ?? 0;
    if (refs < minMentions) continue;
    const display = shownLabel(graph, n.id, n.label);
    nodes.set(n.id, {
      id: prefix + n.id,
      label: n.label,
      display,
      type: def.key,
      typeLabel: def.label,
      sigil: n.sigil || def.sigil,
      color: overlay ? OVERLAY_COLOR : def.color,
      refs,
      ...(overlay ? { overlay } : {}),
    });
  }
  const edges: MapEdge[] = [];
  for (const e of graph.edges ?? []) {
    if (!edgeKinds.has(e.kind ?? "")) continue;
    if (!nodes.has(e.source) || !nodes.has(e.target) || e.source === e.target) continue;
    const look = edgeStyle(e.label, spaceEdges);
    edges.push({
      source: prefix + e.source,
      target: prefix + e.target,
      label: e.label ?? "",
      category: look.category,
      color: look.color,
      opacity: look.opacity,
      dash: dashOf(look.dash),
    });
  }
  return { nodes: [...nodes.values()], edges };
}

function connectedOnly(nodes: MapNode[], edges: MapEdge[]): MapNode[] {
  const linked = new Set<string>();
  for (const e of edges) {
    linked.add(e.source);
    linked.add(e.target);
  }
  return nodes.filter((n) => linked.has(n.id));
}

function build(
  graph: GraphData | null | undefined,
  overlays: readonly OverlayGraph[],
  minMentions: number,
): { nodes: MapNode[]; edges: MapEdge[] } {
  const own = graph ? candidates(graph, minMentions, "", undefined, VISIBLE_KINDS) : null;
  const nodes = own ? [...own.nodes] : [];
  const edges = own ? [...own.edges] : [];
  for (const o of overlays) {
    const part = candidates(o.graph, minMentions, `${o.namespace}::`, o.namespace, ASSOC_KINDS);
    nodes.push(...part.nodes);
    edges.push(...part.edges);
  }
  return { nodes: connectedOnly(nodes, edges), edges };
}

const ASSOC_KINDS = new Set(["", "assoc"]);

/**
 * The facts layer: subject-layer, non-schema, uncontained nodes with at least
 * `minMentions` references, edges between them that are association or containment, and
 * only nodes that keep at least one such edge. Overlays add their nodes under
 * "namespace::" ids with association edges only.
 */
export function visibleGraph(
  graph: GraphData | null | undefined,
  minMentions: number,
  overlays: readonly OverlayGraph[] = [],
): VisibleGraph {
  const shown = build(graph, overlays, minMentions);
  const total = minMentions <= 1 ? shown.nodes.length : build(graph, overlays, 1).nodes.length;
  return { ...shown, total };
}

/** Ticks that take alpha down to alphaMin: ceil(log(min/alpha)/log(1−decay)), 1…500. */
export function tickCount(
  alpha: number,
  alphaMin: number = FORCE.alphaMin,
  decay: number = FORCE.alphaDecay,
): number {
  const n = Math.ceil(Math.log(alphaMin / alpha) / Math.log(1 - decay));
  if (!Number.isFinite(n)) return 1;
  return Math.min(500, Math.max(1, n));
}

export function nodeRadius(references: number): number {
  return Math.max(13, Math.min(24, 11 + 1.2 * references));
}

/** Ids of nodes whose label or displayed label contains the text (ignoring case); null without text. */
export function searchMatches(nodes: readonly MapNode[], text: string): Set<string> | null {
  const q = text.trim().toLowerCase();
  if (!q) return null;
  const out = new Set<string>();
  for (const n of nodes)
    if (n.label.toLowerCase().includes(q) || n.display.toLowerCase().includes(q)) out.add(n.id);
  return out;
}

export interface Transform {
  x: number;
  y: number;
  k: number;
}

/**
 * The transform that fits every point into a view with the margin, scale clamped to
 * 0.1…1.6 and multiplied by `factor` (0.82 on first display).
 */
export function fitTransform(
  points: ReadonlyArray<{ x: number; y: number }>,
  width: number,
  height: number,
  factor = 1,
  margin = 80,
): Transform {
  if (points.length === 0) return { x: 0, y: 0, k: 1 };
  let x0 = Infinity,
    y0 = Infinity,
    x1 = -Infinity,
    y1 = -Infinity;
  for (const p of points) {
    x0 = Math.min(x0, p.x);
    y0 = Math.min(y0, p.y);
    x1 = Math.max(x1, p.x);
    y1 = Math.max(y1, p.y);
  }
  const w = Math.max(1, x1 - x0);
  const h = Math.max(1, y1 - y0);
  const fit = Math.min((width - 2 * margin) / w, (height - 2 * margin) / h);
  const k = Math.min(1.6, Math.max(0.1, fit)) * factor;
  return { k, x: width / 2 - k * (x0 + w / 2), y: height / 2 - k * (y0 + h / 2) };
}

export interface TypeLegendRow {
  type: string;
  label: string;
  sigil: string;
  color: string;
  count: number;
}

/** Up to 8 types of the drawn nodes, most frequent first, without "entity" and overlays. */
export function typeLegend(nodes: readonly MapNode[]): TypeLegendRow[] {
  const rows = new Map<string, TypeLegendRow>();
  for (const n of nodes) {
    if (n.overlay || n.type === "entity") continue;
    const r = rows.get(n.type);
    if (r) r.count++;
    else
      rows.set(n.type, {
        type: n.type,
        label: n.typeLabel,
        sigil: n.sigil,
        color: n.color,
        count: 1,
      });
  }
  return [...rows.values()]
    .sort((a, b) => b.count - a.count || a.label.localeCompare(b.label))
    .slice(0, 8);
}

/** The edge categories present among the drawn edges, in the category table's order. */
export function edgeLegend(
  edges: readonly MapEdge[],
  order: readonly EdgeCategory[],
): EdgeCategory[] {
  const present = new Set(edges.map((e) => e.category));
  return order.filter((c) => present.has(c));
}

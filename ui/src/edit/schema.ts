// A space's own schema on top of the built-in vocabulary: types and edge labels defined by
// "_type_<key>" and "_edge_<key>" entities, the edge categories that colour links, and the
// labels link pickers offer.

import type { GraphData, GraphNode } from "../engine/types";
import { BUILTIN_TYPES, unknownType, type Layer, type TypeDef } from "./types";

const TYPE_PREFIX = "_type_";
const EDGE_PREFIX = "_edge_";
const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;

/** Ids of schema entities with the given prefix, in graph order (fields first, then nodes). */
function schemaIds(graph: GraphData | null | undefined, prefix: string): string[] {
  const ids = new Set<string>();
  for (const id of Object.keys(graph?.entity_fields ?? {})) if (id.startsWith(prefix)) ids.add(id);
  for (const n of graph?.nodes ?? []) if (n.id.startsWith(prefix)) ids.add(n.id);
  return [...ids];
}

function fieldsOf(graph: GraphData | null | undefined, id: string): Record<string, string> {
  return graph?.entity_fields?.[id] ?? {};
}

/**
 * The built-in table with each entry overridden by the space's "_type_" entity of the same
 * key, followed by the space's own new types.
 */
export function effectiveTypes(graph: GraphData | null | undefined): TypeDef[] {
  const custom = new Map<string, Record<string, string>>();
  for (const id of schemaIds(graph, TYPE_PREFIX)) {
    const key = id.slice(TYPE_PREFIX.length);
    if (key) custom.set(key, fieldsOf(graph, id));
  }
  const apply = (base: TypeDef, f: Record<string, string>): TypeDef => {
    const layer = f.layer?.trim();
    const color = f.color?.trim() ?? "";
    return {
      key: base.key,
      label: f.label?.trim() || base.label,
      sigil: f.sigil?.trim() || base.sigil,
      color: HEX_COLOR.test(color) ? color : base.color,
      layer: layer === "knowing" || layer === "subject" ? (layer as Layer) : base.layer,
      description: f.description?.trim() || base.description,
    };
  };
  const out = BUILTIN_TYPES.map((t) => {
    const f = custom.get(t.key);
    return f ? apply(t, f) : t;
  });
  const builtin = new Set(BUILTIN_TYPES.map((t) => t.key));
  for (const [key, f] of custom) {
    if (builtin.has(key)) continue;
    const base: TypeDef = {
      key,
      label: key,
      sigil: "·",
      color: "#888888",
      layer: "subject",
      description: "",
    };
    out.push(apply(base, f));
  }
  return out;
}

/** Resolves a key against an effective type list; unknown keys look like typeDef's fallback. */
export function resolveType(types: readonly TypeDef[], key: string | undefined): TypeDef {
  const k = key ?? "";
  return types.find((t) => t.key === k) ?? unknownType(k);
}

/**
 * A node's type: its "type" field when that names a known type, else the node's own type
 * when known, else "entity". Pass the effective types when resolving many nodes.
 */
export function nodeType(
  graph: GraphData | null | undefined,
  node: Pick<GraphNode, "id" | "type">,
  types: readonly TypeDef[] = effectiveTypes(graph),
): string {
  const known = (k: string | undefined) => !!k && types.some((t) => t.key === k);
  const declared = graph?.entity_fields?.[node.id]?.type?.trim().toLowerCase();
  if (known(declared)) return declared as string;
  if (known(node.type)) return node.type as string;
  return "entity";
}

// ---- edges ----

export const EDGE_CATEGORY_KEYS = [
  "support",
  "oppose",
  "causal",
  "correlate",
  "cite",
  "structural",
  "temporal",
] as const;
export type EdgeCategory = (typeof EDGE_CATEGORY_KEYS)[number];

export interface EdgeLook {
  color: string;
  opacity: number;
  /** SVG stroke-dasharray, or null for a solid line. */
  dash: string | null;
}

export const EDGE_CATEGORIES: Readonly<Record<EdgeCategory, EdgeLook>> = {
  support: { color: "#10b981", opacity: 0.65, dash: null },
  oppose: { color: "#f87171", opacity: 0.7, dash: null },
  causal: { color: "#f97316", opacity: 0.65, dash: null },
  correlate: { color: "#22d3ee", opacity: 0.55, dash: "4 3" },
  cite: { color: "#60a5fa", opacity: 0.6, dash: null },
  structural: { color: "#888888", opacity: 0.45, dash: null },
  temporal: { color: "#a78bfa", opacity: 0.55, dash: "5 4" },
};

const UNCATEGORISED: EdgeLook = { color: "#444444", opacity: 0.45, dash: null };

export function isEdgeCategory(c: string): c is EdgeCategory {
  return (EDGE_CATEGORY_KEYS as readonly string[]).includes(c);
}

export interface EdgeDef {
  key: string;
  /** Lower-cased. */
  label: string;
  category: EdgeCategory;
  from: string[];
  to: string[];
  description: string;
}

const splitList = (v: string | undefined): string[] =>
  (v ?? "")
    .split(",")
    .map((s) => s.trim())
    .filter(Boolean);

/** The space's own edge labels from its "_edge_" entities. */
export function customEdges(graph: GraphData | null | undefined): EdgeDef[] {
  return schemaIds(graph, EDGE_PREFIX).flatMap((id) => {
    const key = id.slice(EDGE_PREFIX.length);
    if (!key) return [];
    const f = fieldsOf(graph, id);
    const category = (f.category ?? "").trim().toLowerCase();
    return [
      {
        key,
        label: (f.label?.trim() || key).toLowerCase(),
        category: isEdgeCategory(category) ? category : "structural",
        from: splitList(f.from),
        to: splitList(f.to),
        description: f.description?.trim() ?? "",
      },
    ];
  });
}

function findDef(defs: readonly EdgeDef[], label: string): EdgeDef | undefined {
  return defs.find((d) => d.label === label) ?? defs.find((d) => d.key === label);
}

/** A label's category: the space's own definition, else a schema pack's, else none. */
export function edgeCategory(
  label: string | undefined,
  spaceEdges: readonly EdgeDef[],
  packEdges: readonly EdgeDef[] = [],
): EdgeCategory | null {
  const l = (label ?? "").trim().toLowerCase();
  if (!l) return null;
  return (findDef(spaceEdges, l) ?? findDef(packEdges, l))?.category ?? null;
}

export function edgeStyle(
  label: string | undefined,
  spaceEdges: readonly EdgeDef[],
  packEdges: readonly EdgeDef[] = [],
): EdgeLook & { category: EdgeCategory | null } {
  const category = edgeCategory(label, spaceEdges, packEdges);
  return { ...(category ? EDGE_CATEGORIES[category] : UNCATEGORISED), category };
}

export const DEFAULT_LINK_LABELS = [
  "works_on",
  "part_of",
  "belongs_to",
  "depends_on",
  "uses",
  "owns",
  "related_to",
  "about",
  "contains",
  "leads_to",
  "collaborates_with",
  "reports_to",
] as const;

/** Link pickers offer the space's non-causal edge labels, then the defaults, each once. */
export function linkLabelSuggestions(spaceEdges: readonly EdgeDef[]): string[] {
  const own = spaceEdges.filter((e) => e.category !== "causal").map((e) => e.label);
  return [...new Set([...own, ...DEFAULT_LINK_LABELS])];
}

// The Registry's grouping: search results, "In focus", one group per type of the layer in
// the type table's order, and in the thinking layer the thoughts grouped by type. Sorted by
// name or by recent activity, the entities form one list instead; a type filter keeps one
// type.
import type { GraphData, Thought } from "../../engine/types";
import { isTruthy } from "../../edit/entityFacts";
import { effectiveTypes, nodeType, resolveType } from "../../edit/schema";
import { isSchemaNode, THOUGHT_TYPES, type Layer, type TypeDef } from "../../edit/types";
import { thoughtParts } from "../../edit/thoughtText";
import { capturedMs } from "../../edit/thoughtTime";
import { shownLabel } from "../../edit/entityRef";

export interface RegistryItem {
  id: string;
  label: string;
  sigil: string;
  color: string;
  refs: number;
  principal: boolean;
  /** Milliseconds of its newest field write or thought (see `activity`); 0 when none. */
  active: number;
}

/** "type": grouped by type, most linked first; "name" and "recent": one list. */
export type RegistrySort = "type" | "name" | "recent";

export interface RegistryOptions {
  sort?: RegistrySort;
  /** Keep only entities of this type key ("" or absent: every type). */
  type?: string;
}

export interface RegistryGroup {
  /** "results", "focus" or the type key. */
  key: string;
  title: string;
  sigil: string;
  items: RegistryItem[];
}

export interface ThoughtRow {
  hostId: string;
  thought: Thought;
  title: string;
}

export interface ThoughtGroup {
  type: string;
  rows: ThoughtRow[];
}

export interface RegistryView {
  groups: RegistryGroup[];
  thoughts: ThoughtGroup[];
}

// One collator for every comparison: sorting ten thousand labels with
// String.prototype.localeCompare costs several times as much.
const collator = new Intl.Collator();
const byLabel = (a: RegistryItem, b: RegistryItem) => collator.compare(a.label, b.label);
const byRefsThenLabel = (a: RegistryItem, b: RegistryItem) =>
  b.refs - a.refs || collator.compare(a.label, b.label);
const byRecent = (a: RegistryItem, b: RegistryItem) => b.active - a.active || byLabel(a, b);

/**
 * Each entity's newest activity in milliseconds: its newest dated field, or the newest
 * thought kept on it or mentioning it, whichever is later.
 */
function activity(graph: GraphData | null | undefined): Map<string, number> {
  const out = new Map<string, number>();
  const touch = (id: string, at: string | null | undefined) => {
    const ms = at ? Date.parse(at) : NaN;
    if (!Number.isNaN(ms) && (out.get(id) ?? 0) < ms) out.set(id, ms);
  };
  for (const n of graph?.nodes ?? []) touch(n.id, n.updated);
  for (const [host, list] of Object.entries(graph?.entity_thinks ?? {}))
    for (const thought of list) {
      touch(host, thought.at);
      for (const id of thought.mentions ?? []) touch(id, thought.at);
    }
  return out;
}

/** The layer's types that have at least one entity, in the type table's order. */
export function registryTypes(graph: GraphData | null | undefined, layer: Layer): TypeDef[] {
  const types = effectiveTypes(graph);
  const present = new Set<string>();
  for (const n of graph?.nodes ?? []) {
    if (isSchemaNode(n.id) || n.id.startsWith("_")) continue;
    present.add(resolveType(types, nodeType(graph, n, types)).key);
  }
  return types.filter((d) => d.layer === layer && present.has(d.key));
}

export function registryView(
  graph: GraphData | null | undefined,
  layer: Layer,
  search: string,
  options: RegistryOptions = {},
): RegistryView {
  const sort = options.sort ?? "type";
  const only = options.type ?? "";
  const active = sort === "recent" ? activity(graph) : new Map<string, number>();
  const types = effectiveTypes(graph);
  const defs = new Map<string, TypeDef>();
  const resolved = (key: string) => {
    let def = defs.get(key);
    if (!def) defs.set(key, (def = resolveType(types, key)));
    return def;
  };
  const q = search.trim().toLowerCase();
  const hits: RegistryItem[] = [];
  const focus: RegistryItem[] = [];
  const byType = new Map<string, RegistryItem[]>();
  for (const n of graph?.nodes ?? []) {
    if (isSchemaNode(n.id) || n.id.startsWith("_")) continue;
    const fields = graph?.entity_fields?.[n.id] ?? {};
    const def = resolved(nodeType(graph, n, types));
    if (only && def.key !== only) continue;
    const item: RegistryItem = {
      id: n.id,
      label: shownLabel(graph, n.id, n.label),
      sigil: n.sigil || def.sigil,
      color: def.color,
      refs: n.references ?? 0,
      principal: isTruthy(fields.principal),
      active: active.get(n.id) ?? 0,
    };
    if (q) {
      if (
        item.label.toLowerCase().includes(q) ||
        Object.values(fields).some((v) => v.toLowerCase().includes(q))
      )
        hits.push(item);
      continue;
    }
    if (def.layer !== layer) continue;
    if (layer === "subject" && (item.principal || isTruthy(fields.self))) focus.push(item);
    const list = byType.get(def.key);
    if (list) list.push(item);
    else byType.set(def.key, [item]);
  }

  const groups: RegistryGroup[] = [];
  const flat = sort === "name" || sort === "recent";
  const order = sort === "recent" ? byRecent : byLabel;
  if (q) groups.push({ key: "results", title: "", sigil: "", items: hits.sort(order) });
  else if (flat) {
    const all = [...byType.values()].flat().sort(order);
    if (all.length) groups.push({ key: "all", title: "", sigil: "", items: all });
  } else {
    if (focus.length)
      groups.push({ key: "focus", title: "", sigil: "", items: focus.sort(byLabel) });
    for (const def of types) {
      const list = byType.get(def.key);
      if (!list || def.layer !== layer) continue;
      groups.push({
        key: def.key,
        title: def.label,
        sigil: def.sigil,
        items: list.sort(byRefsThenLabel),
      });
    }
  }
  return { groups, thoughts: layer === "knowing" ? thoughtGroups(graph, q) : [] };
}

function thoughtGroups(graph: GraphData | null | undefined, q: string): ThoughtGroup[] {
  const byType = new Map<string, ThoughtRow[]>();
  const seen = new Set<string>();
  for (const [hostId, list] of Object.entries(graph?.entity_thinks ?? {}))
    for (const thought of list) {
      if (thought.id && seen.has(thought.id)) continue;
      if (thought.id) seen.add(thought.id);
      const title = thoughtParts(thought.body).title;
      if (q && !title.toLowerCase().includes(q) && !thought.body.toLowerCase().includes(q))
        continue;
      const rows = byType.get(thought.type) ?? [];
      rows.push({ hostId, thought, title });
      byType.set(thought.type, rows);
    }
  const capture = THOUGHT_TYPES as readonly string[];
  const rank = (type: string) => {
    const i = capture.indexOf(type);
    return i < 0 ? capture.length : i;
  };
  return [...byType.entries()]
    .sort(([a], [b]) => rank(a) - rank(b) || a.localeCompare(b))
    .map(([type, rows]) => ({
      type,
      rows: rows.sort((a, b) => capturedMs(b.thought) - capturedMs(a.thought)),
    }));
}

// The Registry's grouping: search results, "In focus", one group per type of the layer in
// the type table's order, and in the thinking layer the thoughts grouped by type.
import type { GraphData, Thought } from "../../engine/types";
import { isTruthy } from "../../edit/entityFacts";
import { effectiveTypes, nodeType, resolveType } from "../../edit/schema";
import { isSchemaNode, THOUGHT_TYPES, type Layer } from "../../edit/types";
import { thoughtParts } from "../../edit/thoughtText";

export interface RegistryItem {
  id: string;
  label: string;
  sigil: string;
  color: string;
  refs: number;
  principal: boolean;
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

const byLabel = (a: RegistryItem, b: RegistryItem) => a.label.localeCompare(b.label);

export function registryView(
  graph: GraphData | null | undefined,
  layer: Layer,
  search: string,
): RegistryView {
  const types = effectiveTypes(graph);
  const q = search.trim().toLowerCase();
  const items: Array<
    RegistryItem & { layer: Layer; type: string; fields: Record<string, string> }
  > = [];
  for (const n of graph?.nodes ?? []) {
    if (isSchemaNode(n.id) || n.id.startsWith("_")) continue;
    const fields = graph?.entity_fields?.[n.id] ?? {};
    const def = resolveType(types, nodeType(graph, n, types));
    items.push({
      id: n.id,
      label: fields.label?.trim() || n.label,
      sigil: n.sigil || def.sigil,
      color: def.color,
      refs: n.references ?? 0,
      principal: isTruthy(fields.principal),
      layer: def.layer,
      type: def.key,
      fields,
    });
  }
  const plain = ({ id, label, sigil, color, refs, principal }: RegistryItem): RegistryItem => ({
    id,
    label,
    sigil,
    color,
    refs,
    principal,
  });

  const groups: RegistryGroup[] = [];
  if (q) {
    const hits = items.filter(
      (i) =>
        i.label.toLowerCase().includes(q) ||
        Object.values(i.fields).some((v) => v.toLowerCase().includes(q)),
    );
    groups.push({ key: "results", title: "", sigil: "", items: hits.map(plain).sort(byLabel) });
  } else {
    const inLayer = items.filter((i) => i.layer === layer);
    if (layer === "subject") {
      const focus = inLayer.filter((i) => i.principal || isTruthy(i.fields.self));
      if (focus.length)
        groups.push({ key: "focus", title: "", sigil: "", items: focus.map(plain).sort(byLabel) });
    }
    for (const def of types) {
      if (def.layer !== layer) continue;
      const list = inLayer.filter((i) => i.type === def.key);
      if (!list.length) continue;
      list.sort((a, b) => b.refs - a.refs || a.label.localeCompare(b.label));
      groups.push({ key: def.key, title: def.label, sigil: def.sigil, items: list.map(plain) });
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
      rows: rows.sort((a, b) =>
        a.thought.at < b.thought.at ? 1 : a.thought.at > b.thought.at ? -1 : 0,
      ),
    }));
}

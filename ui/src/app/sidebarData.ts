// What the sidebar lists, computed from engine answers. Pure, so it can be tested.
import type { GraphData, GraphNode } from "../engine/types";
import { isSchemaNode, typeDef, type Layer } from "../edit/types";

export interface RegistryGroup {
  type: string;
  label: string;
  sigil: string;
  color: string;
  total: number;
  entities: GraphNode[];
}

const PER_GROUP = 8;

/** The type of a node: its "type" field when that names a known type, else its own type. */
function nodeType(node: GraphNode, fields: Record<string, string> | undefined): string {
  const fromField = fields?.type;
  if (fromField && typeDef(fromField).label !== fromField) return fromField;
  return node.type && typeDef(node.type).label !== node.type ? node.type : "entity";
}

/** Groups of one layer by type, biggest first then by name; entities by references then name. */
export function registryGroups(graph: GraphData | null, layer: Layer): RegistryGroup[] {
  if (!graph?.nodes) return [];
  const groups = new Map<string, GraphNode[]>();
  for (const node of graph.nodes) {
    if (!node?.id || isSchemaNode(node.id)) continue;
    const type = nodeType(node, graph.entity_fields?.[node.id]);
    if (typeDef(type).layer !== layer) continue;
    const list = groups.get(type) ?? [];
    list.push(node);
    groups.set(type, list);
  }
  const byName = (a: string, b: string) => a.localeCompare(b);
  return [...groups.entries()]
    .map(([type, nodes]) => {
      const def = typeDef(type);
      const sorted = nodes
        .slice()
        .sort(
          (a, b) =>
            (b.references ?? 0) - (a.references ?? 0) ||
            byName(String(a.label ?? a.id), String(b.label ?? b.id)),
        );
      return {
        type,
        label: def.label,
        sigil: def.sigil,
        color: def.color,
        total: sorted.length,
        entities: sorted.slice(0, PER_GROUP),
      };
    })
    .sort((a, b) => b.total - a.total || byName(a.label, b.label));
}

/** The user's initial: first character, upper-cased unless it is a Hangul syllable. */
export function initialOf(name: string | undefined | null): string {
  const first = [...(name ?? "").trim()][0];
  if (!first) return "◈";
  const code = first.codePointAt(0) ?? 0;
  return code >= 0xac00 && code <= 0xd7a3 ? first : first.toUpperCase();
}

/** The first-run setup is due below 12 commits until the space is marked onboarded. */
export function setupDue(onboarded: boolean, commitCount: number | undefined): boolean {
  return !onboarded && (commitCount ?? 999) < 12;
}

// The Projects view's pure parts: the texts of a project card, the archived toggle, the
// order of updates, the lanes of the part panel, and the people and links of a project.
import { projectStatus } from "../../edit/projectStatus";
import type { Endeavor, GraphData } from "../../engine/types";
import { effectiveTypes, nodeType, resolveType } from "../../edit/schema";
import { isSchemaNode } from "../../edit/types";
import type { ThoughtTally } from "../../edit/thoughtIndex";
import { shownLabel } from "../../edit/entityRef";

export type Translate = (key: string, vars?: Record<string, string | number>) => string;

const plural = (t: Translate, key: string, n: number) =>
  t(n === 1 ? `${key}.one` : `${key}.other`, { n });

export interface CardText {
  /** "done/total", or null when the endeavour has no parts (no progress bar). */
  progress: string | null;
  fraction: number;
  parts: Array<{ id: string; mark: string; label: string }>;
  more: string | null;
  decisions: string;
}

/**
 * The card's texts. `tally` adds the thoughts kept on the project or mentioning it to the
 * engine's decision and open counts.
 */
export function cardText(e: Endeavor, t: Translate, tally?: ThoughtTally): CardText {
  const parts = e.parts ?? [];
  const total = e.parts_total ?? parts.length;
  const done = e.parts_done ?? parts.filter((p) => p.done).length;
  const decisions = (e.decisions ?? 0) + (tally?.decisions ?? 0);
  const open = (e.open ?? 0) + (tally?.open ?? 0);
  let line: string;
  if (tally && tally.thoughts > 0) {
    line = plural(t, "explore.proj.thoughts", tally.thoughts);
    if (decisions > 0) line += ` · ${plural(t, "explore.proj.decisions", decisions)}`;
    if (open > 0) line += t("explore.proj.open", { n: open });
  } else if (decisions > 0 || open > 0) {
    line = plural(t, "explore.proj.decisions", decisions);
    if (open > 0) line += t("explore.proj.open", { n: open });
  } else line = t("explore.proj.noThinking");
  return {
    progress: total > 0 ? `${done}/${total}` : null,
    fraction: total > 0 ? Math.min(1, done / total) : 0,
    parts: parts.slice(0, 3).map((p) => ({ id: p.id, mark: p.done ? "✓" : "○", label: p.label })),
    more: parts.length > 3 ? t("explore.proj.more", { n: parts.length - 3 }) : null,
    decisions: line,
  };
}

export function unfiledText(n: number, t: Translate): string {
  return plural(t, "explore.proj.unfiled", n);
}

export interface ProjectList {
  shown: Endeavor[];
  archived: number;
}

/** Endeavours not archived, plus the archived ones when the toggle is on. */
export function projectList(endeavors: readonly Endeavor[], showArchived: boolean): ProjectList {
  const isArchived = (e: Endeavor) => projectStatus(e.status) === "archived";
  const archived = endeavors.filter(isArchived).length;
  return {
    shown: showArchived ? [...endeavors] : endeavors.filter((e) => !isArchived(e)),
    archived,
  };
}

/** An endeavour's updates, newest first by creation time; undated ones last. */
export function updatesNewestFirst<T extends { created_at?: string }>(nodes: readonly T[]): T[] {
  return [...nodes].sort((a, b) => {
    const x = a.created_at ?? "";
    const y = b.created_at ?? "";
    if (!x || !y) return x ? -1 : y ? 1 : 0;
    return x < y ? 1 : x > y ? -1 : 0;
  });
}

/** The status field for a board lane of the part detail panel. */
export const LANE_STATUS = { todo: "todo", progress: "in progress", done: "done" } as const;

export interface ProjectLink {
  id: string;
  label: string;
  sigil: string;
  color: string;
  /**
   * The links between the two, each label ("works_on", as stored) and direction once;
   * `incoming` when the link starts at the other entity and ends at the project.
   */
  relations: Array<{ label: string; incoming: boolean }>;
}

/**
 * Who and what a project is linked with, in either direction, each entity once with all
 * its links: people (entities of type person) by name, then the other entities by name.
 * Links to the project's own parts (`skip`), to itself and to internal nodes are left out.
 */
export function projectLinks(
  graph: GraphData | null | undefined,
  id: string,
  skip: ReadonlySet<string> = new Set(),
): { people: ProjectLink[]; links: ProjectLink[] } {
  const types = effectiveTypes(graph);
  const nodes = new Map((graph?.nodes ?? []).map((n) => [n.id, n]));
  const byId = new Map<string, ProjectLink & { person: boolean }>();
  for (const e of graph?.edges ?? []) {
    const incoming = e.target === id;
    if (!incoming && e.source !== id) continue;
    const other = incoming ? e.source : e.target;
    if (other === id || skip.has(other) || other.startsWith("_") || isSchemaNode(other)) continue;
    const n = nodes.get(other);
    if (!n) continue;
    let link = byId.get(other);
    if (!link) {
      const def = resolveType(types, nodeType(graph, n, types));
      link = {
        id: other,
        label: shownLabel(graph, other, n.label),
        sigil: n.sigil || def.sigil,
        color: def.color,
        relations: [],
        person: def.key === "person",
      };
      byId.set(other, link);
    }
    const label = e.label || "related";
    if (!link.relations.some((r) => r.label === label && r.incoming === incoming))
      link.relations.push({ label, incoming });
  }
  const all = [...byId.values()].sort((a, b) => a.label.localeCompare(b.label));
  const strip = ({ person: _p, ...l }: ProjectLink & { person: boolean }): ProjectLink => l;
  return {
    people: all.filter((l) => l.person).map(strip),
    links: all.filter((l) => !l.person).map(strip),
  };
}

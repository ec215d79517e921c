// The search palette's lists: spaces, "In this space" and "Across all minds", ranked and
// cut as the palette shows them. Pure, so the dialog only draws and moves the cursor.
import type { FederatedHit } from "../../engine/records";
import type { GraphData, SpaceEntry } from "../../engine/types";
import { effectiveTypes, nodeType, resolveType } from "../../edit/schema";
import { isSchemaNode } from "../../edit/types";
import { hostedThoughts, isDropped } from "../../edit/thoughtIndex";
import { chipsToDisplay, thoughtParts } from "../../edit/thoughtText";
import { capturedMs } from "../../edit/thoughtTime";
import { shownLabel } from "../../edit/entityRef";

/** Wait after typing before asking every space; only from 2 characters on. */
export const FEDERATED_DELAY_MS = 260;
export const FEDERATED_MIN_CHARS = 2;

export function asksFederated(text: string): boolean {
  return text.trim().length >= FEDERATED_MIN_CHARS;
}

export function spaceRows(
  spaces: readonly SpaceEntry[],
  activeSpaceId: string | null,
  text: string,
): SpaceEntry[] {
  const q = text.trim().toLowerCase();
  const list = spaces
    .filter((s) => !q || s.space_id.toLowerCase().includes(q) || s.name.toLowerCase().includes(q))
    .sort((a, b) =>
      a.space_id === activeSpaceId
        ? -1
        : b.space_id === activeSpaceId
          ? 1
          : a.space_id.localeCompare(b.space_id),
    );
  return q ? list.slice(0, 3) : list;
}

export interface LocalHit {
  id: string;
  label: string;
  sigil: string;
  typeLabel: string;
  refs: number;
}

/** Entities whose label or type label contains the text: label prefix first, then references. */
export function localRows(graph: GraphData | null | undefined, text: string): LocalHit[] {
  const q = text.trim().toLowerCase();
  if (!q) return [];
  const types = effectiveTypes(graph);
  const hits: Array<LocalHit & { prefix: boolean }> = [];
  for (const n of graph?.nodes ?? []) {
    if (n.id.startsWith("_") || isSchemaNode(n.id)) continue;
    const def = resolveType(types, nodeType(graph, n, types));
    const label = shownLabel(graph, n.id, n.label);
    const l = label.toLowerCase();
    if (!l.includes(q) && !def.label.toLowerCase().includes(q)) continue;
    hits.push({
      id: n.id,
      label,
      sigil: n.sigil || def.sigil,
      typeLabel: def.label,
      refs: n.references ?? 0,
      prefix: l.startsWith(q),
    });
  }
  hits.sort(
    (a, b) =>
      Number(b.prefix) - Number(a.prefix) || b.refs - a.refs || a.label.localeCompare(b.label),
  );
  return hits.slice(0, 6).map(({ prefix: _prefix, ...h }) => h);
}

export interface ThoughtHit {
  id: string;
  title: string;
  type: string;
  hostLabel: string;
}

/**
 * Thoughts whose text contains every word typed (in any order, any case): a match in the
 * title first, then newest first; at most 5. Dropped thoughts and thoughts without an id
 * (which no page can open) are left out.
 */
export function thoughtRows(graph: GraphData | null | undefined, text: string): ThoughtHit[] {
  const words = text.trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [];
  const hits: Array<ThoughtHit & { inTitle: boolean; at: number }> = [];
  for (const h of hostedThoughts(graph)) {
    const th = h.thought;
    if (!th.id || isDropped(th)) continue;
    const title = chipsToDisplay(thoughtParts(th.body).title);
    const all = chipsToDisplay(th.body).toLowerCase();
    if (!words.every((w) => all.includes(w))) continue;
    const lt = title.toLowerCase();
    hits.push({
      id: th.id,
      title,
      type: th.type,
      hostLabel: h.hostLabel,
      inTitle: words.every((w) => lt.includes(w)),
      at: capturedMs(th),
    });
  }
  hits.sort((a, b) => Number(b.inTitle) - Number(a.inTitle) || b.at - a.at);
  return hits.slice(0, 5).map(({ inTitle: _i, at: _a, ...h }) => h);
}

/** A space's directory name: every character but ASCII letters, digits, "_" and "-" made "_". */
export function safeSpaceId(spaceId: string): string {
  return spaceId.replace(/[^A-Za-z0-9_-]/g, "_");
}

/**
 * At most 8 hits, leaving out hits of the active space that "In this space" lists already.
 * The engine names a hit's space by its directory; each hit is given back the id of the
 * space it belongs to, so that switching to it and comparing with the active one work.
 */
export function federatedRows(
  rawHits: readonly FederatedHit[],
  activeSpaceId: string | null,
  local: readonly LocalHit[],
  spaces: readonly SpaceEntry[] = [],
): FederatedHit[] {
  const byDir = new Map<string, string>();
  for (const s of spaces)
    if (!byDir.has(safeSpaceId(s.space_id))) byDir.set(safeSpaceId(s.space_id), s.space_id);
  if (activeSpaceId) byDir.set(safeSpaceId(activeSpaceId), activeSpaceId);
  const hits = rawHits.map((h) => {
    const own = spaces.some((s) => s.space_id === h.space_id) ? h.space_id : byDir.get(h.space_id);
    return own && own !== h.space_id ? { ...h, space_id: own } : h;
  });
  const listed = new Set(local.map((h) => h.id));
  const out: FederatedHit[] = [];
  const seen = new Set<string>();
  for (const h of hits) {
    const key = `${h.space_id}\u0000${h.id}`;
    if (seen.has(key)) continue;
    if (h.space_id === activeSpaceId && listed.has(h.id)) continue;
    seen.add(key);
    out.push(h);
    if (out.length === 8) break;
  }
  return out;
}

// ---- the empty palette: recent pages and commands ----

export interface RecentHit {
  kind: "entity" | "thought";
  id: string;
  /** The route that opens it again. */
  route: string;
  label: string;
  sigil: string;
  /** The thought's type, for its mark; "" for an entity. */
  type: string;
}

/**
 * The entities and thoughts among the recently visited routes (newest first), named as
 * they are now; pages of things that are gone, and every other screen, are left out.
 */
export function recentRows(
  routes: readonly string[],
  graph: GraphData | null | undefined,
  limit = 5,
): RecentHit[] {
  if (!graph) return [];
  const types = effectiveTypes(graph);
  const nodes = new Map((graph.nodes ?? []).map((n) => [n.id, n]));
  let thoughts: Map<string, { title: string; type: string }> | null = null;
  const out: RecentHit[] = [];
  const seen = new Set<string>();
  for (const route of routes) {
    if (out.length >= limit) break;
    const [path, search = ""] = route.split("?");
    const id = new URLSearchParams(search).get("id");
    if (!id) continue;
    if (path === "/entity") {
      const n = nodes.get(id);
      if (!n || seen.has(`e:${id}`)) continue;
      seen.add(`e:${id}`);
      const def = resolveType(types, nodeType(graph, n, types));
      const label = shownLabel(graph, id, n.label);
      out.push({
        kind: "entity",
        id,
        route: `/entity?id=${encodeURIComponent(id)}`,
        label,
        sigil: n.sigil || def.sigil,
        type: "",
      });
    } else if (path === "/think") {
      if (!thoughts) {
        thoughts = new Map();
        for (const h of hostedThoughts(graph))
          if (h.thought.id)
            thoughts.set(h.thought.id, {
              title: chipsToDisplay(thoughtParts(h.thought.body).title),
              type: h.thought.type,
            });
      }
      const th = thoughts.get(id);
      if (!th || seen.has(`t:${id}`)) continue;
      seen.add(`t:${id}`);
      out.push({
        kind: "thought",
        id,
        route: `/think?id=${encodeURIComponent(id)}`,
        label: th.title,
        sigil: "",
        type: th.type,
      });
    }
  }
  return out;
}

export type PaletteCommand =
  | { id: string; label: string; dialog: "capture" | "newProject" | "connect" | "packs" | "keys" }
  | { id: string; label: string; route: string };

/**
 * The commands shown: all of them when nothing is typed, else those whose words all occur
 * in the command's name (in the reader's language, so "맵" finds the Map).
 */
export function commandRows(commands: readonly PaletteCommand[], text: string): PaletteCommand[] {
  const words = text.trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [...commands];
  return commands.filter((c) => words.every((w) => c.label.toLowerCase().includes(w)));
}

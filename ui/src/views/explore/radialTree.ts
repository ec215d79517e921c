// The thinking layer's radial tree: each thought's children are the thoughts its "then"
// names; roots are thoughts no other thought continues; several roots hang under a
// synthetic centre. Rings are 116 px apart and every subtree gets an angle in proportion
// to its leaves. Given each thought's host, the roots of different hosts hang under one
// node per host, so a space's thinking reads as groups rather than one ring.
import type { Thought } from "../../engine/types";

export const RING = 116;
export const CENTRE_ID = "__centre__";
/** Host group nodes have ids "host:" + the host's id. */
export const HOST_PREFIX = "host:";

export interface TreeNode {
  id: string;
  thought: Thought | null;
  depth: number;
  /** Radians, 0 at the top, clockwise. */
  angle: number;
  x: number;
  y: number;
  parent: string | null;
  leaves: number;
  /** A host group's name (host nodes have no thought). */
  label?: string;
}

export interface TreeLink {
  source: string;
  target: string;
  /** Links from the synthetic centre are drawn as curves. */
  fromCentre: boolean;
}

export interface RadialTree {
  nodes: TreeNode[];
  links: TreeLink[];
}

interface Branch {
  id: string;
  thought: Thought | null;
  children: Branch[];
  leaves: number;
  label?: string;
}

export interface HostOf {
  id: string;
  label: string;
}

export function radialTree(
  thoughts: readonly Thought[],
  hostOf?: (thoughtId: string) => HostOf | null,
): RadialTree {
  const byId = new Map<string, Thought>();
  for (const t of thoughts) if (t.id && !byId.has(t.id)) byId.set(t.id, t);
  const continued = new Set<string>();
  for (const t of byId.values())
    for (const next of t.then) if (next !== t.id && byId.has(next)) continued.add(next);

  const placed = new Set<string>();
  const grow = (t: Thought): Branch => {
    placed.add(t.id);
    const children: Branch[] = [];
    for (const next of t.then) {
      const child = byId.get(next);
      // A thought continued twice, or a loop, is placed once: where it is first reached.
      if (child && !placed.has(next)) children.push(grow(child));
    }
    const leaves = children.length ? children.reduce((s, c) => s + c.leaves, 0) : 1;
    return { id: t.id, thought: t, children, leaves };
  };
  const roots: Branch[] = [];
  for (const t of byId.values()) if (!continued.has(t.id)) roots.push(grow(t));
  // Thoughts only reachable from a loop have no root; the loop's first member becomes one.
  for (const t of byId.values()) if (!placed.has(t.id)) roots.push(grow(t));
  if (roots.length === 0) return { nodes: [], links: [] };

  // Roots grouped by host, in the order hosts are first met, when there is more than one.
  let tops: Branch[] = roots;
  if (hostOf) {
    const groups = new Map<string, Branch>();
    for (const r of roots) {
      const h = hostOf(r.id);
      const key = h ? h.id : "";
      let g = groups.get(key);
      if (!g) {
        g = {
          id: `${HOST_PREFIX}${key}`,
          thought: null,
          children: [],
          leaves: 0,
          label: h?.label ?? "",
        };
        groups.set(key, g);
      }
      g.children.push(r);
      g.leaves += r.leaves;
    }
    if (groups.size > 1) tops = [...groups.values()];
  }
  const top: Branch =
    tops.length === 1
      ? tops[0]
      : {
          id: CENTRE_ID,
          thought: null,
          children: tops,
          leaves: tops.reduce((s, r) => s + r.leaves, 0),
        };

  const nodes: TreeNode[] = [];
  const links: TreeLink[] = [];
  const place = (b: Branch, depth: number, from: number, span: number, parent: string | null) => {
    const angle = depth === 0 ? 0 : from + span / 2;
    const r = depth * RING;
    nodes.push({
      id: b.id,
      thought: b.thought,
      depth,
      angle,
      x: r * Math.sin(angle),
      y: -r * Math.cos(angle),
      parent,
      leaves: b.leaves,
      ...(b.label !== undefined ? { label: b.label } : {}),
    });
    let start = from;
    for (const c of b.children) {
      const share = (span * c.leaves) / b.leaves;
      links.push({ source: b.id, target: c.id, fromCentre: b.id === CENTRE_ID });
      place(c, depth + 1, start, share, b.id);
      start += share;
    }
  };
  place(top, 0, 0, 2 * Math.PI, null);
  return { nodes, links };
}

/** Every thought of a graph, or only those hosted on one entity, each once. */
export function thoughtsOf(
  thinks: Record<string, Thought[]> | undefined,
  hostId: string | null,
): Thought[] {
  if (!thinks) return [];
  if (hostId) return thinks[hostId] ?? [];
  const seen = new Set<string>();
  const out: Thought[] = [];
  for (const list of Object.values(thinks))
    for (const t of list) {
      if (t.id && seen.has(t.id)) continue;
      if (t.id) seen.add(t.id);
      out.push(t);
    }
  return out;
}

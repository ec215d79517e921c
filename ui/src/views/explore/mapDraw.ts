// Drawing the facts layer on a canvas. With thousands of nodes the cost is in draw calls
// and font changes, so only what lies in the view is drawn, links and circles go out as
// one path per style, sigils are grouped by size and left out while they would be too
// small to read, and node labels keep a readable screen size, chosen by importance so
// that they never overlap (mapLabels.ts).
import type { MapEdge, MapNode, Transform } from "./mapModel";
import { chooseLabels, type LabelBox } from "./mapLabels";

export interface DrawNode {
  id: string;
  node: MapNode;
  r: number;
  x: number;
  y: number;
}

export interface DrawLink<N extends DrawNode = DrawNode> {
  edge: MapEdge;
  source: N;
  target: N;
  /** Colour, opacity and dash of the edge in one key, made once per graph (see linkStyle). */
  style: string;
}

export const linkStyle = (e: MapEdge) => `${e.color}|${e.opacity}|${e.dash ?? ""}`;

export interface DrawState {
  nodes: Iterable<DrawNode>;
  links: readonly DrawLink[];
  transform: Transform;
  width: number;
  height: number;
  hovered: string | null;
  matches: ReadonlySet<string> | null;
  edgeLabels: boolean;
}

export interface DrawColours {
  fg: string;
  bg: string;
}

const LABEL_ZOOM = 0.45;
/** Sigils narrower than this many screen pixels are not drawn. */
const MIN_SIGIL_PX = 7;
const FONT = "ui-sans-serif, system-ui, sans-serif";

// Label widths at 11 px, measured once per text; other sizes scale from it.
const widths = new Map<string, number>();
function labelWidth(ctx: CanvasRenderingContext2D, text: string, size: number): number {
  let w = widths.get(text);
  if (w === undefined) {
    const font = ctx.font;
    ctx.font = `500 11px ${FONT}`;
    w = ctx.measureText(text).width;
    ctx.font = font;
    if (widths.size > 20_000) widths.clear();
    widths.set(text, w);
  }
  return (w * size) / 11;
}

function group<K, T>(map: Map<K, T[]>, key: K, item: T) {
  const list = map.get(key);
  if (list) list.push(item);
  else map.set(key, [item]);
}

export function drawMap(
  ctx: CanvasRenderingContext2D,
  s: DrawState,
  colours: DrawColours,
  dpr: number,
): void {
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.clearRect(0, 0, s.width, s.height);
  const { x, y, k } = s.transform;
  ctx.setTransform(dpr * k, 0, 0, dpr * k, dpr * x, dpr * y);
  const m = s.matches;
  const faded = (id: string) => m !== null && !m.has(id);
  const showLabels = k >= LABEL_ZOOM;

  const pad = 60;
  const x0 = (-x - pad) / k;
  const y0 = (-y - pad) / k;
  const x1 = (s.width - x + pad) / k;
  const y1 = (s.height - y + pad) / k;
  const inView = (p: { x: number; y: number }) => p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;

  // Links: one path per style, faded ones apart.
  const linkGroups = [new Map<string, DrawLink[]>(), new Map<string, DrawLink[]>()];
  for (const l of s.links) {
    if (!inView(l.source) && !inView(l.target)) continue;
    const dim = faded(l.source.id) && faded(l.target.id);
    group(linkGroups[dim ? 1 : 0], l.style, l);
  }
  ctx.lineWidth = 1.2 / Math.max(k, 0.5);
  linkGroups.forEach((groups, dim) => {
    for (const links of groups.values()) {
      const e = links[0].edge;
      ctx.globalAlpha = dim ? 0.05 : e.opacity;
      ctx.strokeStyle = e.color;
      ctx.setLineDash(e.dash ?? []);
      ctx.beginPath();
      for (const l of links) {
        ctx.moveTo(l.source.x, l.source.y);
        ctx.lineTo(l.target.x, l.target.y);
      }
      ctx.stroke();
    }
  });
  ctx.setLineDash([]);

  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  if (showLabels) {
    ctx.font = `10px ${FONT}`;
    ctx.fillStyle = colours.fg;
    for (const l of s.links) {
      if (!l.edge.label) continue;
      if (!s.edgeLabels && l.source.id !== s.hovered) continue;
      if (!inView(l.source) && !inView(l.target)) continue;
      ctx.globalAlpha = faded(l.source.id) && faded(l.target.id) ? 0.05 : 0.85;
      ctx.fillText(l.edge.label, (l.source.x + l.target.x) / 2, (l.source.y + l.target.y) / 2);
    }
  }

  // Circles: one fill per fade, one stroke per colour and fade; the hovered one on top.
  const shown: DrawNode[] = [];
  const strokes = [new Map<string, DrawNode[]>(), new Map<string, DrawNode[]>()];
  let hot: DrawNode | null = null;
  for (const n of s.nodes) {
    if (!inView(n)) continue;
    shown.push(n);
    if (n.id === s.hovered) hot = n;
    else group(strokes[faded(n.id) ? 1 : 0], n.node.color, n);
  }
  for (const dim of [false, true]) {
    ctx.globalAlpha = dim ? 0.12 : 1;
    ctx.fillStyle = colours.bg;
    ctx.beginPath();
    for (const n of shown) {
      if (faded(n.id) !== dim) continue;
      ctx.moveTo(n.x + n.r, n.y);
      ctx.arc(n.x, n.y, n.r, 0, 2 * Math.PI);
    }
    ctx.fill();
  }
  ctx.lineWidth = 1.6;
  strokes.forEach((groups, dim) => {
    ctx.globalAlpha = dim ? 0.12 : 1;
    for (const [color, nodes] of groups) {
      ctx.strokeStyle = color;
      ctx.beginPath();
      for (const n of nodes) {
        ctx.moveTo(n.x + n.r, n.y);
        ctx.arc(n.x, n.y, n.r, 0, 2 * Math.PI);
      }
      ctx.stroke();
    }
  });
  if (hot) {
    ctx.globalAlpha = faded(hot.id) ? 0.12 : 1;
    ctx.lineWidth = 3.2;
    ctx.strokeStyle = hot.node.color;
    ctx.beginPath();
    ctx.arc(hot.x, hot.y, hot.r, 0, 2 * Math.PI);
    ctx.stroke();
  }

  // Sigils, grouped by font size; skipped while too small to read.
  const sigils = new Map<number, DrawNode[]>();
  for (const n of shown) {
    const size = Math.round(n.r * 1.1);
    if (size * k < MIN_SIGIL_PX && n !== hot) continue;
    group(sigils, size, n);
  }
  for (const [size, nodes] of sigils) {
    ctx.font = `${size}px ${FONT}`;
    for (const n of nodes) {
      ctx.globalAlpha = faded(n.id) ? 0.12 : 1;
      ctx.fillStyle = n.node.color;
      ctx.fillText(n.node.sigil, n.x, n.y + 1);
    }
  }

  // Node labels: 11 screen pixels while zoomed out (larger zoomed in), the hovered node,
  // the search's matches and the most referenced first, none over another.
  ctx.textBaseline = "bottom";
  ctx.fillStyle = colours.fg;
  const fontSize = 11 / Math.min(k, 1);
  ctx.font = `500 ${fontSize}px ${FONT}`;
  const boxes: LabelBox[] = [];
  const byId = new Map<string, DrawNode>();
  for (const n of shown) {
    const w = labelWidth(ctx, n.node.display, fontSize);
    const h = fontSize * 1.25;
    byId.set(n.id, n);
    boxes.push({
      id: n.id,
      x: n.x,
      y: n.y - n.r - 4 - h / 2,
      w: w + fontSize * 0.6,
      h,
      priority: (n === hot ? 1e9 : 0) + (m !== null && m.has(n.id) ? 1e6 : 0) + (n.node.refs ?? 0),
    });
  }
  for (const id of chooseLabels(boxes)) {
    const n = byId.get(id)!;
    ctx.font = `${n === hot ? 600 : 500} ${fontSize}px ${FONT}`;
    ctx.globalAlpha = faded(n.id) ? 0.15 : 1;
    ctx.fillText(n.node.display, n.x, n.y - n.r - 4);
  }
  ctx.globalAlpha = 1;
}

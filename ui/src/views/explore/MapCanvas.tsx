// The facts layer's picture: a d3-force simulation drawn on one canvas, d3-zoom for pan
// and zoom, a d3-quadtree for hit testing. Everything that moves lives in a ref, so a
// tick redraws the canvas without a React render; React only holds the hover tooltip and
// the list of nodes that keyboards and screen readers use.
import {
  forceCenter,
  forceCollide,
  forceLink,
  forceManyBody,
  forceSimulation,
  type Simulation,
  type SimulationLinkDatum,
  type SimulationNodeDatum,
} from "d3-force";
import { quadtree, type Quadtree } from "d3-quadtree";
import { select } from "d3-selection";
import { zoom, zoomIdentity, type ZoomBehavior } from "d3-zoom";
import { useEffect, useRef, useState } from "react";
import { useI18n } from "../../i18n/i18n";
import { layoutMemoryFor, seedPositions, type LayoutMemory } from "./layoutMemory";
import {
  FORCE,
  ZOOM_RANGE,
  fitTransform,
  nodeRadius,
  tickCount,
  type MapEdge,
  type MapNode,
  type Transform,
} from "./mapModel";

interface SimNode extends SimulationNodeDatum {
  id: string;
  node: MapNode;
  r: number;
  x: number;
  y: number;
}

interface SimLink extends SimulationLinkDatum<SimNode> {
  edge: MapEdge;
  source: SimNode;
  target: SimNode;
}

export interface MapCanvasProps {
  spaceId: string;
  nodes: readonly MapNode[];
  edges: readonly MapEdge[];
  matches: ReadonlySet<string> | null;
  edgeLabels: boolean;
  /** Changes of this number fit every node into the view. */
  fitSeq: number;
  onOpen(id: string): void;
}

interface Placed {
  id: string;
  label: string;
  x: number;
  y: number;
}

interface Hover {
  node: MapNode;
  sx: number;
  sy: number;
}

const DRAG_SLOP = 3;

/** State of the picture that changes every frame; kept out of React. */
interface Scene {
  sim: Simulation<SimNode, SimLink> | null;
  byId: Map<string, SimNode>;
  links: SimLink[];
  signature: string;
  transform: Transform;
  width: number;
  height: number;
  hovered: string | null;
  matches: ReadonlySet<string> | null;
  edgeLabels: boolean;
  tree: Quadtree<SimNode> | null;
  frame: number;
  memory: LayoutMemory | null;
  drag: { node: SimNode; sx: number; sy: number; moved: boolean; pointer: number } | null;
}

function signatureOf(nodes: readonly MapNode[], edges: readonly MapEdge[]): string {
  const n = nodes.map((x) => x.id).sort();
  const e = edges.map((x) => `${x.source}>${x.target}`).sort();
  return `${n.join("\n")}\u0000${e.join("\n")}`;
}

function cssVar(el: Element, name: string, fallback: string): string {
  return getComputedStyle(el).getPropertyValue(name).trim() || fallback;
}

export function MapCanvas(props: MapCanvasProps) {
  const { t } = useI18n();
  const wrap = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const zoomRef = useRef<ZoomBehavior<HTMLCanvasElement, unknown> | null>(null);
  const scene = useRef<Scene>({
    sim: null,
    byId: new Map(),
    links: [],
    signature: "",
    transform: { x: 0, y: 0, k: 1 },
    width: 0,
    height: 0,
    hovered: null,
    matches: null,
    edgeLabels: false,
    tree: null,
    frame: 0,
    memory: null,
    drag: null,
  });
  const [hover, setHover] = useState<Hover | null>(null);
  const [placed, setPlaced] = useState<Placed[]>([]);
  const onOpen = useRef(props.onOpen);
  onOpen.current = props.onOpen;

  // ---- drawing ----

  const draw = useRef(() => {});
  draw.current = () => {
    const s = scene.current;
    s.frame = 0;
    const c = canvas.current;
    const ctx = c?.getContext("2d");
    if (!c || !ctx) return;
    const dpr = window.devicePixelRatio || 1;
    const fg = cssVar(c, "--zp-fg-1", "#ddd");
    const bg = cssVar(c, "--zp-bg-1", "#111");
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, s.width, s.height);
    const { x, y, k } = s.transform;
    ctx.setTransform(dpr * k, 0, 0, dpr * k, dpr * x, dpr * y);
    const m = s.matches;
    const showLabels = k >= 0.45;

    // Only what lies in the view is drawn; with thousands of nodes that and batching
    // (one path per link style, fonts set only when they change) keep frames short.
    const pad = 60;
    const x0 = (-x - pad) / k;
    const y0 = (-y - pad) / k;
    const x1 = (s.width - x + pad) / k;
    const y1 = (s.height - y + pad) / k;
    const inView = (p: { x: number; y: number }) =>
      p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;

    const batches = new Map<string, { e: MapEdge; faded: boolean; links: SimLink[] }>();
    for (const l of s.links) {
      if (!inView(l.source) && !inView(l.target)) continue;
      const faded = m !== null && !m.has(l.source.id) && !m.has(l.target.id);
      const key = `${l.edge.color}|${l.edge.opacity}|${l.edge.dash?.join(",") ?? ""}|${faded}`;
      const b = batches.get(key);
      if (b) b.links.push(l);
      else batches.set(key, { e: l.edge, faded, links: [l] });
    }
    ctx.lineWidth = 1.2 / Math.max(k, 0.5);
    for (const b of batches.values()) {
      ctx.globalAlpha = b.faded ? 0.05 : b.e.opacity;
      ctx.strokeStyle = b.e.color;
      ctx.setLineDash(b.e.dash ?? []);
      ctx.beginPath();
      for (const l of b.links) {
        ctx.moveTo(l.source.x, l.source.y);
        ctx.lineTo(l.target.x, l.target.y);
      }
      ctx.stroke();
    }
    ctx.setLineDash([]);

    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    if (showLabels) {
      ctx.font = "10px ui-sans-serif, system-ui, sans-serif";
      ctx.fillStyle = fg;
      for (const l of s.links) {
        if (!l.edge.label) continue;
        if (!s.edgeLabels && l.source.id !== s.hovered) continue;
        if (!inView(l.source) && !inView(l.target)) continue;
        ctx.globalAlpha = !m || m.has(l.source.id) || m.has(l.target.id) ? 0.85 : 0.05;
        ctx.fillText(l.edge.label, (l.source.x + l.target.x) / 2, (l.source.y + l.target.y) / 2);
      }
    }

    const shown: SimNode[] = [];
    for (const n of s.byId.values()) if (inView(n)) shown.push(n);
    let font = "";
    const setFont = (f: string) => {
      if (f !== font) ctx.font = font = f;
    };
    for (const n of shown) {
      const faded = m !== null && !m.has(n.id);
      const hot = n.id === s.hovered;
      ctx.globalAlpha = faded ? 0.12 : 1;
      ctx.beginPath();
      ctx.arc(n.x, n.y, n.r, 0, 2 * Math.PI);
      ctx.fillStyle = bg;
      ctx.fill();
      ctx.lineWidth = hot ? 3.2 : 1.6;
      ctx.strokeStyle = n.node.color;
      ctx.stroke();
      ctx.fillStyle = n.node.color;
      setFont(`${Math.round(n.r * 1.1)}px ui-sans-serif, system-ui, sans-serif`);
      ctx.fillText(n.node.sigil, n.x, n.y + 1);
    }
    ctx.textBaseline = "bottom";
    ctx.fillStyle = fg;
    for (const n of shown) {
      const hot = n.id === s.hovered;
      if (!showLabels && !hot) continue;
      ctx.globalAlpha = m !== null && !m.has(n.id) ? 0.15 : 1;
      setFont(`${hot ? 600 : 500} 11px ui-sans-serif, system-ui, sans-serif`);
      ctx.fillText(n.node.display, n.x, n.y - n.r - 4);
    }
    ctx.globalAlpha = 1;
  };

  const schedule = useRef(() => {
    const s = scene.current;
    if (!s.frame) s.frame = requestAnimationFrame(() => draw.current());
  });

  const publish = useRef(() => {
    const s = scene.current;
    setPlaced(
      [...s.byId.values()].map((n) => ({
        id: n.id,
        label: n.node.display,
        x: Math.round(n.x * 10) / 10,
        y: Math.round(n.y * 10) / 10,
      })),
    );
  });

  const remember = useRef(() => {
    const s = scene.current;
    s.tree = null;
    s.memory?.moved(() => [...s.byId.values()].map((n) => [n.id, { x: n.x, y: n.y }]));
  });

  function applyTransform(tr: Transform) {
    const c = canvas.current;
    const z = zoomRef.current;
    if (!c || !z) return;
    select(c).call(z.transform, zoomIdentity.translate(tr.x, tr.y).scale(tr.k));
  }

  function hitAt(clientX: number, clientY: number): SimNode | null {
    const s = scene.current;
    const c = canvas.current;
    if (!c) return null;
    const rect = c.getBoundingClientRect();
    const gx = (clientX - rect.left - s.transform.x) / s.transform.k;
    const gy = (clientY - rect.top - s.transform.y) / s.transform.k;
    if (!s.tree)
      s.tree = quadtree<SimNode>()
        .x((d) => d.x)
        .y((d) => d.y)
        .addAll([...s.byId.values()]);
    const found = s.tree.find(gx, gy, 24);
    if (!found) return null;
    return Math.hypot(found.x - gx, found.y - gy) <= found.r ? found : null;
  }

  // ---- mount: size, zoom, pointer ----

  useEffect(() => {
    const c = canvas.current;
    const w = wrap.current;
    if (!c || !w) return;
    const s = scene.current;
    const resize = () => {
      const rect = w.getBoundingClientRect();
      const dpr = window.devicePixelRatio || 1;
      s.width = rect.width;
      s.height = rect.height;
      c.width = Math.max(1, Math.round(rect.width * dpr));
      c.height = Math.max(1, Math.round(rect.height * dpr));
      c.style.width = `${rect.width}px`;
      c.style.height = `${rect.height}px`;
      draw.current();
    };
    resize();
    const ro = new ResizeObserver(resize);
    ro.observe(w);

    const z = zoom<HTMLCanvasElement, unknown>()
      .scaleExtent(ZOOM_RANGE as [number, number])
      .filter((ev: MouseEvent & { type: string }) => {
        if (ev.button) return false;
        if (ev.type === "mousedown" || ev.type === "touchstart")
          return !hitAt(ev.clientX ?? 0, ev.clientY ?? 0);
        return ev.type === "wheel" || !ev.ctrlKey;
      })
      .on("zoom", (ev: { transform: Transform }) => {
        const { x, y, k } = ev.transform;
        s.transform = { x, y, k };
        if (s.memory) s.memory.transform = s.transform;
        c.dataset.transform = `${x.toFixed(2)},${y.toFixed(2)},${k.toFixed(4)}`;
        schedule.current();
      });
    zoomRef.current = z;
    select(c).call(z).on("dblclick.zoom", null);
    return () => {
      ro.disconnect();
      select(c).on(".zoom", null);
      s.sim?.stop();
      if (s.frame) cancelAnimationFrame(s.frame);
      s.memory?.flush();
    };
  }, []);

  // ---- data: build or update the simulation ----

  const { spaceId, nodes, edges } = props;
  useEffect(() => {
    const s = scene.current;
    const memory = layoutMemoryFor(spaceId);
    const first = s.memory !== memory || !s.sim;
    s.memory = memory;
    const signature = signatureOf(nodes, edges);
    const unchanged = !first && signature === s.signature;
    const prev = s.byId;
    const byId = new Map<string, SimNode>();
    for (const n of nodes) {
      const old = prev.get(n.id);
      if (old) {
        old.node = n;
        old.r = nodeRadius(n.refs);
        byId.set(n.id, old);
      } else byId.set(n.id, { id: n.id, node: n, r: nodeRadius(n.refs), x: 0, y: 0 });
    }
    s.byId = byId;
    s.signature = signature;
    s.links = edges.flatMap((e) => {
      const source = byId.get(e.source);
      const target = byId.get(e.target);
      return source && target ? [{ edge: e, source, target }] : [];
    });
    s.tree = null;
    if (unchanged) {
      schedule.current();
      return;
    }
    const width = s.width || wrap.current?.clientWidth || 800;
    const height = s.height || wrap.current?.clientHeight || 600;
    const centre = { x: width / 2, y: height / 2 };
    const list = [...byId.values()];
    s.sim?.stop();
    const sim = forceSimulation<SimNode, SimLink>(list)
      .force(
        "link",
        forceLink<SimNode, SimLink>(s.links)
          .id((d) => d.id)
          .distance(FORCE.linkDistance)
          .strength(FORCE.linkStrength),
      )
      .force(
        "charge",
        forceManyBody<SimNode>().strength(FORCE.charge).distanceMax(FORCE.chargeMaxDistance),
      )
      .force("center", forceCenter<SimNode>(centre.x, centre.y))
      .force("collide", forceCollide<SimNode>(FORCE.collide))
      .alphaDecay(FORCE.alphaDecay)
      .alphaMin(FORCE.alphaMin)
      .stop();
    sim.on("tick", () => {
      remember.current();
      schedule.current();
    });
    sim.on("end", () => publish.current());
    s.sim = sim;

    if (first) {
      const seeded = seedPositions(list, memory.positions, centre, 100);
      if (!seeded.allSaved) {
        sim.alpha(seeded.alpha);
        sim.tick(tickCount(seeded.alpha));
        remember.current();
      }
      sim.alpha(0);
      if (memory.transform) applyTransform(memory.transform);
      else applyTransform(fitTransform(list, width, height, 0.82));
      publish.current();
      draw.current();
    } else {
      const fresh = list.filter((n) => !prev.has(n.id));
      seedPositions(fresh, new Map(), centre, 30);
      sim.alpha(0.3).restart();
    }
  }, [spaceId, nodes, edges]);

  useEffect(() => {
    const s = scene.current;
    s.matches = props.matches;
    s.edgeLabels = props.edgeLabels;
    schedule.current();
  }, [props.matches, props.edgeLabels]);

  useEffect(() => {
    if (props.fitSeq === 0) return;
    const s = scene.current;
    applyTransform(fitTransform([...s.byId.values()], s.width, s.height));
  }, [props.fitSeq]);

  // ---- pointer: hover, drag, click ----

  function onPointerDown(e: React.PointerEvent<HTMLCanvasElement>) {
    if (e.button !== 0) return;
    const hit = hitAt(e.clientX, e.clientY);
    if (!hit) return;
    e.currentTarget.setPointerCapture(e.pointerId);
    hit.fx = hit.x;
    hit.fy = hit.y;
    scene.current.drag = {
      node: hit,
      sx: e.clientX,
      sy: e.clientY,
      moved: false,
      pointer: e.pointerId,
    };
  }

  function onPointerMove(e: React.PointerEvent<HTMLCanvasElement>) {
    const s = scene.current;
    const d = s.drag;
    if (d) {
      if (!d.moved && Math.hypot(e.clientX - d.sx, e.clientY - d.sy) < DRAG_SLOP) return;
      if (!d.moved) {
        d.moved = true;
        setHover(null);
        s.sim?.alphaTarget(0.3).restart();
      }
      d.node.fx = (d.node.fx ?? d.node.x) + (e.clientX - d.sx) / s.transform.k;
      d.node.fy = (d.node.fy ?? d.node.y) + (e.clientY - d.sy) / s.transform.k;
      d.sx = e.clientX;
      d.sy = e.clientY;
      return;
    }
    const hit = hitAt(e.clientX, e.clientY);
    const id = hit?.id ?? null;
    e.currentTarget.style.cursor = hit ? "pointer" : "grab";
    if (id === s.hovered) return;
    s.hovered = id;
    schedule.current();
    if (!hit) setHover(null);
    else {
      const rect = e.currentTarget.getBoundingClientRect();
      setHover({ node: hit.node, sx: e.clientX - rect.left, sy: e.clientY - rect.top });
    }
  }

  function onPointerUp(e: React.PointerEvent<HTMLCanvasElement>) {
    const s = scene.current;
    const d = s.drag;
    if (!d) return;
    s.drag = null;
    d.node.fx = null;
    d.node.fy = null;
    if (e.currentTarget.hasPointerCapture(e.pointerId))
      e.currentTarget.releasePointerCapture(e.pointerId);
    if (d.moved) {
      s.sim?.alphaTarget(0);
      remember.current();
    } else onOpen.current(d.node.id);
  }

  function onPointerLeave() {
    const s = scene.current;
    if (s.drag || s.hovered === null) return;
    s.hovered = null;
    setHover(null);
    schedule.current();
  }

  return (
    <div className="zp-map-canvas" ref={wrap}>
      <canvas
        ref={canvas}
        data-testid="map-canvas"
        data-nodes={props.nodes.length}
        aria-label={t("route.map")}
        role="img"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onPointerLeave={onPointerLeave}
      />
      {hover && (
        <div
          className="zp-map-tip"
          role="tooltip"
          data-testid="map-tooltip"
          style={{ left: hover.sx + 14, top: hover.sy + 14 }}
        >
          <strong>{hover.node.display}</strong>
          <span style={{ color: hover.node.color }}>
            {hover.node.sigil} {hover.node.typeLabel}
          </span>
          <span className="zp-muted">
            {hover.node.refs}
            {t("explore.map.refs")}
          </span>
        </div>
      )}
      <ul className="zp-map-a11y" data-testid="map-node-list">
        {placed.map((p) => (
          <li key={p.id}>
            <button
              type="button"
              data-id={p.id}
              data-x={p.x}
              data-y={p.y}
              onClick={() => props.onOpen(p.id)}
            >
              {p.label}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

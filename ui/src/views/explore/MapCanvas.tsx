// The facts layer's picture: a d3-force simulation (in a worker, mapSim.ts) drawn on one
// canvas (mapDraw.ts), d3-zoom for pan and zoom, a d3-quadtree for hit testing. Everything
// that moves lives in a ref, so a tick redraws the canvas without a React render; React
// only holds the hover tooltip and the list of nodes that keyboards and screen readers use.
import { wheelStep } from "./mapLabels";
import { quadtree, type Quadtree } from "d3-quadtree";
import { select } from "d3-selection";
import { zoom, zoomIdentity, type ZoomBehavior } from "d3-zoom";
import { memo, useEffect, useRef, useState } from "react";
import { useI18n } from "../../i18n/i18n";
import { layoutMemoryFor, seedPositions, type LayoutMemory } from "./layoutMemory";
import { drawMap, linkStyle, type DrawLink, type DrawNode } from "./mapDraw";
import {
  ZOOM_RANGE,
  fitTransform,
  nodeRadius,
  tickCount,
  type MapEdge,
  type MapNode,
  type Transform,
} from "./mapModel";
import type { SimOut } from "./mapSim";
import { startSimHost, type SimHost } from "./mapSimHost";

interface SimNode extends DrawNode {
  /** Position in the simulation's node list. */
  index: number;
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
const DRAG_HEAT = 0.3;
const CHANGE_HEAT = 0.3;
/**
 * Time the silent pre-run may take before the first drawing. A small graph settles well
 * within it and is first drawn at rest; a big one is drawn after this long and settles in
 * view, coming to rest where the whole silent pre-run would have put it.
 */
const PRERUN_BUDGET_MS = 250;

/** State of the picture that changes every frame; kept out of React. */
interface Scene {
  host: SimHost | null;
  list: SimNode[];
  byId: Map<string, SimNode>;
  links: DrawLink<SimNode>[];
  signature: string;
  /** The first answer after the silent pre-run is still to come: nothing is drawn yet. */
  placing: boolean;
  /**
   * First shown fitted while still settling: the view keeps fitting the growing picture
   * until it comes to rest or the user pans or zooms.
   */
  following: boolean;
  transform: Transform;
  width: number;
  height: number;
  hovered: string | null;
  matches: ReadonlySet<string> | null;
  edgeLabels: boolean;
  tree: Quadtree<SimNode> | null;
  frame: number;
  memory: LayoutMemory | null;
  drag: { node: SimNode; sx: number; sy: number; moved: boolean } | null;
  /** The node list waits for the frame that shows the drawing (an animation frame id). */
  listFrame: number;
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
    host: null,
    list: [],
    byId: new Map(),
    links: [],
    signature: "",
    placing: false,
    following: false,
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
    listFrame: 0,
  });
  const [hover, setHover] = useState<Hover | null>(null);
  const [placed, setPlaced] = useState<Placed[]>([]);
  const onOpen = useRef(props.onOpen);
  onOpen.current = props.onOpen;
  const [openNode] = useState(() => (id: string) => onOpen.current(id));

  // ---- drawing ----

  const draw = useRef(() => {});
  draw.current = () => {
    const s = scene.current;
    // One drawing a frame: drawing now answers a frame still asked for.
    if (s.frame) cancelAnimationFrame(s.frame);
    s.frame = 0;
    const c = canvas.current;
    const ctx = c?.getContext("2d");
    if (!c || !ctx || s.placing) return;
    drawMap(
      ctx,
      {
        nodes: s.list,
        links: s.links,
        transform: s.transform,
        width: s.width,
        height: s.height,
        hovered: s.hovered,
        matches: s.matches,
        edgeLabels: s.edgeLabels,
      },
      { fg: cssVar(c, "--zp-fg-1", "#ddd"), bg: cssVar(c, "--zp-bg-1", "#111") },
      window.devicePixelRatio || 1,
    );
    // How many nodes the canvas shows (for tests and benchmarks).
    const drawn = String(s.list.length);
    if (c.dataset.drawn !== drawn) c.dataset.drawn = drawn;
  };

  const schedule = useRef(() => {
    const s = scene.current;
    if (!s.frame) s.frame = requestAnimationFrame(() => draw.current());
  });

  const publish = useRef(() => {
    const s = scene.current;
    setPlaced(
      s.list.map((n) => ({
        id: n.id,
        label: n.node.display,
        x: Math.round(n.x * 10) / 10,
        y: Math.round(n.y * 10) / 10,
      })),
    );
  });

  /**
   * Publishes the node list after the frame that shows the drawing: laying out thousands of
   * buttons takes longer than drawing the canvas, so the picture reaches the screen first
   * and the list follows a frame later.
   */
  const publishAfterPaint = useRef(() => {
    const s = scene.current;
    if (s.listFrame) return;
    s.listFrame = requestAnimationFrame(() => {
      s.listFrame = requestAnimationFrame(() => {
        s.listFrame = 0;
        publish.current();
      });
    });
  });

  const remember = useRef((heat: number) => {
    const s = scene.current;
    s.tree = null;
    s.memory?.moved(() => s.list.map((n) => [n.id, { x: n.x, y: n.y }]), heat);
  });

  /** Marks the canvas while the picture is still settling (for tests and benchmarks). */
  const markSettling = (settling: boolean) => {
    const c = canvas.current;
    if (!c) return;
    if (settling) c.dataset.settling = "";
    else delete c.dataset.settling;
  };

  function applyTransform(tr: Transform) {
    const c = canvas.current;
    const z = zoomRef.current;
    if (!c || !z) return;
    select(c).call(z.transform, zoomIdentity.translate(tr.x, tr.y).scale(tr.k));
  }

  /** The first display: the saved zoom, else every node fitted into the view. */
  const firstDisplay = useRef((settling: boolean) => {
    const s = scene.current;
    s.placing = false;
    if (s.memory?.transform) applyTransform(s.memory.transform);
    else {
      applyTransform(firstFit());
      s.following = settling;
    }
    draw.current();
    publishAfterPaint.current();
  });

  const firstFit = () => {
    const s = scene.current;
    return fitTransform(s.list, s.width || 800, s.height || 600, 0.82);
  };

  const onSim = useRef((msg: SimOut) => {
    const s = scene.current;
    if (msg.xy.length !== s.list.length * 2) return; // an answer for an older graph
    const dragged = s.drag?.moved ? s.drag.node : null;
    for (const n of s.list) {
      if (n === dragged) continue;
      n.x = msg.xy[2 * n.index];
      n.y = msg.xy[2 * n.index + 1];
    }
    remember.current(msg.alpha);
    markSettling(!msg.resting);
    if (s.placing) return firstDisplay.current(!msg.resting);
    if (s.following) applyTransform(firstFit());
    if (msg.resting) {
      s.following = false;
      publishAfterPaint.current();
    } else schedule.current();
  });

  function hitAt(clientX: number, clientY: number): SimNode | null {
    const s = scene.current;
    const c = canvas.current;
    if (!c || s.placing) return null;
    const rect = c.getBoundingClientRect();
    const gx = (clientX - rect.left - s.transform.x) / s.transform.k;
    const gy = (clientY - rect.top - s.transform.y) / s.transform.k;
    if (!s.tree)
      s.tree = quadtree<SimNode>()
        .x((d) => d.x)
        .y((d) => d.y)
        .addAll(s.list);
    const found = s.tree.find(gx, gy, 24);
    if (!found) return null;
    return Math.hypot(found.x - gx, found.y - gy) <= found.r ? found : null;
  }

  // ---- mount: size, zoom, simulation ----

  useEffect(() => {
    const c = canvas.current;
    const w = wrap.current;
    if (!c || !w) return;
    const s = scene.current;
    s.host = startSimHost((msg) => onSim.current(msg));
    const resize = () => {
      const rect = w.getBoundingClientRect();
      const dpr = window.devicePixelRatio || 1;
      const pw = Math.max(1, Math.round(rect.width * dpr));
      const ph = Math.max(1, Math.round(rect.height * dpr));
      // Setting a canvas's size clears it: only a real change of size redraws.
      if (pw === c.width && ph === c.height && rect.width === s.width && rect.height === s.height)
        return;
      s.width = rect.width;
      s.height = rect.height;
      c.width = pw;
      c.height = ph;
      c.style.width = `${rect.width}px`;
      c.style.height = `${rect.height}px`;
      draw.current();
    };
    resize();
    const ro = new ResizeObserver(resize);
    ro.observe(w);

    const z = zoom<HTMLCanvasElement, unknown>()
      .scaleExtent(ZOOM_RANGE as [number, number])
      // Every wheel notch zooms by the same even step.
      .wheelDelta((ev: WheelEvent) => wheelStep(ev))
      .filter((ev: MouseEvent & { type: string }) => {
        if (ev.button) return false;
        if (ev.type === "mousedown" || ev.type === "touchstart")
          return !hitAt(ev.clientX ?? 0, ev.clientY ?? 0);
        return ev.type === "wheel" || !ev.ctrlKey;
      })
      .on("zoom", (ev: { transform: Transform; sourceEvent: unknown }) => {
        // The user took the view over: stop fitting the settling picture.
        if (ev.sourceEvent) s.following = false;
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
      s.host?.close();
      s.host = null;
      s.signature = ""; // a new simulation gets the whole graph again
      if (s.frame) cancelAnimationFrame(s.frame);
      if (s.listFrame) cancelAnimationFrame(s.listFrame);
      s.frame = s.listFrame = 0;
      s.memory?.flush();
    };
  }, []);

  // ---- data: hand the graph to the simulation ----

  const { spaceId, nodes, edges } = props;
  useEffect(() => {
    const s = scene.current;
    const memory = layoutMemoryFor(spaceId);
    const first = s.memory !== memory || s.signature === "";
    s.memory = memory;
    const signature = signatureOf(nodes, edges);
    const unchanged = !first && signature === s.signature;
    const prev = s.byId;
    const byId = new Map<string, SimNode>();
    const list: SimNode[] = [];
    for (const n of nodes) {
      const old = prev.get(n.id);
      const r = nodeRadius(n.refs);
      const node: SimNode = old
        ? Object.assign(old, { node: n, r, index: list.length })
        : { id: n.id, node: n, r, x: 0, y: 0, index: list.length };
      byId.set(n.id, node);
      list.push(node);
    }
    s.byId = byId;
    s.list = list;
    s.signature = signature;
    s.links = edges.flatMap((e) => {
      const source = byId.get(e.source);
      const target = byId.get(e.target);
      return source && target ? [{ edge: e, source, target, style: linkStyle(e) }] : [];
    });
    s.tree = null;
    if (unchanged) {
      schedule.current();
      return;
    }
    const width = s.width || wrap.current?.clientWidth || 800;
    const height = s.height || wrap.current?.clientHeight || 600;
    const centre = { x: width / 2, y: height / 2 };
    let prerun = 0;
    let prerunAlpha = 0;
    let heat = 0;
    if (first) {
      const seeded = seedPositions(list, memory.positions, centre, 100);
      if (!seeded.allSaved) {
        prerun = tickCount(seeded.alpha);
        prerunAlpha = seeded.alpha;
      } else heat = memory.heat; // saved while settling: settle on from there
    } else {
      seedPositions(
        list.filter((n) => !prev.has(n.id)),
        new Map(),
        centre,
        30,
      );
      heat = CHANGE_HEAT;
    }
    const xy = new Float64Array(list.length * 2);
    for (const n of list) {
      xy[2 * n.index] = n.x;
      xy[2 * n.index + 1] = n.y;
    }
    const links = new Int32Array(s.links.length * 2);
    s.links.forEach((l, j) => {
      links[2 * j] = l.source.index;
      links[2 * j + 1] = l.target.index;
    });
    s.host?.send({
      kind: "init",
      xy,
      links,
      centre,
      prerun,
      prerunAlpha,
      budgetMs: PRERUN_BUDGET_MS,
      heat,
    });
    // Saved positions are drawn as they are; otherwise the picture waits for the pre-run.
    if (first && prerun === 0) firstDisplay.current(false);
    else if (first) s.placing = true;
  }, [spaceId, nodes, edges]);

  useEffect(() => {
    const s = scene.current;
    if (s.matches === props.matches && s.edgeLabels === props.edgeLabels) return;
    s.matches = props.matches;
    s.edgeLabels = props.edgeLabels;
    schedule.current();
  }, [props.matches, props.edgeLabels]);

  useEffect(() => {
    if (props.fitSeq === 0) return;
    const s = scene.current;
    applyTransform(fitTransform(s.list, s.width, s.height));
  }, [props.fitSeq]);

  // ---- pointer: hover, drag, click ----

  function onPointerDown(e: React.PointerEvent<HTMLCanvasElement>) {
    if (e.button !== 0) return;
    const hit = hitAt(e.clientX, e.clientY);
    if (!hit) return;
    e.currentTarget.setPointerCapture(e.pointerId);
    scene.current.drag = { node: hit, sx: e.clientX, sy: e.clientY, moved: false };
  }

  function onPointerMove(e: React.PointerEvent<HTMLCanvasElement>) {
    const s = scene.current;
    const d = s.drag;
    if (d) {
      if (!d.moved && Math.hypot(e.clientX - d.sx, e.clientY - d.sy) < DRAG_SLOP) return;
      if (!d.moved) {
        d.moved = true;
        s.following = false;
        setHover(null);
        s.host?.send({ kind: "target", alpha: DRAG_HEAT });
      }
      // The node follows the pointer at once; the others follow the simulation.
      d.node.x += (e.clientX - d.sx) / s.transform.k;
      d.node.y += (e.clientY - d.sy) / s.transform.k;
      d.sx = e.clientX;
      d.sy = e.clientY;
      s.host?.send({ kind: "fix", i: d.node.index, x: d.node.x, y: d.node.y });
      s.tree = null;
      schedule.current();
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
    if (e.currentTarget.hasPointerCapture(e.pointerId))
      e.currentTarget.releasePointerCapture(e.pointerId);
    if (d.moved) {
      s.host?.send({ kind: "release", i: d.node.index });
      s.host?.send({ kind: "target", alpha: 0 });
      remember.current(0);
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
      <NodeList placed={placed} matches={props.matches} onOpen={openNode} />
    </div>
  );
}

/**
 * The drawn nodes as buttons for keyboards and screen readers (and the tests' positions).
 * Memoised: the Map re-renders on every graph reload, and thousands of rows need not.
 */
const NodeList = memo(function NodeList(props: {
  placed: readonly Placed[];
  matches: ReadonlySet<string> | null;
  onOpen(id: string): void;
}) {
  return (
    <ul className="zp-map-a11y" data-testid="map-node-list">
      {props.placed.map((p) => (
        <li key={p.id}>
          <button
            type="button"
            data-id={p.id}
            data-x={p.x}
            data-y={p.y}
            data-faded={props.matches && !props.matches.has(p.id) ? "" : undefined}
            onClick={() => props.onOpen(p.id)}
          >
            {p.label}
          </button>
        </li>
      ))}
    </ul>
  );
});

// The Map's force simulation, apart from drawing: it runs in a worker (mapSim.worker.ts) so
// a tick over thousands of nodes never holds up a frame, or in the page where workers are
// missing. It speaks in messages: the page sends the graph, drags and heat; the simulation
// answers with every node's position after each tick, and once more when it comes to rest.
import {
  forceCenter,
  forceCollide,
  forceLink,
  forceManyBody,
  forceSimulation,
  type Simulation,
  type SimulationNodeDatum,
} from "d3-force";
import { FORCE } from "./mapModel";

export type SimIn =
  | {
      kind: "init";
      /** x, y of node i at 2i, 2i + 1. */
      xy: Float64Array;
      /** source, target index of link j at 2j, 2j + 1. */
      links: Int32Array;
      centre: { x: number; y: number };
      /** Ticks run before the first answer (the silent pre-run). */
      prerun: number;
      prerunAlpha: number;
      /** Alpha to keep moving from after the first answer; 0 stays still. */
      heat: number;
    }
  | { kind: "fix"; i: number; x: number; y: number }
  | { kind: "release"; i: number }
  | { kind: "target"; alpha: number }
  | { kind: "stop" };

export type SimOut = { kind: "tick"; xy: Float64Array; resting: boolean };

interface Node extends SimulationNodeDatum {
  index: number;
}

/** Least gap between ticks: about one per frame, so layout and drawing keep the same pace. */
const TICK_MS = 16;

export interface SimRunner {
  receive(msg: SimIn): void;
}

/** A simulation answering through `emit`; `later` schedules its next tick. */
export function createSimRunner(
  emit: (msg: SimOut) => void,
  later: (fn: () => void, ms: number) => unknown = setTimeout,
): SimRunner {
  let sim: Simulation<Node, undefined> | null = null;
  let nodes: Node[] = [];
  let timer: unknown = null;
  let generation = 0;

  const positions = () => {
    const xy = new Float64Array(nodes.length * 2);
    for (const n of nodes) {
      xy[2 * n.index] = n.x ?? 0;
      xy[2 * n.index + 1] = n.y ?? 0;
    }
    return xy;
  };

  const resting = () => !sim || (sim.alpha() < sim.alphaMin() && sim.alphaTarget() === 0);

  const loop = (gen: number) => {
    timer = null;
    if (!sim || gen !== generation) return;
    if (resting()) {
      emit({ kind: "tick", xy: positions(), resting: true });
      return;
    }
    const start = performance.now();
    sim.tick();
    emit({ kind: "tick", xy: positions(), resting: false });
    // A slow tick (a big graph on a busy machine) is followed by as long a pause, so the
    // simulation never takes more than half a core from the page that draws it.
    timer = later(() => loop(gen), Math.max(TICK_MS, performance.now() - start));
  };

  const wake = () => {
    if (timer === null && sim) {
      const gen = generation;
      timer = later(() => loop(gen), 0);
    }
  };

  return {
    receive(msg) {
      if (msg.kind === "init") {
        generation++;
        timer = null;
        nodes = [];
        for (let i = 0; i < msg.xy.length / 2; i++)
          nodes.push({ index: i, x: msg.xy[2 * i], y: msg.xy[2 * i + 1] });
        const links: Array<{ source: number; target: number }> = [];
        for (let j = 0; j < msg.links.length; j += 2)
          links.push({ source: msg.links[j], target: msg.links[j + 1] });
        sim = forceSimulation<Node>(nodes)
          .force(
            "link",
            forceLink<Node, { source: number; target: number }>(links)
              .distance(FORCE.linkDistance)
              .strength(FORCE.linkStrength),
          )
          .force(
            "charge",
            forceManyBody<Node>().strength(FORCE.charge).distanceMax(FORCE.chargeMaxDistance),
          )
          .force("center", forceCenter<Node>(msg.centre.x, msg.centre.y))
          .force("collide", forceCollide<Node>(FORCE.collide))
          .alphaDecay(FORCE.alphaDecay)
          .alphaMin(FORCE.alphaMin)
          .stop();
        if (msg.prerun > 0) {
          sim.alpha(msg.prerunAlpha);
          sim.tick(msg.prerun);
        }
        sim.alpha(msg.heat);
        emit({ kind: "tick", xy: positions(), resting: msg.heat === 0 });
        if (msg.heat > 0) wake();
        return;
      }
      if (!sim) return;
      if (msg.kind === "fix") {
        const n = nodes[msg.i];
        if (n) {
          n.fx = msg.x;
          n.fy = msg.y;
        }
      } else if (msg.kind === "release") {
        const n = nodes[msg.i];
        if (n) n.fx = n.fy = null;
      } else if (msg.kind === "target") {
        sim.alphaTarget(msg.alpha);
        if (msg.alpha > 0 && sim.alpha() < msg.alpha) sim.alpha(msg.alpha);
        wake();
      } else if (msg.kind === "stop") {
        generation++;
        sim = null;
        nodes = [];
      }
    },
  };
}

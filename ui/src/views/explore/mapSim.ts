// The Map's force simulation, apart from drawing: it runs in a worker (mapSim.worker.ts) so
// a tick over thousands of nodes never holds up a frame, or in the page where workers are
// missing. It speaks in messages: the page sends the graph, drags and heat; the simulation
// answers with every node's position after each tick, and once more when it comes to rest.
// The pre-run before the first answer is held to a time budget: a big graph answers with
// the picture so far and keeps settling in view, through the same ticks the silent pre-run
// would have run, so where it comes to rest does not depend on the budget.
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
      /** Time the pre-run may take before the first answer; what is left is run in view. */
      budgetMs: number;
      /** Alpha to keep moving from after the first answer; 0 stays still. */
      heat: number;
    }
  | { kind: "fix"; i: number; x: number; y: number }
  | { kind: "release"; i: number }
  | { kind: "target"; alpha: number }
  | { kind: "stop" };

export type SimOut = {
  kind: "tick";
  xy: Float64Array;
  resting: boolean;
  /** The simulation's heat after this tick (0 once resting). */
  alpha: number;
};

interface Node extends SimulationNodeDatum {
  index: number;
}

/** Least gap between answers: about one per frame, so layout and drawing keep the same pace. */
const TICK_MS = 16;
/** A small graph runs a few ticks per answer, within this much time and this many ticks. */
const ANSWER_WORK_MS = 8;
const ANSWER_MAX_TICKS = 6;

export interface SimRunner {
  receive(msg: SimIn): void;
}

/** A simulation answering through `emit`; `later` schedules its next tick. */
export function createSimRunner(
  emit: (msg: SimOut) => void,
  later: (fn: () => void, ms: number) => unknown = setTimeout,
  now: () => number = () => performance.now(),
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
  const heatNow = () => (!sim || resting() ? 0 : sim.alpha());

  const loop = (gen: number) => {
    timer = null;
    if (!sim || gen !== generation) return;
    if (resting()) {
      emit({ kind: "tick", xy: positions(), resting: true, alpha: 0 });
      return;
    }
    const start = now();
    let ticks = 0;
    do {
      sim.tick();
      ticks++;
    } while (ticks < ANSWER_MAX_TICKS && !resting() && now() - start < ANSWER_WORK_MS);
    emit({ kind: "tick", xy: positions(), resting: false, alpha: sim.alpha() });
    // A slow answer (a big graph on a busy machine) is followed by as long a pause, so the
    // simulation never takes more than half a core from the page that draws it.
    timer = later(() => loop(gen), Math.max(TICK_MS, now() - start));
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
        let settling = false;
        if (msg.prerun > 0) {
          sim.alpha(msg.prerunAlpha);
          const start = now();
          for (let i = 0; i < msg.prerun; i++) {
            if (i > 0 && now() - start >= msg.budgetMs) {
              settling = true;
              break;
            }
            sim.tick();
          }
        }
        // Out of time: the rest of the pre-run's cooling runs tick by tick in view (it
        // ends at alpha_min after the same number of ticks); else the given heat.
        if (!settling || msg.heat > sim.alpha()) sim.alpha(msg.heat);
        emit({ kind: "tick", xy: positions(), resting: heatNow() === 0, alpha: heatNow() });
        if (heatNow() > 0) wake();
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

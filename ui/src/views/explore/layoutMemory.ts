// The Map's layout memory: node positions per space, kept in memory for the page's
// lifetime and in local storage ("zephol.glayout." + space id), written at most every
// 400 ms while the simulation moves. Switching space forgets the positions in memory and
// the zoom transform, so the next space starts from what it saved. A layout taken while the
// simulation was still settling keeps the heat it had ("zephol.glayoutHeat." + space id),
// so showing it again resumes the settling instead of freezing a half-made picture.
import { readJson, removeKey, writeJson } from "../../app/storage";
import type { Transform } from "./mapModel";

export const LAYOUT_SAVE_MS = 400;

export interface Point {
  x: number;
  y: number;
}

export const layoutKey = (spaceId: string) => `zephol.glayout.${spaceId}`;
export const heatKey = (spaceId: string) => `zephol.glayoutHeat.${spaceId}`;

function readHeat(spaceId: string): number {
  const raw = readJson<unknown>(heatKey(spaceId), 0);
  return typeof raw === "number" && raw > 0 && raw <= 1 ? raw : 0;
}

function readSaved(spaceId: string): Map<string, Point> {
  const raw = readJson<unknown>(layoutKey(spaceId), []);
  const out = new Map<string, Point>();
  if (!Array.isArray(raw)) return out;
  for (const pair of raw) {
    if (!Array.isArray(pair) || typeof pair[0] !== "string") continue;
    const p = pair[1] as Partial<Point> | null;
    if (p && Number.isFinite(p.x) && Number.isFinite(p.y)) out.set(pair[0], { x: p.x!, y: p.y! });
  }
  return out;
}

export interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export class LayoutMemory {
  readonly spaceId: string;
  readonly positions: Map<string, Point>;
  transform: Transform | null = null;
  /** The simulation's heat when the positions were taken; 0 when it was at rest. */
  heat: number;
  private pending: unknown = null;
  private source: (() => Iterable<[string, Point]>) | null = null;
  private sourceHeat = 0;
  private readonly timers: Timers;

  constructor(spaceId: string, timers: Timers = realTimers) {
    this.spaceId = spaceId;
    this.positions = readSaved(spaceId);
    this.heat = this.positions.size > 0 ? readHeat(spaceId) : 0;
    this.timers = timers;
  }

  /**
   * Notes that the simulation moved. The positions are read and written when the
   * throttle window ends, so the latest ones are kept and at most one write happens per
   * window.
   */
  moved(read: () => Iterable<[string, Point]>, heat = 0): void {
    this.source = read;
    this.sourceHeat = heat;
    if (this.pending !== null) return;
    this.pending = this.timers.set(() => {
      this.pending = null;
      this.flush();
    }, LAYOUT_SAVE_MS);
  }

  /** Writes what the last `moved` reported now (on leaving the page). */
  flush(): void {
    if (this.pending !== null) {
      this.timers.clear(this.pending);
      this.pending = null;
    }
    const read = this.source;
    this.source = null;
    if (!read) return;
    for (const [id, p] of read()) this.positions.set(id, { x: p.x, y: p.y });
    this.heat = this.sourceHeat;
    // The heat is kept only while a layout is unsettled.
    if (this.heat > 0) writeJson(heatKey(this.spaceId), Math.round(this.heat * 1e4) / 1e4);
    else removeKey(heatKey(this.spaceId));
    writeJson(
      layoutKey(this.spaceId),
      [...this.positions].map(([id, p]) => [
        id,
        { x: Math.round(p.x * 10) / 10, y: Math.round(p.y * 10) / 10 },
      ]),
    );
  }
}

let current: LayoutMemory | null = null;

/** The memory of this space: the one held when it is the same space, else loaded afresh. */
export function layoutMemoryFor(spaceId: string, timers?: Timers): LayoutMemory {
  if (current?.spaceId !== spaceId) {
    current?.flush();
    current = new LayoutMemory(spaceId, timers);
  }
  return current;
}

export interface Seeded {
  /** Every node had a saved position: draw as saved, no pre-run. */
  allSaved: boolean;
  /** Ticks of the silent pre-run before the first drawing. */
  alpha: number;
}

/**
 * Gives every node its saved position, or one near the centre within ±spread pixels
 * (`random` in [0, 1)). The pre-run starts from alpha 1, or 0.3 when some were saved.
 */
export function seedPositions(
  nodes: Array<{ id: string; x?: number; y?: number }>,
  saved: ReadonlyMap<string, Point>,
  center: Point,
  spread = 100,
  random: () => number = Math.random,
): Seeded {
  let savedCount = 0;
  for (const n of nodes) {
    const p = saved.get(n.id);
    if (p) {
      n.x = p.x;
      n.y = p.y;
      savedCount++;
    } else {
      n.x = center.x + (random() * 2 - 1) * spread;
      n.y = center.y + (random() * 2 - 1) * spread;
    }
  }
  return { allSaved: savedCount === nodes.length, alpha: savedCount > 0 ? 0.3 : 1 };
}

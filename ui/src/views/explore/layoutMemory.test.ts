import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  LAYOUT_SAVE_MS,
  LayoutMemory,
  heatKey,
  layoutKey,
  layoutMemoryFor,
  seedPositions,
} from "./layoutMemory";

const saved = (space: string) => JSON.parse(localStorage.getItem(layoutKey(space)) ?? "null");

describe("LayoutMemory", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it("writes at most once per 400 ms window, with the latest positions", () => {
    const m = new LayoutMemory("s1");
    const spy = vi.spyOn(Storage.prototype, "setItem");
    let x = 1;
    for (let i = 0; i < 10; i++) {
      x = i;
      m.moved(() => [["a", { x, y: 2 }]]);
      vi.advanceTimersByTime(30);
    }
    expect(spy).toHaveBeenCalledTimes(0);
    vi.advanceTimersByTime(LAYOUT_SAVE_MS);
    expect(spy).toHaveBeenCalledTimes(1);
    expect(saved("s1")).toEqual([["a", { x: 9, y: 2 }]]);
    vi.advanceTimersByTime(LAYOUT_SAVE_MS * 3);
    expect(spy).toHaveBeenCalledTimes(1);
    spy.mockRestore();
  });

  it("restores what was saved and ignores broken entries", () => {
    localStorage.setItem(
      layoutKey("s2"),
      JSON.stringify([["a", { x: 1, y: 2 }], ["b", { x: "no" }], 7, ["c", null]]),
    );
    expect([...new LayoutMemory("s2").positions]).toEqual([["a", { x: 1, y: 2 }]]);
    localStorage.setItem(layoutKey("s3"), "{not json");
    expect(new LayoutMemory("s3").positions.size).toBe(0);
  });

  it("keeps one memory per space; switching space flushes and forgets the zoom", () => {
    const a = layoutMemoryFor("one");
    a.transform = { x: 1, y: 2, k: 3 };
    a.moved(() => [["n", { x: 5, y: 6 }]]);
    expect(layoutMemoryFor("one")).toBe(a);
    const b = layoutMemoryFor("two");
    expect(b).not.toBe(a);
    expect(b.transform).toBeNull();
    expect(saved("one")).toEqual([["n", { x: 5, y: 6 }]]);
    expect(layoutMemoryFor("one").transform).toBeNull();
  });
});

describe("LayoutMemory heat", () => {
  beforeEach(() => localStorage.clear());

  it("keeps the heat a layout was taken at, and reads it back only beside positions", () => {
    const m = new LayoutMemory("h1");
    m.moved(() => [["a", { x: 1, y: 2 }]], 0.2512345);
    m.flush();
    expect(m.heat).toBeCloseTo(0.2512, 4);
    expect(new LayoutMemory("h1").heat).toBeCloseTo(0.2512, 4);
    // Settled later: at rest again.
    m.moved(() => [["a", { x: 3, y: 2 }]]);
    m.flush();
    expect(new LayoutMemory("h1").heat).toBe(0);

    const cases: Array<[string, string | null, number]> = [
      ["no positions saved", null, 0],
      ["a string", '"0.5"', 0],
      ["above one", "3", 0],
      ["negative", "-0.2", 0],
      ["broken", "{", 0],
      ["fine", "0.4", 0.4],
    ];
    for (const [name, raw, want] of cases) {
      localStorage.clear();
      if (name !== "no positions saved")
        localStorage.setItem(layoutKey("h2"), JSON.stringify([["a", { x: 1, y: 1 }]]));
      localStorage.setItem(heatKey("h2"), raw ?? "0.4");
      expect(new LayoutMemory("h2").heat, name).toBe(want);
    }
  });
});

describe("seedPositions", () => {
  const centre = { x: 500, y: 300 };
  const half = () => 0.75; // → +0.5 × spread

  it.each([
    ["every node saved: drawn as saved", ["a", "b"], true, 0.3],
    ["some saved: pre-run from 0.3", ["a", "c"], false, 0.3],
    ["none saved: pre-run from 1", ["c", "d"], false, 1],
  ])("%s", (_name, ids, allSaved, alpha) => {
    const saved = new Map([
      ["a", { x: 1, y: 2 }],
      ["b", { x: 3, y: 4 }],
    ]);
    const nodes = ids.map((id) => ({ id }) as { id: string; x?: number; y?: number });
    expect(seedPositions(nodes, saved, centre, 100, half)).toEqual({ allSaved, alpha });
    for (const n of nodes) {
      const p = saved.get(n.id) ?? { x: 550, y: 350 };
      expect([n.x, n.y]).toEqual([p.x, p.y]);
    }
  });
});

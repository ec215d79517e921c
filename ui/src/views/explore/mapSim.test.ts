import { describe, expect, it } from "vitest";
import { createSimRunner, type SimIn, type SimOut } from "./mapSim";

/** A runner whose next ticks run only when the test says so. */
function harness(clock: () => number = () => 0) {
  const out: SimOut[] = [];
  const queue: Array<() => void> = [];
  const runner = createSimRunner(
    (m) => out.push(m),
    (fn) => queue.push(fn),
    clock,
  );
  const run = (max: number) => {
    for (let i = 0; i < max && queue.length; i++) queue.shift()!();
  };
  return { out, queue, runner, run, last: () => out[out.length - 1] };
}

// Three nodes in a row, linked 0–1–2, all seeded near the middle.
const init = (over: Partial<Extract<SimIn, { kind: "init" }>> = {}): SimIn => ({
  kind: "init",
  xy: new Float64Array([400, 300, 402, 301, 404, 299]),
  links: new Int32Array([0, 1, 1, 2]),
  centre: { x: 400, y: 300 },
  prerun: 0,
  prerunAlpha: 0,
  budgetMs: Infinity,
  heat: 0,
  ...over,
});

describe("map simulation runner", () => {
  it("answers the silent pre-run at once and stays still", () => {
    const h = harness();
    h.runner.receive(init({ prerun: 150, prerunAlpha: 1 }));
    expect(h.out).toHaveLength(1);
    const { xy, resting } = h.out[0];
    expect(resting).toBe(true);
    // Spread apart by the forces: the link ends sit near the link distance.
    expect(Math.hypot(xy[0] - xy[2], xy[1] - xy[3])).toBeGreaterThan(60);
    expect(h.queue).toHaveLength(0);
  });

  it("draws saved positions as they are when there is no pre-run", () => {
    const h = harness();
    h.runner.receive(init());
    expect([...h.out[0].xy]).toEqual([400, 300, 402, 301, 404, 299]);
  });

  it("keeps a dragged node where the pointer put it and comes to rest after release", () => {
    const h = harness();
    h.runner.receive(init({ prerun: 150, prerunAlpha: 1 }));
    h.runner.receive({ kind: "target", alpha: 0.3 });
    h.runner.receive({ kind: "fix", i: 0, x: 100, y: 50 });
    h.run(5);
    const moving = h.last();
    expect(moving.resting).toBe(false);
    expect([moving.xy[0], moving.xy[1]]).toEqual([100, 50]);

    h.runner.receive({ kind: "release", i: 0 });
    h.runner.receive({ kind: "target", alpha: 0 });
    h.run(1000);
    expect(h.last().resting).toBe(true);
    expect(h.queue).toHaveLength(0);
  });

  it("drops the ticks of a graph replaced by a newer one", () => {
    const h = harness();
    h.runner.receive(init({ heat: 0.3 }));
    h.runner.receive(init({ xy: new Float64Array([1, 1, 2, 2, 3, 3]), heat: 0 }));
    const answers = h.out.length;
    h.run(10);
    expect(h.out).toHaveLength(answers);
  });

  it("answers early when the pre-run is out of time and settles where the silent one would", () => {
    // A ring of 12 nodes with two chords, seeded in a tight clump.
    const n = 12;
    const xy = new Float64Array(2 * n);
    for (let i = 0; i < n; i++) {
      xy[2 * i] = 400 + ((i * 37) % 23) - 11;
      xy[2 * i + 1] = 300 + ((i * 53) % 19) - 9;
    }
    const links = new Int32Array([
      ...Array.from({ length: n }, (_, i) => [i, (i + 1) % n]).flat(),
      0,
      6,
      3,
      9,
    ]);
    const msg = (budgetMs: number) =>
      init({ xy: xy.slice(), links, prerun: 151, prerunAlpha: 1, budgetMs });

    const silent = harness();
    silent.runner.receive(msg(Infinity));
    expect(silent.out).toHaveLength(1);
    expect(silent.out[0]).toMatchObject({ resting: true, alpha: 0 });

    // Each reading of the clock moves it `step` ms on. With 10 ms steps these budgets end
    // after 1, 3, 40 and 149 of the 151 ticks, and the rest runs one tick per answer; with
    // 1 ms steps, after 26 ticks, and the rest runs several ticks per answer.
    const cases: Array<[budgetMs: number, step: number]> = [
      [0, 10],
      [25, 10],
      [400, 10],
      [1490, 10],
      [25, 1],
    ];
    for (const [budgetMs, step] of cases) {
      let t = 0;
      const h = harness(() => (t += step));
      h.runner.receive(msg(budgetMs));
      const first = h.out[0];
      expect(first.xy).not.toEqual(xy); // at least one tick runs before the first answer
      expect(first.resting).toBe(false);
      expect(first.alpha).toBeGreaterThan(0);
      expect(h.queue).toHaveLength(1);
      h.run(1000);
      // A few ticks per answer with 1 ms ticks (125 ticks are left to run in view).
      if (step === 1) expect(h.out.length).toBeLessThan(40);
      const last = h.last();
      expect(last.resting).toBe(true);
      expect(h.queue).toHaveLength(0);
      expect([...last.xy]).toEqual([...silent.out[0].xy]);
    }
  });
});

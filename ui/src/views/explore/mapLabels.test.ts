import { describe, expect, it } from "vitest";
import { chooseLabels, wheelStep, WHEEL_MAX, type LabelBox } from "./mapLabels";

const box = (id: string, x: number, y: number, priority: number, w = 40, h = 10): LabelBox => ({
  id,
  x,
  y,
  w,
  h,
  priority,
});

describe("chooseLabels", () => {
  it("places the important label and drops the ones it would overlap", () => {
    const ids = chooseLabels([
      box("minor", 10, 0, 1),
      box("major", 0, 0, 9),
      box("beside", 45, 0, 1), // touches "major"'s edge only: 45 - 0 = (40 + 40) / 2 + 5
      box("below", 0, 12, 1),
      box("on-top", 5, 4, 2),
    ]);
    expect(ids).toEqual(["major", "beside", "below"]);
  });

  it("keeps at most the budget, most important first", () => {
    const many = Array.from({ length: 50 }, (_, i) => box(`n${i}`, i * 100, 0, i));
    expect(chooseLabels(many, 3)).toEqual(["n49", "n48", "n47"]);
  });

  it("at real volume no two chosen labels overlap", () => {
    // A dense deterministic cloud: 2,000 labels on a 600 × 400 area.
    const cloud = Array.from({ length: 2000 }, (_, i) =>
      box(`n${i}`, (i * 37) % 600, (i * 53) % 400, i % 17, 30 + (i % 5) * 8, 12),
    );
    const chosen = new Set(chooseLabels(cloud, 1000));
    const placed = cloud.filter((b) => chosen.has(b.id));
    expect(placed.length).toBeGreaterThan(100);
    for (const a of placed)
      for (const c of placed)
        if (a !== c)
          expect(Math.abs(a.x - c.x) * 2 < a.w + c.w && Math.abs(a.y - c.y) * 2 < a.h + c.h).toBe(
            false,
          );
  });
});

describe("wheelStep", () => {
  it.each([
    [{ deltaY: 100, deltaMode: 0 }, -0.2],
    [{ deltaY: -100, deltaMode: 0 }, 0.2],
    [{ deltaY: 600, deltaMode: 0 }, -WHEEL_MAX],
    [{ deltaY: -3, deltaMode: 1 }, 0.15],
    [{ deltaY: -1, deltaMode: 2 }, WHEEL_MAX],
    [{ deltaY: 4, deltaMode: 0 }, -0.008],
  ])("%o → %s", (ev, step) => expect(wheelStep(ev)).toBeCloseTo(step, 6));

  it("five notches move the zoom by the same factor each", () => {
    let k = 0.3;
    const seen: number[] = [];
    for (let i = 0; i < 5; i++) {
      const next = k * 2 ** wheelStep({ deltaY: -100, deltaMode: 0 });
      seen.push(next / k);
      k = next;
    }
    for (const f of seen) expect(f).toBeCloseTo(seen[0], 9);
    expect(k).toBeLessThan(0.3 * 2 ** (5 * WHEEL_MAX) + 1e-9);
  });
});

import { describe, expect, it } from "vitest";
import { chooseRingLabels, ringLabelChars, ringTextPlacement } from "./radialLabels";

/** n names evenly round a ring of radius 116, "h3" weighing most when `h3First`. */
const ring = (n: number, h3First = false) =>
  Array.from({ length: n }, (_, i) => ({
    id: `h${i}`,
    angle: (2 * Math.PI * (i + 0.5)) / n,
    radius: 116,
    priority: h3First && i === 3 ? 10 : 1,
  }));

describe("chooseRingLabels", () => {
  it.each([
    // hosts, zoom, labels drawn
    [20, 1, 20], // 36 px apart: every one
    [80, 1, 40], // 9 px apart: every other one
    [80, 2, 80], // zoomed in, 18 px: every one again
    [1, 1, 1],
  ])("%i hosts at zoom %f: %i names", (n, k, drawn) => {
    expect(chooseRingLabels(ring(n), k).size).toBe(drawn);
  });

  it("a crowded ring keeps the most important name and never two that touch", () => {
    const labels = ring(200, true);
    const kept = chooseRingLabels(labels, 1);
    expect(kept.has("h3")).toBe(true);
    const angles = labels.filter((l) => kept.has(l.id)).map((l) => l.angle);
    for (let i = 1; i < angles.length; i++)
      expect((angles[i] - angles[i - 1]) * 116).toBeGreaterThanOrEqual(13);
  });

  it("the ring closes: the last and the first name are neighbours too", () => {
    const near = [
      { id: "a", angle: 0.01, radius: 116, priority: 2 },
      { id: "b", angle: 2 * Math.PI - 0.01, radius: 116, priority: 1 },
    ];
    expect([...chooseRingLabels(near, 1)]).toEqual(["a"]);
  });
});

describe("ringTextPlacement", () => {
  it.each([
    // angle, rotation, anchor: right half reads outward, left half is turned to stay upright
    [0, -90, "start"],
    [Math.PI / 2, 0, "start"],
    [Math.PI, 90, "start"],
    [(3 * Math.PI) / 2, 0, "end"],
    [-Math.PI / 2, 0, "end"],
  ])("angle %f → rotate %f, anchor %s", (angle, rotate, anchor) => {
    const p = ringTextPlacement(angle);
    expect(p.rotate).toBeCloseTo(rotate);
    expect(p.anchor).toBe(anchor);
    expect(p.dx).toBe(anchor === "start" ? 10 : -10);
  });
});

describe("ringLabelChars", () => {
  it.each([
    [116, 1, 13],
    [116, 2, 27],
    [116, 8, 28],
    [40, 1, 6],
  ])("gap %i at zoom %f: %i characters", (gap, k, chars) => {
    expect(ringLabelChars(gap, k)).toBe(chars);
  });
});

import { describe, expect, it } from "vitest";
import type { Thought } from "../../engine/types";
import { CENTRE_ID, RING, radialTree } from "./radialTree";

const th = (id: string, then: string[] = []): Thought => ({
  id,
  type: "note",
  body: id,
  author: "a",
  at: "2025-01-01",
  status: "",
  due: "",
  mentions: [],
  then,
});

const at = (tree: ReturnType<typeof radialTree>, id: string) =>
  tree.nodes.find((n) => n.id === id)!;

describe("radialTree", () => {
  it("one root sits in the middle; a continuation is its child one ring out", () => {
    const tree = radialTree([th("a", ["b"]), th("b")]);
    expect(tree.nodes.map((n) => [n.id, n.depth, n.parent])).toEqual([
      ["a", 0, null],
      ["b", 1, "a"],
    ]);
    expect(Math.hypot(at(tree, "b").x, at(tree, "b").y)).toBeCloseTo(RING);
    expect(tree.links).toEqual([{ source: "a", target: "b", fromCentre: false }]);
  });

  it("several roots hang under a synthetic centre with curved links", () => {
    const tree = radialTree([th("a"), th("b")]);
    expect(at(tree, CENTRE_ID)).toMatchObject({ depth: 0, thought: null, leaves: 2 });
    expect(tree.links.every((l) => l.source === CENTRE_ID && l.fromCentre)).toBe(true);
  });

  it("gives every subtree an angle in proportion to its leaves", () => {
    // a has three leaves, d one: a's sector is three quarters of the circle.
    const tree = radialTree([th("a", ["b", "c", "x"]), th("b"), th("c"), th("x"), th("d")]);
    expect(at(tree, "a").angle).toBeCloseTo((3 / 4) * Math.PI);
    expect(at(tree, "d").angle).toBeCloseTo(2 * Math.PI * (3 / 4 + 1 / 8));
    expect(at(tree, "b").angle).toBeCloseTo(Math.PI / 4);
    expect(at(tree, "b").depth).toBe(2);
    expect(Math.hypot(at(tree, "b").x, at(tree, "b").y)).toBeCloseTo(2 * RING);
  });

  it("places a thought continued twice once, survives loops, ignores unknown and empty ids", () => {
    const tree = radialTree([
      th("a", ["c", "ghost"]),
      th("b", ["c"]),
      th("c"),
      th("l1", ["l2"]),
      th("l2", ["l1"]),
      th(""),
    ]);
    const ids = tree.nodes.map((n) => n.id);
    expect(ids.filter((i) => i === "c")).toHaveLength(1);
    expect(ids).toEqual(expect.arrayContaining(["a", "b", "c", "l1", "l2", CENTRE_ID]));
    expect(ids).not.toContain("ghost");
    expect(ids).not.toContain("");
    expect(radialTree([])).toEqual({ nodes: [], links: [] });
  });
});

describe("radial tree grouped by host", () => {
  const hosts: Record<string, { id: string; label: string }> = {
    a: { id: "mina", label: "Mina" },
    b: { id: "mina", label: "Mina" },
    c: { id: "sam", label: "Sam" },
  };

  it("hangs each host's roots under one node for the host, continuations under their thought", () => {
    const tree = radialTree([th("a", ["x"]), th("b"), th("c"), th("x")], (id) => hosts[id] ?? null);
    const parent = Object.fromEntries(tree.nodes.map((n) => [n.id, n.parent]));
    expect(parent).toEqual({
      __centre__: null,
      "host:mina": "__centre__",
      a: "host:mina",
      x: "a",
      b: "host:mina",
      "host:sam": "__centre__",
      c: "host:sam",
    });
    expect(tree.nodes.find((n) => n.id === "host:sam")?.label).toBe("Sam");
  });

  it("adds no group when every root has the same host", () => {
    const tree = radialTree([th("a"), th("b")], (id) => hosts[id] ?? null);
    expect(tree.nodes.map((n) => [n.id, n.parent])).toEqual([
      ["__centre__", null],
      ["a", "__centre__"],
      ["b", "__centre__"],
    ]);
  });
});

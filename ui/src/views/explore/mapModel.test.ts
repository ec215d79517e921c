import { describe, expect, it } from "vitest";
import type { GraphData } from "../../engine/types";
import {
  OVERLAY_COLOR,
  fitTransform,
  nodeRadius,
  searchMatches,
  tickCount,
  typeLegend,
  visibleGraph,
} from "./mapModel";

const graph: GraphData = {
  nodes: [
    { id: "ann", label: "Ann", type: "person", sigil: "@", references: 3 },
    { id: "bob", label: "Bob", type: "person", sigil: "@", references: 1 },
    { id: "pricing", label: "Pricing", type: "project", sigil: "", references: 5 },
    { id: "zero", label: "Zero", type: "tool", sigil: "", references: 0 },
    { id: "lonely", label: "Lonely", type: "tool", sigil: "", references: 4 },
    { id: "why", label: "Why", type: "decision", sigil: "*", references: 4 },
    { id: "reasoned", label: "Reasoned", type: "event", sigil: "", references: 4 },
    { id: "part", label: "Part", type: "resource", sigil: "", references: 2, container: "pricing" },
    { id: "_type_widget", label: "_type_widget", type: "entity", sigil: "", references: 4 },
  ],
  edges: [
    { source: "ann", target: "pricing", label: "works_on", kind: "assoc" },
    { source: "bob", target: "pricing", label: "", kind: "" },
    { source: "zero", target: "ann", label: "uses", kind: "assoc" },
    { source: "ann", target: "why", label: "decided", kind: "assoc" },
    { source: "reasoned", target: "pricing", label: "derived-from", kind: "dag" },
    { source: "part", target: "pricing", label: "part-of", kind: "containment" },
    { source: "_type_widget", target: "ann", label: "", kind: "assoc" },
  ],
  entity_fields: { bob: { label: "Robert" } },
};

const ids = (g: { nodes: Array<{ id: string }> }) => g.nodes.map((n) => n.id).sort();

describe("visibleGraph", () => {
  it("draws subject-layer, uncontained, non-schema nodes that keep an association edge", () => {
    const g = visibleGraph(graph, 1);
    // zero: below the minimum; lonely: no edge; why: thinking layer; reasoned: only a
    // reasoning edge; part: contained; _type_widget: schema.
    expect(ids(g)).toEqual(["ann", "bob", "pricing"]);
    expect(g.edges.map((e) => `${e.source}>${e.target}`)).toEqual(["ann>pricing", "bob>pricing"]);
    expect(g.total).toBe(3);
  });

  it("raising the minimum hides nodes and those left without an edge, keeping the total", () => {
    const g = visibleGraph(graph, 3);
    expect(ids(g)).toEqual(["ann", "pricing"]);
    expect(g.total).toBe(3);
    expect(visibleGraph(graph, 0).nodes.map((n) => n.id)).toContain("zero");
  });

  it("shows the label override and resolves the type's colour and sigil", () => {
    const bob = visibleGraph(graph, 1).nodes.find((n) => n.id === "bob")!;
    expect(bob).toMatchObject({ label: "Bob", display: "Robert", type: "person", sigil: "@" });
    expect(visibleGraph(graph, 1).nodes.find((n) => n.id === "pricing")!.sigil).toBe("◈");
  });

  it("lays a pack over the graph under namespaced ids with association edges only", () => {
    const pack: GraphData = {
      nodes: [
        { id: "ann", label: "Ann", type: "person", sigil: "@", references: 2 },
        { id: "kit", label: "Kit", type: "tool", sigil: "", references: 2 },
        { id: "box", label: "Box", type: "tool", sigil: "", references: 2 },
      ],
      edges: [
        { source: "ann", target: "kit", label: "uses", kind: "assoc" },
        { source: "box", target: "kit", label: "part_of", kind: "containment" },
      ],
    };
    const g = visibleGraph(graph, 1, [{ namespace: "team", graph: pack }]);
    const over = g.nodes.filter((n) => n.overlay);
    expect(over.map((n) => n.id).sort()).toEqual(["team::ann", "team::kit"]);
    expect(over.every((n) => n.color === OVERLAY_COLOR && n.overlay === "team")).toBe(true);
    expect(g.edges.some((e) => e.source === "team::ann" && e.target === "team::kit")).toBe(true);
    // The space's own "ann" is untouched.
    expect(g.nodes.filter((n) => n.id === "ann")).toHaveLength(1);
  });

  it("colours links by edge category of the space's own edge schema", () => {
    const withSchema: GraphData = {
      ...graph,
      nodes: [...graph.nodes!, { id: "_edge_works_on", label: "_edge_works_on", references: 1 }],
      entity_fields: { ...graph.entity_fields, _edge_works_on: { category: "temporal" } },
    };
    const e = visibleGraph(withSchema, 1).edges.find((x) => x.label === "works_on")!;
    expect(e).toMatchObject({ category: "temporal", dash: [5, 4], opacity: 0.55 });
  });
});

describe("tickCount", () => {
  it.each([
    [1, 151], // ceil(log(0.001)/log(0.955)) = ceil(150.03)
    [0.3, 124],
    [0.001, 1], // already settled: at least one tick
    [0.0001, 1],
  ])("from alpha %s runs %s ticks", (alpha, n) => {
    expect(tickCount(alpha)).toBe(n);
  });
  it("is capped at 500", () => {
    expect(tickCount(1, 0.001, 0.001)).toBe(500);
  });
});

describe("nodeRadius", () => {
  it.each([
    [0, 13],
    [1, 13],
    [2, 13.4],
    [5, 17],
    [10, 23],
    [11, 24],
    [200, 24],
  ])("references %s → radius %s", (refs, r) => {
    expect(nodeRadius(refs)).toBeCloseTo(r, 6);
  });
});

describe("searchMatches and legends", () => {
  const nodes = visibleGraph(graph, 1).nodes;
  it("matches the canonical or the displayed label, ignoring case; none without text", () => {
    expect(searchMatches(nodes, "  ")).toBeNull();
    expect([...searchMatches(nodes, "ROB")!]).toEqual(["bob"]);
    expect([...searchMatches(nodes, "bo")!]).toEqual(["bob"]);
    expect(searchMatches(nodes, "xyz")!.size).toBe(0);
  });
  it("lists types by frequency without the catch-all type", () => {
    expect(typeLegend(nodes).map((r) => [r.type, r.count])).toEqual([
      ["person", 2],
      ["project", 1],
    ]);
  });
});

describe("fitTransform", () => {
  it("centres the bounds and clamps the scale, times the first-display factor", () => {
    const t = fitTransform(
      [
        { x: 0, y: 0 },
        { x: 100, y: 50 },
      ],
      1000,
      600,
    );
    expect(t.k).toBe(1.6);
    expect(t.x + t.k * 50).toBeCloseTo(500);
    expect(t.y + t.k * 25).toBeCloseTo(300);
    const far = fitTransform(
      [
        { x: 0, y: 0 },
        { x: 100000, y: 0 },
      ],
      1000,
      600,
      0.82,
    );
    expect(far.k).toBeCloseTo(0.1 * 0.82);
  });
});

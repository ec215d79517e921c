import { describe, expect, it } from "vitest";
import type { GraphData } from "../engine/types";
import {
  DEFAULT_LINK_LABELS,
  customEdges,
  edgeStyle,
  effectiveTypes,
  linkLabelSuggestions,
  nodeType,
} from "./schema";
import { BUILTIN_TYPES } from "./types";

const graph: GraphData = {
  nodes: [
    { id: "_type_person", label: "_type_person" },
    { id: "_type_recipe", label: "_type_recipe" },
    { id: "a", label: "A", type: "person" },
    { id: "b", label: "B", type: "gizmo" },
    { id: "c", label: "C", type: "gizmo" },
    { id: "d", label: "D", type: "note" },
  ],
  entity_fields: {
    _type_person: { label: "Human", color: "red", layer: "knowing", sigil: "" },
    _type_recipe: { label: "Recipe", sigil: "♨", color: "#AA3300", layer: "other" },
    _edge_mentors: { label: "Mentors", category: "support", from: "person, org", to: "person" },
    _edge_causes: { label: "causes", category: "causal" },
    _edge_odd: { category: "sideways" },
    b: { type: " Recipe " },
    c: { type: "unknown" },
  },
};

describe("effective types", () => {
  const types = effectiveTypes(graph);

  it("overrides built-ins field by field, keeping what is not valid", () => {
    expect(types[0]).toEqual({
      key: "person",
      label: "Human",
      sigil: "@",
      color: "#3b82f6",
      layer: "knowing",
      description: "People, teammates, contacts",
    });
    expect(types.slice(1, BUILTIN_TYPES.length)).toEqual(BUILTIN_TYPES.slice(1));
  });

  it("adds the space's own types after the built-ins, with defaults", () => {
    expect(types.slice(BUILTIN_TYPES.length)).toEqual([
      {
        key: "recipe",
        label: "Recipe",
        sigil: "♨",
        color: "#AA3300",
        layer: "subject",
        description: "",
      },
    ]);
  });

  it.each([
    ["a", "person"],
    ["b", "recipe"],
    ["c", "entity"],
    ["d", "note"],
  ])("node %s is of type %s", (id, want) => {
    const node = graph.nodes!.find((n) => n.id === id)!;
    expect(nodeType(graph, node, types)).toBe(want);
  });

  it("an empty graph gives the built-in table", () => {
    expect(effectiveTypes(null)).toEqual(BUILTIN_TYPES);
  });
});

describe("edges", () => {
  const edges = customEdges(graph);

  it("reads _edge_ entities: label lower-cased, unknown category structural", () => {
    expect(edges).toEqual([
      {
        key: "mentors",
        label: "mentors",
        category: "support",
        from: ["person", "org"],
        to: ["person"],
        description: "",
      },
      { key: "causes", label: "causes", category: "causal", from: [], to: [], description: "" },
      { key: "odd", label: "odd", category: "structural", from: [], to: [], description: "" },
    ]);
  });

  it.each([
    ["Mentors", { category: "support", color: "#10b981", opacity: 0.65, dash: null }],
    ["odd", { category: "structural", color: "#888888", opacity: 0.45, dash: null }],
    ["related_to", { category: null, color: "#444444", opacity: 0.45, dash: null }],
  ])("styles %s", (label, want) => {
    expect(edgeStyle(label, edges)).toEqual(want);
  });

  it("falls back to schema pack edges, the space's own first", () => {
    const pack = [
      { ...edges[0], category: "temporal" as const },
      { ...edges[0], key: "follows", label: "follows", category: "temporal" as const },
    ];
    expect(edgeStyle("mentors", edges, pack).category).toBe("support");
    expect(edgeStyle("follows", edges, pack)).toEqual({
      category: "temporal",
      color: "#a78bfa",
      opacity: 0.55,
      dash: "5 4",
    });
  });

  it("suggests the space's non-causal labels, then the defaults, once each", () => {
    const own = [...edges, { ...edges[2], key: "uses", label: "uses" }];
    expect(linkLabelSuggestions(own)).toEqual([
      "mentors",
      "odd",
      "uses",
      ...DEFAULT_LINK_LABELS.filter((l) => l !== "uses"),
    ]);
  });
});

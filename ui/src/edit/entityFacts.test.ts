import { describe, expect, it } from "vitest";
import type { GraphData } from "../engine/types";
import { refOf } from "./entityRef";
import {
  entitySearch,
  exportText,
  mergeCandidates,
  nextFact,
  nowFact,
  properties,
  visibilityToggle,
  whyFact,
  type PropertyRow,
} from "./entityFacts";

describe("Now / Next / Why", () => {
  it.each<[Record<string, string>, [string | null, string | null, string | null]]>([
    [
      { current: " shipping ", status: "active", next_step: "review", 근거: "users asked" },
      ["shipping", "review", "users asked"],
    ],
    [
      { now: " ", 상태: "blocked", 다음: "call", framing: "f", reason: "r" },
      ["blocked", "call", "r"],
    ],
    [{}, [null, null, null]],
  ])("%j", (fields, want) => {
    expect([nowFact(fields), nextFact(fields), whyFact(fields)]).toEqual(want);
  });
});

describe("properties", () => {
  const graph: GraphData = {
    entity_fields: {
      a: { type: "goal", label: "A2", owner: "Ana", salary: "10", principal: "true", key: "k" },
    },
    entity_field_visibility: { a: { salary: "masked", key: "secret" } },
  };

  it("lists fields but the hidden ones, with tier and trail", () => {
    const trail = [
      { commit: "abcd1234", author: "ana", time: "2025-03-02T09:15:00Z", value: "Ana" },
    ];
    expect(
      properties(graph, "a", { fields: { owner: { latest: trail[0], history: trail } } }),
    ).toEqual([
      { name: "owner", value: "Ana", tier: "open", trail },
      { name: "salary", value: "10", tier: "masked", trail: [] },
      { name: "key", value: "k", tier: "secret", trail: [] },
    ]);
  });

  const row = (name: string, tier: PropertyRow["tier"]): PropertyRow => ({
    name,
    value: name,
    tier,
    trail: [],
  });
  it.each<[PropertyRow[], ReturnType<typeof visibilityToggle>]>([
    [[row("a", "open"), row("b", "masked")], { tier: "masked", fields: ["a", "b"] }],
    [[row("a", "masked"), row("s", "secret")], { tier: "open", fields: ["a"] }],
    [[row("s", "secret")], null],
  ])("mask or show %#", (rows, want) => {
    expect(visibilityToggle(rows)).toEqual(want);
  });

  it("exports name: value lines", () => {
    expect(exportText([row("a", "open"), row("b", "masked")])).toBe("a: a\nb: b");
  });
});

describe("pickers", () => {
  const nodes = Array.from({ length: 15 }, (_, i) => ({
    id: `n${i}`,
    label: `Node ${i}`,
    type: i % 2 ? "goal" : "project",
    references: i,
  }));
  const graph: GraphData = {
    nodes: [
      { id: "self", label: "Self", type: "goal", references: 99 },
      { id: "_type_goal", label: "_type_goal", references: 100 },
      ...nodes,
    ],
    entity_fields: { n3: { label: "Renamed Three" } },
  };
  const self = refOf(graph, "self")!;
  const ids = (l: { id: string }[]) => l.map((e) => e.id);

  it("merge: 12 most referenced, same type first, without itself or schema nodes", () => {
    expect(ids(mergeCandidates(graph, self, " "))).toEqual([
      "n13",
      "n11",
      "n9",
      "n7",
      "n5",
      "n3",
      "n1",
      "n14",
      "n12",
      "n10",
      "n8",
      "n6",
    ]);
  });

  it("merge search matches the label or the display label", () => {
    expect(ids(mergeCandidates(graph, self, "node 1"))).toEqual([
      "n14",
      "n13",
      "n12",
      "n11",
      "n10",
      "n1",
    ]);
    expect(ids(mergeCandidates(graph, self, "renamed"))).toEqual(["n3"]);
  });

  it("link search: up to 6, prefix matches first", () => {
    expect(ids(entitySearch(graph, "1", "self"))).toEqual([
      "n14",
      "n13",
      "n12",
      "n11",
      "n10",
      "n1",
    ]);
    expect(ids(entitySearch(graph, "ren", "self"))).toEqual(["n3"]);
    expect(entitySearch(graph, "self", "self")).toEqual([]);
  });
});

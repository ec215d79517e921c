import { describe, expect, it } from "vitest";
import { initialOf, registryGroups, setupDue } from "./sidebarData";

describe("sidebar registry groups", () => {
  const graph = {
    nodes: [
      { id: "ann", label: "Ann", type: "person", references: 2 },
      { id: "bob", label: "Bob", type: "person", references: 5 },
      { id: "cat", label: "Cat", type: "person", references: 2 },
      { id: "acme", label: "Acme", type: "project", references: 1 },
      { id: "zed", label: "Zed", type: "weird", references: 9 },
      { id: "q1", label: "Why?", type: "question", references: 1 },
      { id: "_type_family", label: "_type_family", type: "entity" },
      { id: "x", label: "X", type: "entity", references: 0 },
    ],
    entity_fields: { x: { type: "tool" } },
  };

  it("groups facts by type, biggest first, entities by references then name", () => {
    const groups = registryGroups(graph, "subject");
    expect(groups.map((g) => [g.label, g.total])).toEqual([
      ["Person", 3],
      ["Other", 1],
      ["Project", 1],
      ["Tool", 1],
    ]);
    expect(groups[0].entities.map((e) => e.id)).toEqual(["bob", "ann", "cat"]);
    expect(registryGroups(graph, "knowing").map((g) => g.type)).toEqual(["question"]);
  });

  it("keeps eight per group and counts the rest", () => {
    const many = {
      nodes: Array.from({ length: 11 }, (_, i) => ({
        id: `p${i}`,
        label: `P${i}`,
        type: "person",
      })),
    };
    const [group] = registryGroups(many, "subject");
    expect(group.entities).toHaveLength(8);
    expect(group.total).toBe(11);
  });
});

describe("sidebar user and inbox", () => {
  it.each([
    ["ann", "A"],
    ["  éclair", "É"],
    ["김지우", "김"],
    ["", "◈"],
    [undefined, "◈"],
  ])("initial of %s is %s", (name, initial) => {
    expect(initialOf(name)).toBe(initial);
  });

  it.each([
    [false, 1, true],
    [false, 12, false],
    [true, 1, false],
    [false, undefined, false],
  ])("onboarded %s with %s commits: setup due %s", (onboarded, count, due) => {
    expect(setupDue(onboarded, count)).toBe(due);
  });
});

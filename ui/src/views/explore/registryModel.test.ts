import { describe, expect, it } from "vitest";
import type { GraphData, Thought } from "../../engine/types";
import { registryTypes, registryView, type RegistryOptions } from "./registryModel";

const th = (id: string, type: string, at: string, body = id): Thought => ({
  id,
  type,
  body,
  author: "a",
  at,
  status: "",
  due: "",
  mentions: [],
  then: [],
});

const graph: GraphData = {
  nodes: [
    { id: "zed", label: "Zed", type: "person", sigil: "@", references: 1 },
    { id: "amy", label: "Amy", type: "person", sigil: "@", references: 1 },
    { id: "bo", label: "Bo", type: "person", sigil: "@", references: 5 },
    { id: "me", label: "Me", type: "person", sigil: "@", references: 0 },
    { id: "kit", label: "Kit", type: "tool", sigil: "", references: 9 },
    { id: "apollo", label: "Apollo", type: "project", sigil: "", references: 2 },
    { id: "ship_it", label: "Ship it", type: "decision", sigil: "*", references: 1 },
    { id: "_inbox", label: "_inbox", type: "entity", sigil: "", references: 1 },
    { id: "_type_widget", label: "_type_widget", type: "entity", sigil: "", references: 1 },
  ],
  edges: [],
  entity_fields: {
    bo: { principal: "yes" },
    me: { self: "true" },
    kit: { note: "Licence renews in March" },
    zed: { label: "Aaron" },
  },
  entity_thinks: {
    apollo: [
      th("t1", "todo", "2025-02-01"),
      th("t2", "note", "2025-03-01"),
      th("t3", "todo", "2025-04-01", "Call the vendor\nsoon"),
    ],
    kit: [th("t4", "ritual", "2025-01-01"), th("t1", "todo", "2025-02-01")],
  },
};

const summary = (v: ReturnType<typeof registryView>) =>
  v.groups.map((g) => `${g.key}: ${g.items.map((i) => i.label).join(",")}`);

describe("registryView", () => {
  it("facts layer: In focus, then the type table's order, by references then label", () => {
    const v = registryView(graph, "subject", "");
    expect(summary(v)).toEqual([
      "focus: Bo,Me",
      "person: Bo,Aaron,Amy,Me",
      "project: Apollo",
      "tool: Kit",
    ]);
    expect(v.groups[0].items[0].principal).toBe(true);
    expect(v.thoughts).toEqual([]);
  });

  it("searches labels and field values across layers, sorted by label, without internal ids", () => {
    expect(summary(registryView(graph, "subject", "MARCH"))).toEqual(["results: Kit"]);
    expect(summary(registryView(graph, "subject", "a"))).toEqual(["results: Aaron,Amy,Apollo,Kit"]);
    expect(summary(registryView(graph, "subject", "ship"))).toEqual(["results: Ship it"]);
  });

  it("thinking layer: its types, then thoughts by type (capture types first), newest first", () => {
    const v = registryView(graph, "knowing", "");
    expect(summary(v)).toEqual(["decision: Ship it"]);
    expect(v.thoughts.map((g) => [g.type, g.rows.map((r) => r.thought.id)])).toEqual([
      ["note", ["t2"]],
      ["todo", ["t3", "t1"]],
      ["ritual", ["t4"]],
    ]);
    const found = registryView(graph, "knowing", "vendor").thoughts;
    expect(found.map((g) => g.rows.map((r) => r.title))).toEqual([["Call the vendor"]]);
  });

  // Amy is mentioned by the newest thought, which Apollo keeps: both are the most recent.
  const mentioned: GraphData = {
    ...graph,
    entity_thinks: {
      ...graph.entity_thinks,
      apollo: [
        ...(graph.entity_thinks?.apollo ?? []),
        { ...th("t9", "note", "2025-05-01"), mentions: ["amy"] },
      ],
    },
  };

  // Bo's newest field write is later than any thought.
  const edited: GraphData = {
    ...mentioned,
    nodes: (mentioned.nodes ?? []).map((n) =>
      n.id === "bo" ? { ...n, updated: "2025-06-01T08:00:00+00:00" } : n,
    ),
  };

  it.each<[string, GraphData, string, string, RegistryOptions, string[]]>([
    [
      "by name, one list",
      graph,
      "subject",
      "",
      { sort: "name" },
      ["all: Aaron,Amy,Apollo,Bo,Kit,Me"],
    ],
    [
      "by recent activity, kept on or mentioned; no activity last, by name",
      mentioned,
      "subject",
      "",
      { sort: "recent" },
      ["all: Amy,Apollo,Kit,Aaron,Bo,Me"],
    ],
    [
      "by recent activity, a field write counting like a thought",
      edited,
      "subject",
      "",
      { sort: "recent" },
      ["all: Bo,Amy,Apollo,Kit,Aaron,Me"],
    ],
    [
      "one type, grouped",
      graph,
      "subject",
      "",
      { type: "person" },
      ["focus: Bo,Me", "person: Bo,Aaron,Amy,Me"],
    ],
    ["one type by name", graph, "subject", "", { sort: "name", type: "tool" }, ["all: Kit"]],
    ["search within one type", graph, "subject", "a", { type: "person" }, ["results: Aaron,Amy"]],
    [
      "search by recent activity",
      mentioned,
      "subject",
      "a",
      { sort: "recent" },
      ["results: Amy,Apollo,Kit,Aaron"],
    ],
    ["a type with nothing in it", graph, "subject", "", { sort: "name", type: "place" }, []],
  ])("sorts and filters: %s", (_name, g, layer, search, options, expected) => {
    expect(summary(registryView(g, layer as "subject", search, options))).toEqual(expected);
  });

  it("offers only the layer's types that hold an entity, in table order", () => {
    expect(registryTypes(graph, "subject").map((d) => d.key)).toEqual([
      "person",
      "project",
      "tool",
    ]);
    expect(registryTypes(graph, "knowing").map((d) => d.key)).toEqual(["decision"]);
  });
});

import { describe, expect, it } from "vitest";
import type { FederatedHit } from "../../engine/records";
import type { GraphData } from "../../engine/types";
import {
  asksFederated,
  commandRows,
  federatedRows,
  localRows,
  recentRows,
  spaceRows,
  thoughtRows,
  type PaletteCommand,
} from "./palette";

const spaces = [
  { space_id: "me/zeta", name: "Zeta", is_active: false },
  { space_id: "me/alpha", name: "Alpha", is_active: false },
  { space_id: "me/work", name: "Work", is_active: true },
  { space_id: "team/beta", name: "Beta", is_active: false },
];

describe("spaceRows", () => {
  it("lists every space without text, the active one first, then by id", () => {
    expect(spaceRows(spaces, "me/work", "").map((s) => s.space_id)).toEqual([
      "me/work",
      "me/alpha",
      "me/zeta",
      "team/beta",
    ]);
  });
  it("with text matches id or name and keeps at most 3", () => {
    expect(spaceRows(spaces, "me/work", "ME/").map((s) => s.space_id)).toEqual([
      "me/work",
      "me/alpha",
      "me/zeta",
    ]);
    expect(spaceRows(spaces, "me/work", "beta").map((s) => s.space_id)).toEqual(["team/beta"]);
  });
});

const graph: GraphData = {
  nodes: [
    { id: "pricing", label: "Pricing", type: "project", references: 1 },
    { id: "new_pricing", label: "New pricing", type: "project", references: 9 },
    { id: "prince", label: "Prince", type: "person", sigil: "@", references: 3 },
    { id: "_inbox", label: "_inbox", type: "entity", references: 9 },
    ...Array.from({ length: 8 }, (_, i) => ({
      id: `tool${i}`,
      label: `Tool ${i}`,
      type: "tool",
      references: i,
    })),
  ],
  entity_fields: { prince: { label: "Prince Hal" } },
};

describe("localRows", () => {
  it("puts label prefixes first, then more references; skips internal entities", () => {
    expect(localRows(graph, "pri").map((h) => h.label)).toEqual([
      "Prince Hal",
      "Pricing",
      "New pricing",
    ]);
    expect(localRows(graph, "inbox")).toEqual([]);
    expect(localRows(graph, " ")).toEqual([]);
  });
  it("matches the type label and keeps at most 6", () => {
    const rows = localRows(graph, "tool");
    expect(rows).toHaveLength(6);
    expect(rows[0]).toMatchObject({ label: "Tool 7", typeLabel: "Tool" });
  });
});

describe("federated", () => {
  const hit = (space_id: string, id: string): FederatedHit => ({
    space_id,
    id,
    label: id,
    type: "project",
    layer: "subject",
    snippet: "",
  });

  it("asks all spaces from 2 characters on", () => {
    expect([asksFederated("p"), asksFederated(" p "), asksFederated("pr")]).toEqual([
      false,
      false,
      true,
    ]);
  });

  it("leaves out active-space hits already listed and duplicates, keeps at most 8", () => {
    const local = localRows(graph, "pri");
    const hits = [
      hit("me/work", "pricing"),
      hit("me/work", "other"),
      hit("team/beta", "pricing"),
      hit("team/beta", "pricing"),
      ...Array.from({ length: 10 }, (_, i) => hit("me/zeta", `z${i}`)),
    ];
    const rows = federatedRows(hits, "me/work", local);
    expect(rows).toHaveLength(8);
    expect(rows.slice(0, 3).map((h) => `${h.space_id}:${h.id}`)).toEqual([
      "me/work:other",
      "team/beta:pricing",
      "me/zeta:z0",
    ]);
  });

  it("gives hits named by their space's directory the space's own id", () => {
    const local = localRows(graph, "pri");
    const rows = federatedRows(
      [hit("me_work", "pricing"), hit("team_beta", "pricing"), hit("gone_space", "x")],
      "me/work",
      local,
      spaces,
    );
    // "me_work" is the active space: its hit is listed locally already.
    expect(rows.map((h) => `${h.space_id}:${h.id}`)).toEqual(["team/beta:pricing", "gone_space:x"]);
  });
});

describe("thought rows", () => {
  const th = (id: string, body: string, at: string, status = "") => ({
    id,
    type: "question",
    body,
    author: "",
    at,
    status,
    due: "",
    mentions: [],
    then: [],
  });
  const graph = {
    nodes: [{ id: "mina", label: "Mina" }],
    entity_thinks: {
      mina: [
        th("a", "Why did churn spike in March?", "2026-03-02T00:00:00Z"),
        th("b", "Pricing\nchurn came up with @[[Sam Park]]", "2026-03-05T00:00:00Z"),
        th("c", "Churn dashboard", "2026-03-01T00:00:00Z", "dropped"),
        th("", "churn without an id", "2026-03-06T00:00:00Z"),
      ],
    },
  };
  it.each([
    ["churn", ["a", "b"]],
    ["CHURN march", ["a"]],
    ["sam churn", ["b"]],
    ["nothing here", []],
    ["  ", []],
  ])("%j → %j", (text, ids) => {
    expect(thoughtRows(graph, text).map((h) => h.id)).toEqual(ids);
  });
  it("names the thought by its title and its host", () => {
    expect(thoughtRows(graph, "churn")[0]).toEqual({
      id: "a",
      title: "Why did churn spike in March?",
      type: "question",
      hostLabel: "Mina",
    });
  });
});

describe("the empty palette", () => {
  const graph: GraphData = {
    nodes: [
      { id: "mina", label: "Mina", type: "person", sigil: "@" },
      { id: "atlas", label: "Atlas", type: "project" },
    ],
    entity_fields: { atlas: { label: "Atlas 2" } },
    entity_thinks: {
      mina: [
        {
          id: "q1",
          type: "question",
          body: "Why did churn spike?\nmore",
          author: "",
          at: "2026-03-02T00:00:00Z",
          status: "",
          due: "",
          mentions: [],
          then: [],
        },
      ],
    },
  };

  it("lists the entities and thoughts visited last by their current names, nothing gone or repeated", () => {
    const routes = [
      "/think?id=q1",
      "/map",
      "/entity?id=atlas&from=registry",
      "/entity?id=gone",
      "/entity?id=atlas",
      "/think?id=deleted",
      "/entity?id=mina",
    ];
    expect(recentRows(routes, graph).map((r) => [r.route, r.label])).toEqual([
      ["/think?id=q1", "Why did churn spike?"],
      ["/entity?id=atlas", "Atlas 2"],
      ["/entity?id=mina", "Mina"],
    ]);
    expect(recentRows(routes, graph, 2)).toHaveLength(2);
    expect(recentRows(routes, null)).toEqual([]);
  });

  const commands: PaletteCommand[] = [
    { id: "capture", label: "Capture a thought", dialog: "capture" },
    { id: "go-map", label: "Go to Map", route: "/map" },
    { id: "go-registry", label: "레지스트리 열기", route: "/registry" },
  ];
  it.each([
    ["", ["capture", "go-map", "go-registry"]],
    ["map", ["go-map"]],
    ["GO map", ["go-map"]],
    ["a thought", ["capture"]],
    ["레지스트리", ["go-registry"]],
    ["map capture", []],
  ])("commands for %j", (text, ids) => {
    expect(commandRows(commands, text).map((c) => c.id)).toEqual(ids);
  });
});

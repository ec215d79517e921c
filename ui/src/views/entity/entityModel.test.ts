import { describe, expect, it } from "vitest";
import type { GraphData } from "../../engine/types";
import { entityModel, type EntityAnswers } from "./entityModel";

const graph: GraphData = {
  nodes: [
    { id: "alpha", label: "Alpha", type: "decision", sigil: "*", references: 3 },
    { id: "ann", label: "Ann", type: "person", sigil: "@", references: 1 },
    { id: "why_root", label: "Why root", type: "insight", sigil: "", references: 1 },
  ],
  edges: [
    { source: "alpha", target: "ann", label: "owned_by", kind: "" },
    { source: "alpha", target: "why_root", label: "derived-from", kind: "dag" },
    { source: "ann", target: "alpha", label: "decided", kind: "" },
    { source: "alpha", target: "ann", label: "", kind: "" },
  ],
  entity_fields: {
    alpha: {
      label: "Beta",
      status: "active",
      current: "shipping",
      next_step: "measure",
      rationale: "cheaper",
      principal: "true",
      owner: "ann",
      secret_code: "x",
      type: "decision",
    },
    ann: { label: "Ann Lee" },
  },
  entity_field_visibility: { alpha: { secret_code: "masked" } },
  entity_thinks: {
    alpha: [
      {
        id: "t1",
        type: "todo",
        body: "do",
        author: "a",
        at: "2025-01-02",
        status: "todo",
        due: "",
        mentions: [],
        then: [],
      },
      {
        id: "t2",
        type: "todo",
        body: "gone",
        author: "a",
        at: "2025-01-01",
        status: "dropped",
        due: "",
        mentions: [],
        then: [],
      },
    ],
  },
};

const answers = (over: Partial<EntityAnswers> = {}): EntityAnswers => ({
  graph,
  facts: {
    cards: [{ id: "alpha", label: "Alpha", type: "decision", layer: "knowing", flags: ["open"] }],
  },
  why: {
    cards: [
      { id: "alpha", label: "Alpha", type: "decision", layer: "knowing" },
      { id: "why_root", label: "Why root", type: "insight", layer: "knowing" },
    ],
  },
  history: {
    entity: "alpha",
    commits: [
      {
        commit: "c2",
        author: "ann",
        time: "2025-02-01T00:00:00+00:00",
        subject: "Update *Alpha · owner",
      },
      {
        commit: "c1",
        author: "ann",
        time: "2025-01-01T00:00:00+00:00",
        subject: "decide(pricing): go — x",
      },
    ],
  },
  fieldHistory: {
    entity: "alpha",
    fields: {
      owner: { latest: null, history: [{ commit: "c2", author: "ann", time: "t", value: "ann" }] },
    },
  },
  ...over,
});

describe("entity page model", () => {
  it("keeps the canonical name for references and shows the display label", () => {
    const m = entityModel("alpha", answers())!;
    expect(m.ref.label).toBe("Alpha");
    expect(m.title).toBe("Beta");
    expect(m.type.key).toBe("decision");
    expect(m.layer).toBe("knowing");
    expect(m.flags).toEqual(["open"]);
  });

  it("picks Now, Next, Why, the star and the reasoning parents", () => {
    const m = entityModel("alpha", answers())!;
    expect([m.now, m.next, m.why, m.status, m.principal]).toEqual([
      "shipping",
      "measure",
      "cheaper",
      "active",
      true,
    ]);
    expect(m.parents).toEqual([{ id: "why_root", label: "Why root" }]);
  });

  it("lists outgoing non-reasoning links by their shown labels, 'related' when unnamed", () => {
    expect(entityModel("alpha", answers())!.links).toEqual([
      { label: "owned_by", targetId: "ann", targetLabel: "Ann Lee" },
      { label: "related", targetId: "ann", targetLabel: "Ann Lee" },
    ]);
  });

  it("properties hide the header's fields and carry tiers and trails; dropped thoughts are hidden", () => {
    const m = entityModel("alpha", answers())!;
    expect(m.properties.map((p) => [p.name, p.tier, p.trail.length])).toEqual([
      ["status", "open", 0],
      ["current", "open", 0],
      ["next_step", "open", 0],
      ["rationale", "open", 0],
      ["owner", "open", 1],
      ["secret_code", "masked", 0],
    ]);
    expect(m.thoughts.map((t) => t.id)).toEqual(["t1"]);
  });

  it("history lines read newest first and the oldest commit dates the entity", () => {
    const m = entityModel("alpha", answers())!;
    expect(m.history.map((h) => h.line)).toEqual([
      "Update *Alpha · owner — logged",
      "go — x — decided",
    ]);
    expect(m.createdAt).toBe("2025-01-01T00:00:00+00:00");
  });

  it("an id that neither answer knows is unknown; one only the facts know still shows", () => {
    expect(entityModel("nobody", answers())).toBeNull();
    const m = entityModel("alpha", answers({ graph: null }))!;
    expect(m.title).toBe("Alpha");
  });

  it("a deleted entity is unknown even while retrieval still holds its card", () => {
    const deleted = answers({
      graph: { nodes: [], entity_fields: { alpha: { deleted: "true" } } },
      facts: {
        cards: [
          {
            id: "alpha",
            label: "Alpha",
            type: "decision",
            layer: "knowing",
            fields: { deleted: "true" },
          },
        ],
      },
    });
    expect(entityModel("alpha", deleted)).toBeNull();
  });
});

import { describe, expect, it } from "vitest";
import type { GraphData, Thought } from "../engine/types";
import {
  hostedThoughts,
  incomingLinks,
  thoughtTally,
  mentioningThoughts,
  thoughtsMatching,
  todayTodos,
} from "./thoughtIndex";

const th = (id: string, type: string, over: Partial<Thought> = {}): Thought => ({
  id,
  type,
  body: `${id} title\nmore`,
  author: "me",
  at: "2026-03-01T10:00:00Z",
  status: "",
  due: "",
  mentions: [],
  then: [],
  ...over,
});

const graph: GraphData = {
  nodes: [
    { id: "mina", label: "Mina" },
    { id: "sam", label: "Sam" },
    { id: "alpha", label: "Alpha" },
  ],
  edges: [
    { source: "mina", target: "sam", label: "works_with" },
    { source: "alpha", target: "sam", label: "owner" },
    { source: "sam", target: "alpha", label: "member_of" },
    { source: "x1", target: "sam", label: "dag-edge", kind: "dag" },
    { source: "sam", target: "sam", label: "self" },
    { source: "ghost", target: "sam", label: "gone" },
  ],
  entity_fields: { alpha: { label: "Project Alpha" } },
  entity_thinks: {
    mina: [
      th("q1", "question", { mentions: ["sam", "alpha"], at: "2026-03-02T00:00:00Z" }),
      th("d1", "decision", { mentions: ["alpha"] }),
      th("dropped", "decision", { status: "dropped", mentions: ["sam"] }),
    ],
    alpha: [
      th("q2", "question", { status: "answered", mentions: ["sam"] }),
      th("q1", "question"), // the same id under a second host counts once
      th("t-over", "todo", { due: "2026-02-27" }),
      th("t-older", "todo", { due: "2026-01-05" }),
      th("t-today", "todo", { due: "2026-03-01", status: "todo" }),
      th("t-doing", "todo", { status: "doing" }),
      th("t-later", "todo", { due: "2026-04-01" }),
      th("t-done", "todo", { due: "2026-02-01", status: "done" }),
      th("t-bad", "todo", { due: "someday", status: "in progress" }),
      th("", "note"),
    ],
  },
};

describe("thought index", () => {
  it("lists every thought once, with its host's shown label", () => {
    const all = hostedThoughts(graph);
    expect(all.filter((h) => h.thought.id === "q1")).toHaveLength(1);
    expect(all.find((h) => h.thought.id === "q2")?.hostLabel).toBe("Project Alpha");
    expect(all).toHaveLength(12);
    expect(hostedThoughts(null)).toEqual([]);
  });

  it("finds the thoughts that mention an entity, except its own and dropped ones", () => {
    expect(mentioningThoughts(graph, "sam").map((h) => h.thought.id)).toEqual(["q1", "q2"]);
    expect(mentioningThoughts(graph, "alpha").map((h) => h.thought.id)).toEqual(["q1", "d1"]);
  });

  it("tallies the thoughts kept on an entity and those mentioning it, each once", () => {
    // alpha: q1 and d1 mention it (q1 once though listed under alpha too); nine are kept
    // on it. Open: q1 and the six to-dos not done; q2 is answered, the note never opens.
    expect(thoughtTally(graph, "alpha")).toEqual({ thoughts: 11, open: 7, decisions: 1 });
    expect(thoughtTally(graph, "sam")).toEqual({ thoughts: 2, open: 1, decisions: 0 });
    expect(thoughtTally(graph, "nobody")).toEqual({ thoughts: 0, open: 0, decisions: 0 });
  });

  it("reads links that end at an entity, with the source's shown label", () => {
    expect(incomingLinks(graph, "sam")).toEqual([
      { label: "works_with", sourceId: "mina", sourceLabel: "Mina" },
      { label: "owner", sourceId: "alpha", sourceLabel: "Project Alpha" },
    ]);
    expect(incomingLinks(graph, "mina")).toEqual([]);
  });

  it.each([
    [{ type: "decision" }, ["d1"]],
    [{ type: "question" }, ["q1", "q2"]],
    [{ type: "question", open: true }, ["q1"]],
    [{ type: "question", layer: "subject" as const }, []],
    [{ type: "note" }, [""]],
  ])("matches %o → %o", (filter, ids) => {
    expect(thoughtsMatching(graph, filter).map((h) => h.thought.id)).toEqual(ids);
  });

  it("puts overdue, due-today and under-way to-dos on Today, in that order", () => {
    const now = new Date(2026, 2, 1, 9, 0);
    expect(todayTodos(graph, now).map((d) => [d.thought.id, d.urgency])).toEqual([
      ["t-older", "overdue"],
      ["t-over", "overdue"],
      ["t-today", "today"],
      ["t-doing", "doing"],
      ["t-bad", "doing"],
    ]);
    expect(todayTodos(graph, now)[0].title).toBe("t-older title");
  });
});

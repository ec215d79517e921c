import { describe, expect, it } from "vitest";
import type { Thought } from "../engine/types";
import { boardView, byTypeView, laneOf, listView, tableView, timelineView } from "./board";

const th = (id: string, type: string, at: string, status = "", due = ""): Thought => ({
  id,
  type,
  body: id,
  author: "",
  at,
  status,
  due,
  mentions: [],
  then: [],
});

const ids = (list: Thought[]) => list.map((t) => t.id);

describe("board lanes", () => {
  it.each([
    ["done", "done"],
    [" DONE ", "done"],
    ["In Review", "progress"],
    ["REVIEW", "progress"],
    ["wip", "progress"],
    ["started", "progress"],
    ["drafting", "progress"],
    ["doing", "progress"],
    ["todo", "todo"],
    ["backlog", "todo"],
    ["", "todo"],
    ["done-ish", "todo"],
  ])("%j → %s", (status, lane) => {
    expect(laneOf(status)).toBe(lane);
  });
});

describe("thought lists", () => {
  const thoughts = [
    th("n1", "note", "2025-03-01T10:00:00Z"),
    th("t1", "todo", "2025-03-02T10:00:00Z", "doing", "2025-03-10"),
    th("t2", "todo", "2025-03-03T10:00:00Z", "done", "2025-03-05"),
    th("t3", "todo", "2025-03-04T10:00:00Z", "dropped", "2025-03-01"),
    th("t4", "todo", "2025-03-05T10:00:00Z", "todo"),
    th("q1", "question", "2025-03-06T10:00:00Z"),
  ];

  it("List: newest first, dropped hidden, chips per type in capture order", () => {
    const v = listView(thoughts);
    expect(ids(v.items)).toEqual(["q1", "t4", "t2", "t1", "n1"]);
    expect(v.chips).toEqual([
      { type: "note", count: 1 },
      { type: "question", count: 1 },
      { type: "todo", count: 3 },
    ]);
    expect(ids(listView(thoughts, "todo").items)).toEqual(["t4", "t2", "t1"]);
    expect(listView([thoughts[0]]).chips).toEqual([]);
  });

  it("an edited thought keeps its place: lists order by the first capture", () => {
    const edited = { ...th("n1", "note", "2025-03-09T10:00:00Z"), created: "2025-03-01T10:00:00Z" };
    expect(ids(listView([edited, thoughts[5]]).items)).toEqual(["q1", "n1"]);
  });

  it("Board: to-dos in lanes, others counted", () => {
    const v = boardView(thoughts);
    expect({
      todo: ids(v.lanes.todo),
      progress: ids(v.lanes.progress),
      done: ids(v.lanes.done),
    }).toEqual({
      todo: ["t4"],
      progress: ["t1"],
      done: ["t2"],
    });
    expect(v.others).toBe(2);
  });

  it("By type: groups in capture order", () => {
    expect(byTypeView(thoughts).map((g) => [g.type, ids(g.items)])).toEqual([
      ["note", ["n1"]],
      ["question", ["q1"]],
      ["todo", ["t4", "t2", "t1"]],
    ]);
  });

  it("Timeline: dated to-dos by date, then undated", () => {
    const v = timelineView(thoughts);
    expect([ids(v.dated), ids(v.undated)]).toEqual([["t2", "t1"], ["t4"]]);
  });

  it.each<["type" | "due" | "time", "asc" | "desc", string[]]>([
    ["time", "desc", ["q1", "t4", "t2", "t1", "n1"]],
    ["time", "asc", ["n1", "t1", "t2", "t4", "q1"]],
    ["due", "asc", ["t2", "t1", "q1", "t4", "n1"]],
    ["due", "desc", ["t1", "t2", "q1", "t4", "n1"]],
    ["type", "asc", ["n1", "q1", "t4", "t2", "t1"]],
  ])("Table sorted by %s %s", (key, dir, want) => {
    expect(ids(tableView(thoughts, { key, dir }))).toEqual(want);
  });
});

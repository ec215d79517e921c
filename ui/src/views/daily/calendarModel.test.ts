import { describe, expect, it } from "vitest";
import type { GraphData, Thought } from "../../engine/types";
import { calendarGrid, dayCell, shiftMonth, thoughtsByDay, weekdayNames } from "./calendarModel";

const thought = (id: string, due: string, status = "todo"): Thought => ({
  id,
  type: "todo",
  body: id,
  author: "me",
  at: "2026-01-01T00:00:00Z",
  status,
  due,
  mentions: [],
  then: [],
});

describe("month grid", () => {
  it.each([
    // [year, month 0-11, first cell, last cell, first in-month row index]
    [2026, 2, "2026-03-01", "2026-04-11"], // March 2026 starts on a Sunday
    [2026, 7, "2026-07-26", "2026-09-05"], // August 2026 needs six weeks
    [2026, 1, "2026-02-01", "2026-03-14"], // February 2026: four full weeks, padded to six
    [2025, 0, "2024-12-29", "2025-02-08"], // across the year
  ])("%i-%i runs %s to %s", (year, month, first, last) => {
    const weeks = calendarGrid(year, month);
    expect(weeks).toHaveLength(6);
    expect(weeks.every((w) => w.length === 7)).toBe(true);
    expect(weeks[0][0].key).toBe(first);
    expect(weeks[5][6].key).toBe(last);
    const inMonth = weeks.flat().filter((d) => d.inMonth);
    expect(inMonth[0].day).toBe(1);
    expect(inMonth).toHaveLength(new Date(year, month + 1, 0).getDate());
  });

  it("moves across years and names weekdays from Sunday", () => {
    expect(shiftMonth(2026, 0, -1)).toEqual({ year: 2025, month: 11 });
    expect(shiftMonth(2026, 11, 1)).toEqual({ year: 2027, month: 0 });
    expect(weekdayNames("en-US")).toEqual(["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]);
    expect(weekdayNames("ko-KR")[0]).toBe("일");
  });
});

describe("thoughts by day", () => {
  const graph: GraphData = {
    nodes: [{ id: "alpha", label: "Alpha" }],
    entity_thinks: {
      alpha: [
        thought("done1", "2026-03-05", "done"),
        thought("a", "2026-03-05T09:30"),
        thought("dropped", "2026-03-05", "dropped"),
        thought("b", "2026-03-05"),
        thought("c", "2026-03-05"),
        thought("nodate", ""),
        thought("short", "2026-3"),
        thought("other", "2026-03-06"),
      ],
    },
  };

  it("keys by the first ten characters and puts done and dropped last", () => {
    const days = thoughtsByDay(graph);
    expect([...days.keys()].sort()).toEqual(["2026-03-05", "2026-03-06"]);
    expect(days.get("2026-03-05")?.map((d) => d.thought.id)).toEqual([
      "a",
      "b",
      "c",
      "done1",
      "dropped",
    ]);
    expect(days.get("2026-03-06")?.[0].hostLabel).toBe("Alpha");
  });

  it("shows three and counts the rest", () => {
    const days = thoughtsByDay(graph);
    const cell = dayCell(days.get("2026-03-05"));
    expect(cell.shown.map((d) => d.thought.id)).toEqual(["a", "b", "c"]);
    expect(cell.more).toBe(2);
    expect(dayCell(days.get("2026-03-06")).more).toBe(0);
    expect(dayCell(undefined)).toEqual({ shown: [], more: 0 });
  });
});

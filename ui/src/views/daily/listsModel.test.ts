import { afterEach, describe, expect, it } from "vitest";
import type { GraphData, Thought } from "../../engine/types";
import type { Proposal } from "../../engine/records";
import { DEFAULT_LENSES, deleteLens, newLensId, readLenses, saveLens } from "../../app/lenses";
import { contextLine, gateOf, selectedId, sourceName } from "./inboxModel";
import { lensQuery, lensSummary } from "./lensModel";
import { hostedThoughts } from "../../edit/thoughtIndex";
import { thoughtGroups, typeCounts } from "./thoughtsModel";

const thought = (id: string, type: string, at: string): Thought => ({
  id,
  type,
  body: id,
  author: "me",
  at,
  status: "",
  due: "",
  mentions: [],
  then: [],
});

describe("thoughts by type", () => {
  const graph: GraphData = {
    nodes: [{ id: "h", label: "Host" }],
    entity_thinks: {
      h: [
        thought("zeta", "zeta", "2026-01-01T00:00:00Z"),
        thought("n-old", "note", "2026-01-01T00:00:00Z"),
        thought("alpha", "alpha", "2026-01-01T00:00:00Z"),
        thought("d", "decision", "2026-01-02T00:00:00Z"),
        thought("n-new", "note", "2026-01-03T00:00:00Z"),
        thought("q", "question", "2026-01-01T00:00:00Z"),
      ],
    },
  };
  const all = hostedThoughts(graph);

  it("puts capture types first in their order, others by name, newest first", () => {
    const groups = thoughtGroups(all, null);
    expect(groups.map((g) => g.type)).toEqual(["note", "question", "decision", "alpha", "zeta"]);
    expect(groups[0].items.map((h) => h.thought.id)).toEqual(["n-new", "n-old"]);
    expect(groups[0].items[0].hostLabel).toBe("Host");
  });

  it("filters by one type and counts every type", () => {
    expect(thoughtGroups(all, "note").map((g) => g.type)).toEqual(["note"]);
    expect(typeCounts(all)[0]).toEqual({ type: "note", count: 2 });
  });
});

describe("lenses", () => {
  afterEach(() => localStorage.clear());

  it.each([
    [{ id: "a", name: "A" }, "everything"],
    [
      { id: "a", name: "A", layer: "knowing" as const, type: "question", open: true },
      "Thinking · question · open",
    ],
    [{ id: "a", name: "A", layer: "subject" as const, project: "Alpha" }, "Fact · in Alpha"],
  ])("summary of %j", (lens, text) => expect(lensSummary(lens)).toBe(text));

  it("asks match only for the filters that are set", () => {
    expect(lensQuery({ id: "a", name: "A" }, "s")).toEqual({ space_id: "s", limit: 200 });
    expect(
      lensQuery(
        { id: "a", name: "A", type: "decision", layer: "knowing", open: true, project: "P" },
        "s",
      ),
    ).toEqual({
      space_id: "s",
      limit: 200,
      type: "decision",
      layer: "knowing",
      flags: ["open"],
      in_endeavor: "P",
    });
  });

  it("starts with the two defaults, replaces by id, deletes and announces each change", () => {
    let announced = 0;
    const count = () => announced++;
    window.addEventListener("zephol:lenses", count);
    expect(readLenses("me/x")).toEqual(DEFAULT_LENSES);
    saveLens("me/x", { id: "n1", name: "Mine", type: "idea" });
    saveLens("me/x", { id: "n1", name: "Renamed" });
    expect(readLenses("me/x").map((l) => l.name)).toEqual([
      "Open questions",
      "All decisions",
      "Renamed",
    ]);
    deleteLens("me/x", "decisions");
    expect(readLenses("me/x").map((l) => l.id)).toEqual(["open-questions", "n1"]);
    expect(readLenses("me/other")).toHaveLength(2);
    expect(announced).toBe(3);
    window.removeEventListener("zephol:lenses", count);
  });

  it("drops malformed entries and makes 8-character ids", () => {
    localStorage.setItem(
      "zephol.lenses.me/x",
      JSON.stringify([{ id: 3 }, null, { id: "ok", name: "Ok", layer: "weird" }]),
    );
    expect(readLenses("me/x")).toEqual([{ id: "ok", name: "Ok" }]);
    expect(newLensId()).toMatch(/^[0-9a-z-]{8}$/);
  });
});

describe("inbox", () => {
  const p = (extra: Partial<Proposal>): Proposal => ({
    id: "1",
    type: "idea",
    title: "T",
    ...extra,
  });
  it.each([
    ["claude_desktop", "Claude"],
    ["claude", "Claude"],
    ["cursor", "Cursor"],
    ["mcp", ""],
    ["claude_code", "Claude Code"],
    ["my_agent tool", "My Agent Tool"],
    ["", ""],
  ])("source %s → %s", (source, name) => expect(sourceName(source)).toBe(name));

  it("reads known gates only and cuts the context at 160 characters", () => {
    expect(gateOf(p({ reason_gated: "possible_duplicate" }))).toBe("possible_duplicate");
    expect(gateOf(p({ reason_gated: "other" }))).toBeNull();
    expect(contextLine("x".repeat(160))).toBe("x".repeat(160));
    expect(contextLine("가".repeat(161))).toBe(`${"가".repeat(160)}…`);
  });

  it("keeps the selection while it exists, else selects the first", () => {
    expect(selectedId(["a", "b"], "b")).toBe("b");
    expect(selectedId(["a", "b"], "gone")).toBe("a");
    expect(selectedId([], null)).toBeNull();
  });
});

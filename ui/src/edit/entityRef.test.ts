import { describe, expect, it } from "vitest";
import type { GraphData } from "../engine/types";
import { displayName, refOf, zmdRef } from "./entityRef";

const graph: GraphData = {
  nodes: [
    { id: "alpha", label: "Alpha", type: "decision", sigil: "*", references: 4 },
    { id: "launch", label: "Launch", type: "project", sigil: "◈" },
    { id: "ana", label: "Ana", type: "person", sigil: "@" },
  ],
  entity_fields: { alpha: { label: "Beta" }, ana: { label: "Ana" } },
};

describe("entity references", () => {
  it("writes the canonical name and shows the display label", () => {
    const e = refOf(graph, "alpha")!;
    expect(e).toEqual({
      id: "alpha",
      label: "Alpha",
      type: "decision",
      sigil: "*",
      references: 4,
      displayLabel: "Beta",
    });
    expect(zmdRef(e)).toBe("[[*Alpha]]");
    expect(displayName(e)).toBe("*Beta");
  });

  it.each([
    ["launch", "[[Launch]]", "Launch"],
    ["ana", "[[@Ana]]", "@Ana"],
  ])("%s", (id, ref, name) => {
    const e = refOf(graph, id)!;
    expect([zmdRef(e), displayName(e)]).toEqual([ref, name]);
  });

  it("an unknown id has no reference", () => {
    expect(refOf(graph, "nobody")).toBeNull();
  });
});

import { describe, expect, it } from "vitest";
import { WIDE_TYPE_KEYS, layerLabel, typeDef, typeLabel } from "./types";

describe("type vocabulary", () => {
  it.each([
    ["", "Item"],
    [undefined, "Item"],
    ["entity", "Item"],
    ["organization", "Org"],
    ["todo", "To-do"],
    ["gizmo", "gizmo"],
  ])("typeLabel(%j) is %s", (key, label) => {
    expect(typeLabel(key)).toBe(label);
  });

  it("the type menu starts and ends as the wide table does", () => {
    expect(WIDE_TYPE_KEYS.slice(0, 3)).toEqual(["project", "goal", "milestone"]);
    expect(WIDE_TYPE_KEYS.at(-1)).toBe("scope");
    expect(WIDE_TYPE_KEYS).toHaveLength(36);
  });

  it("unknown types show their key with the default look", () => {
    expect(typeDef("gizmo")).toMatchObject({
      label: "gizmo",
      sigil: "·",
      color: "#9ca3af",
      layer: "subject",
    });
    expect([layerLabel(typeDef("goal").layer), layerLabel(typeDef("tool").layer)]).toEqual([
      "Thinking",
      "Fact",
    ]);
  });
});

import { describe, expect, it } from "vitest";
import { BUILTIN_TYPES } from "../../edit/types";
import {
  NEW_TYPE,
  TYPE_COLORS,
  TYPE_SIGILS,
  canReset,
  resetRecord,
  saveRecord,
} from "./schemaModel";

const person = BUILTIN_TYPES.find((t) => t.key === "person")!;

describe("schema editor", () => {
  it("has the palettes in size", () => {
    expect(TYPE_SIGILS).toHaveLength(52);
    expect(TYPE_COLORS).toHaveLength(20);
  });

  it.each([
    ["Side Project", "Side project", "Schema · side_project"],
    ["!!!", "Bang", "Key can't be empty (e.g. family, hobby)"],
    ["hobby", "   ", "Enter a name"],
  ])("creating %s named %j gives %s", (key, label, want) => {
    const r = saveRecord({ ...NEW_TYPE, key, label }, true);
    expect(r.ok ? r.record.subject : r.message).toBe(want);
  });

  it("writes the trimmed name and leaves out an empty description", () => {
    const r = saveRecord(
      { ...NEW_TYPE, key: "Family", label: " Family ", description: "  " },
      true,
    );
    expect(r.ok && r.record.body).toBe(
      "[[_type_family]]\n>>label: Family\n>>sigil: ·\n>>color: #888888\n",
    );
  });

  it("offers a reset only for a built-in type that drifted, and resets to the table", () => {
    expect(canReset(person)).toBe(false);
    expect(canReset({ ...person, color: "#ff4444" })).toBe(true);
    expect(canReset({ ...person, key: "family" })).toBe(false);
    const r = resetRecord("person");
    expect(r?.ok && r.record.body).toContain(">>color: #3b82f6\n");
  });
});

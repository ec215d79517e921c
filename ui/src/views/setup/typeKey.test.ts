import { describe, expect, it } from "vitest";
import { typeKeyOf } from "./typeKey";

describe("type key rule", () => {
  it.each([
    ["Side Project", "side_project"],
    ["!!!", ""],
    ["__hobby__", "hobby"],
    ["a--b  c", "a_b_c"],
    ["Café", "caf"],
    ["x".repeat(40), "x".repeat(32)],
  ])("%s → %s", (typed, key) => {
    expect(typeKeyOf(typed)).toBe(key);
  });
});

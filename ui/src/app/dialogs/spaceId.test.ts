import { describe, expect, it } from "vitest";
import { newSpaceId } from "./spaceId";

describe("new space id", () => {
  it.each([
    ["me", " My Research!! 2024 ", "me/my-research-2024"],
    [undefined, "Work", "me/work"],
    ["ann", "연구 노트", null],
    ["ann", "---", null],
  ])("user %s, name %s → %s", (user, name, id) => {
    expect(newSpaceId(user, name)).toBe(id);
  });
});

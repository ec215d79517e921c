import { describe, expect, it } from "vitest";
import { badgeTone, projectStatus } from "./projectStatus";

describe("projectStatus", () => {
  it.each([
    ["Archived", "archived"],
    ["보관됨", "archived"],
    ["폐기", "archived"],
    ["paused for now", "paused"],
    ["on hold", "paused"],
    ["보류", "paused"],
    ["진행 중단", "paused"], // paused is tested before active ("중")
    ["active", "active"],
    ["In Progress", "active"],
    ["ongoing", "active"],
    ["working on it", "active"],
    ["진행 중", "active"],
    ["진입", "active"],
    ["shipped", "shipped"],
    ["done", "shipped"],
    ["Completed", "shipped"],
    ["launched", "shipped"],
    ["출하", "shipped"],
    ["종료", "shipped"],
    ["완료", "shipped"],
    ["proposed", "proposal"],
    ["draft", "proposal"],
    ["just an idea", "proposal"],
    ["pending", "proposal"],
    ["제안", "proposal"],
    ["대기", "proposal"],
    ["예정", "proposal"],
    ["not done", null], // "done" only when it is the whole text
    ["someday", null],
    ["", null],
  ])("%j → %s", (text, status) => {
    expect(projectStatus(text)).toBe(status);
  });

  it.each([
    ["active", "accent"],
    ["shipped", "accent"],
    ["paused", "amber"],
    ["archived", "outline"],
    ["proposal", "subtle"],
    [null, "subtle"],
  ] as const)("badge of %s is %s", (status, tone) => {
    expect(badgeTone(status)).toBe(tone);
  });
});

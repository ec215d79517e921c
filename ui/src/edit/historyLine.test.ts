import { describe, expect, it } from "vitest";
import { historyLine, historyLines } from "./historyLine";

describe("history lines", () => {
  it.each<[string, boolean, string]>([
    ["decide(pricing): go with v2", false, "go with v2 — decided"],
    ["Decision(x): y", false, "y — decided"],
    ["block(api): rate limits", false, "rate limits — blocked"],
    ["goal(q3): ship", true, "ship — goal set"],
    ["merge(graph): a → b", false, "a → b — merged"],
    ["fix(ui): typo", false, "typo"],
    ["Rename *Alpha → Beta", true, "Rename *Alpha → Beta — created"],
    ["Update Beta · owner", false, "Update Beta · owner — logged"],
    ["merge: a → b", false, "merge: a → b — logged"],
  ])("%j", (subject, oldest, want) => {
    expect(historyLine(subject, oldest)).toBe(want);
  });

  it("treats the last of a newest-first list as the oldest", () => {
    expect(historyLines(["b", "a"], "en")).toEqual(["b — logged", "a — created"]);
    expect(historyLines(["decide(p): v2", "a"], "ko")).toEqual(["v2 — 결정함", "a — 만듦"]);
  });
});

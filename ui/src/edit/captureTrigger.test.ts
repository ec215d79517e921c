import { describe, expect, it } from "vitest";
import { replaceTrigger, triggerAt } from "./captureTrigger";

describe("detail triggers", () => {
  it.each([
    ["met @An", { char: "@", query: "An", start: 4 }],
    ["@", { char: "@", query: "", start: 0 }],
    ["after ^ship", { char: "^", query: "ship", start: 6 }],
    ["(@Ann Lee", { char: "@", query: "Ann Lee", start: 1 }],
    ["mail a@b", null],
    ["@Ann\nnext line", null],
  ])("%j", (text, want) => {
    expect(triggerAt(text, text.length)).toEqual(want);
  });

  it("replaces the trigger and its query, keeping the text after the caret", () => {
    const text = "met @An today";
    const trig = triggerAt(text, 7)!;
    expect(replaceTrigger(text, 7, trig, "@Ann Lee ")).toEqual({
      text: "met @Ann Lee  today",
      caret: 13,
    });
  });
});

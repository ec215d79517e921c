import { describe, expect, it } from "vitest";
import {
  captureFields,
  captureLinkLabel,
  createdEntityId,
  failedLinksMessage,
  isLinkToSelf,
} from "./captureNode";

describe("capture dialog, node mode", () => {
  it("keeps complete property pairs with cleaned names and the due date", () => {
    expect(
      captureFields(
        [
          { name: " due: soon\n", value: "x" },
          { name: "team  lead", value: " Ana " },
          { name: "empty", value: " " },
          { name: " ", value: "orphan" },
        ],
        "2025-03-09",
      ),
    ).toEqual({ due_soon: "x", team_lead: "Ana", valid_until: "2025-03-09" });
    expect(captureFields([{ name: "a", value: "" }])).toBeNull();
  });

  it.each([
    ["a one-line note", "Met at the fair", [], { note: "Met at the fair" }],
    [
      "a note of several lines, as one line",
      " Met at the fair\r\n\n likes tea ",
      [],
      { note: "Met at the fair likes tea" },
    ],
    ["a blank note", " \n ", [], null],
    [
      "a note property typed by hand wins",
      "from the box",
      [{ name: "note", value: "typed" }],
      { note: "typed" },
    ],
  ])("keeps %s as the note field", (_name, note, pairs, want) => {
    expect(captureFields(pairs, undefined, note)).toEqual(want);
  });

  it.each([
    ["works (on) [x] → >", "works on x"],
    ["()\n", "related_to"],
  ])("cleans the link label %j", (raw, want) => {
    expect(captureLinkLabel(raw)).toBe(want);
  });

  it("falls back to the id of the name and skips links to itself", () => {
    expect(createdEntityId({ entity_id: "pricing_v2" }, "x")).toBe("pricing_v2");
    expect(createdEntityId({}, "  Pricing V2 ")).toBe("pricing_v2");
    expect(isLinkToSelf("pricing_v2", "Pricing V2", { id: "pricing_v2", label: "Other" })).toBe(
      true,
    );
    expect(isLinkToSelf("n", "Pricing", { id: "x", label: " pricing" })).toBe(true);
    expect(isLinkToSelf("n", "Pricing", { id: "x", label: "Plan" })).toBe(false);
  });

  it.each([
    [["uses"], "Saved “Atlas”, but 1 link didn't save: uses. Add them from the node page."],
    [
      ["uses", "owns"],
      "Saved “Atlas”, but 2 links didn't save: uses, owns. Add them from the node page.",
    ],
  ])("reports failed links %j", (labels, want) => {
    expect(failedLinksMessage("Atlas", labels)).toBe(want);
  });
});

import { afterEach, describe, expect, it } from "vitest";
import { forgetDraft, keepDraft, ownNode, readDraft } from "./captureDraft";

describe("kept capture drafts", () => {
  afterEach(() => localStorage.clear());
  const draft = { mode: "thought" as const, thought: { title: "Half a thought" }, node: {} };

  it("keeps a draft per space and host until it is blank or forgotten", () => {
    keepDraft("s1", null, draft, false);
    keepDraft("s1", "mina", { ...draft, mode: "node" as const }, false);
    expect(readDraft("s1", null)).toEqual(draft);
    expect(readDraft("s1", "mina")?.mode).toBe("node");
    expect(readDraft("s2", null)).toBeNull();
    keepDraft("s1", null, draft, true);
    expect(readDraft("s1", null)).toBeNull();
    forgetDraft("s1", "mina");
    expect(readDraft("s1", "mina")).toBeNull();
  });

  it("ignores a stored value that is not a draft", () => {
    localStorage.setItem("zephol.capture.draft.s1._", '{"mode":"other","thought":{},"node":{}}');
    expect(readDraft("s1", null)).toBeNull();
    localStorage.setItem("zephol.capture.draft.s1._", "not json");
    expect(readDraft("s1", null)).toBeNull();
  });
});

describe("own node", () => {
  const nodes = [
    { id: "jordan", label: "Jordan" },
    { id: "mina", label: "Mina" },
  ];
  it.each([
    ["the node marked self", { mina: { self: " TRUE " } }, "jordan", "mina"],
    ["the node named by the user id", {}, "Jordan", "jordan"],
    ["none", {}, "sam", null],
  ])("%s", (_, fields, uid, home) => {
    expect(ownNode({ nodes, entity_fields: fields }, { user_id: uid })).toBe(home);
  });
});

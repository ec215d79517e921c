import { describe, expect, it } from "vitest";
import { appendPaths, displayName, formatSize, isInvite, peekLabels } from "./packsModel";

describe("pack sizes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1535, "1 KB"],
    [1536, "2 KB"],
    [1048575, "1024 KB"],
    [1048576, "1.0 MB"],
    [26_214_400, "25.0 MB"],
    [1_572_864, "1.5 MB"],
  ])("%d bytes → %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe("opened files", () => {
  it.each([
    ["/home/me/Downloads/team__20240101-120000.zepholpack", "team"],
    ["/home/me/Downloads/join-team.zepholinvite", "join-team"],
    ["C:\\Users\\me\\demo_sandbox__20250314-091500.zepholpack", "demo_sandbox"],
    ["/tmp/plain.zepholpack", "plain"],
    ["/tmp/a__b__c.zepholpack", "a"],
    ["/tmp/notes.sqlite", "notes.sqlite"],
  ])("%s is offered as %s", (path, name) => {
    expect(displayName(path)).toBe(name);
  });

  it("tells invites from packs by the extension", () => {
    expect(isInvite("/x/join-team.zepholinvite")).toBe(true);
    expect(isInvite("/x/team.zepholpack")).toBe(false);
    expect(isInvite("/x/other.txt")).toBe(false);
  });

  it("queues a file opened twice once, keeping the order", () => {
    let queue = appendPaths([], ["/a.zepholpack", "/b.zepholinvite", "/a.zepholpack"]);
    queue = appendPaths(queue, ["/b.zepholinvite", "/c.zepholpack"]);
    queue = appendPaths(queue, null);
    expect(queue).toEqual(["/a.zepholpack", "/b.zepholinvite", "/c.zepholpack"]);
  });
});

describe("peek", () => {
  const nodes = (n: number) =>
    Array.from({ length: n }, (_, i) => ({ id: `n${i}`, label: `Node ${i}` }));
  it.each([
    [0, 0, 0],
    [14, 14, 0],
    [20, 14, 6],
  ])("%d nodes show %d labels and %d more", (n, shown, more) => {
    const r = peekLabels({ nodes: nodes(n) });
    expect(r.labels).toHaveLength(shown);
    expect(r.more).toBe(more);
  });

  it("names entities as they are called now and leaves out the pack's bookkeeping", () => {
    const r = peekLabels({
      nodes: [
        { id: "_inbox", label: "_inbox" },
        { id: "_type_tool", label: "_type_tool" },
        { id: "ann", label: "Ann" },
        { id: "kit", label: "Kit" },
        { id: "bo", label: "Bo" },
      ],
      entity_fields: { kit: { label: "Kit Pro" }, bo: { label: "  " } },
    });
    expect(r).toEqual({ labels: ["Ann", "Kit Pro", "Bo"], more: 0 });
  });
});

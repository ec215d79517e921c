import { describe, expect, it } from "vitest";
import { syncOutcome } from "./syncOutcome";

const CONFLICT_OUTPUT = [
  "Auto-merging memory/decisions.md",
  "CONFLICT (content): Merge conflict in memory/decisions.md",
  "CONFLICT (content): Merge conflict in people/ana.md",
  "Automatic merge failed; fix conflicts and then commit the result.",
].join("\n");

describe("Sync now outcome", () => {
  it("reports a plain sync as synced with both statuses", () => {
    expect(syncOutcome({ status: "ok", pull: { status: "ok" }, push: { status: "ok" } })).toEqual({
      ok: true,
      pull: "ok",
      push: "ok",
      commits: 0,
      files: 0,
    });
    expect(
      syncOutcome({
        status: "ok",
        pull: { status: "merged", merged_commits: 3, changed_files: ["a.md", "b.md"] },
        push: {},
      }),
    ).toEqual({ ok: true, pull: "merged", push: "ok", commits: 3, files: 2 });
  });

  it("takes the conflicting paths the engine lists over git's words", () => {
    const r = syncOutcome({
      status: "conflict",
      pull: { status: "conflict", message: "Merge aborted", conflicts: ["people.md"] },
      push: { status: "skipped" },
    });
    expect(r).toMatchObject({ ok: false, kind: "conflict", paths: ["people.md"] });
  });

  it("reports a conflict as a failure with the conflicting paths", () => {
    const r = syncOutcome({
      status: "conflict",
      pull: { status: "conflict", message: CONFLICT_OUTPUT },
      push: { status: "skipped", message: "push skipped due to pull conflict" },
    });
    expect(r).toMatchObject({
      ok: false,
      kind: "conflict",
      paths: ["memory/decisions.md", "people/ana.md"],
    });
  });

  it.each([
    [
      "a refused push, with git's words and no credentials",
      {
        status: "rejected",
        pull: { status: "fetch_failed", message: "x" },
        push: {
          status: "rejected",
          message: "Remote is ahead — run pull first",
          detail:
            "! [rejected] main -> main (fetch first)\nerror: failed to push some refs to 'https://me:p@ss@host/r.git'",
        },
      },
      "rejected",
      "error: failed to push some refs to 'https://host/r.git'",
    ],
    [
      "a failed push",
      { status: "failed", pull: { status: "ok" }, push: { status: "failed", message: "boom" } },
      "failed",
      "boom",
    ],
    [
      "a failed fetch, even when the push went through",
      {
        status: "ok",
        pull: { status: "fetch_failed", message: "offline" },
        push: { status: "ok" },
      },
      "failed",
      "offline",
    ],
    ["an error-shaped answer", { pull_error: "Space 'x' not found" }, "failed", "not found"],
  ])("reports %s as a failure", (_name, result, kind, detail) => {
    const r = syncOutcome(result);
    expect(r.ok).toBe(false);
    if (!r.ok) {
      expect(r.kind).toBe(kind);
      expect(r.detail).toContain(detail);
      expect(r.detail).not.toContain("p@ss");
    }
  });
});

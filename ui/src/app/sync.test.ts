import { describe, expect, it } from "vitest";
import { createFakeShell } from "../shell/fake";
import { createEngineClient } from "../engine/client";
import { syncRound } from "./sync";

// A space whose head moves to `after` when synced.
function shellWith(remote: object, pull: object, before: string, after: string) {
  let head = before;
  return createFakeShell({
    "space.remote_status": () => remote,
    "space.head": () => ({ head_sha: head }),
    "space.git_sync": () => {
      head = after;
      return { status: "ok", pull };
    },
  });
}

describe("periodic sync round", () => {
  it.each([
    ["no remote: nothing synced", { status: "no_remote" }, { status: "ok" }, "a", "b", false],
    ["a pull that moved the head", { status: "behind" }, { status: "ok" }, "a", "b", true],
    ["a merge that moved the head", { status: "diverged" }, { status: "merged" }, "a", "c", true],
    // git answers "ok" with "Already up to date." when there was nothing to take.
    ["an ok pull that left the head", { status: "up_to_date" }, { status: "ok" }, "a", "a", false],
    ["a conflict (head left)", { status: "diverged" }, { status: "conflict" }, "a", "a", false],
  ])("%s", async (_name, remote, pull, before, after, pulled) => {
    const shell = shellWith(remote, pull, before, after);
    expect(await syncRound(createEngineClient(shell), "a/me")).toBe(pulled);
  });

  it("does not sync a space without a remote", async () => {
    const shell = shellWith({ status: "no_remote" }, {}, "a", "b");
    await syncRound(createEngineClient(shell), "a/me");
    expect(shell.calls.map((c) => c.method)).toEqual(["space.remote_status"]);
  });

  it("treats a failing engine as nothing new", async () => {
    const shell = createFakeShell({});
    expect(await syncRound(createEngineClient(shell), "a/me")).toBe(false);
  });
});

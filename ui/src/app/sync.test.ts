import { describe, expect, it } from "vitest";
import { createFakeShell } from "../shell/fake";
import { createEngineClient } from "../engine/client";
import { syncRound } from "./sync";

describe("periodic sync round", () => {
  it.each([
    [{ status: "no_remote" }, { pull: { status: "fast_forward" } }, false, 1],
    [{ status: "ok" }, { pull: { status: "fast_forward" } }, true, 2],
    [{ status: "ok" }, { pull: { status: "Up_To_Date" } }, false, 2],
    [{ status: "ok" }, { pull: { status: "noop" } }, false, 2],
    [{ status: "ok" }, {}, false, 2],
  ])("remote %o, sync %o → pulled %s", async (remote, sync, pulled, calls) => {
    const shell = createFakeShell({
      "space.remote_status": () => remote,
      "space.git_sync": () => sync,
    });
    expect(await syncRound(createEngineClient(shell), "a/me")).toBe(pulled);
    expect(shell.calls).toHaveLength(calls);
  });

  it("treats a failing engine as nothing new", async () => {
    const shell = createFakeShell({});
    expect(await syncRound(createEngineClient(shell), "a/me")).toBe(false);
  });
});

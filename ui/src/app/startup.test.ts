import { describe, expect, it } from "vitest";
import { createFakeShell } from "../shell/fake";
import { createEngineClient } from "../engine/client";
import { initialSteps, markDone, runStartup, type Steps } from "./startup";

function engineWith(methods: Parameters<typeof createFakeShell>[0]) {
  const shell = createFakeShell(methods);
  return { shell, client: createEngineClient(shell) };
}

const quiet = () => {};

describe("start-up sequence", () => {
  it("bootstraps the identity space on an empty data root and loads its status", async () => {
    let spaces: unknown[] = [];
    const { shell, client } = engineWith({
      "space.list": () => spaces,
      "space.bootstrap_identity": () => {
        spaces = [{ space_id: "user/me", name: "user/me", is_active: true }];
        return { space_id: "user/me", path: "/x", created: true };
      },
      "space.status": (p) => ({ space_id: p.space_id, commit_count: 1 }),
    });
    const seen: Steps[] = [];
    const result = await runStartup(client, (s) => seen.push(s), quiet);
    expect(result).toEqual({
      ok: true,
      spaces,
      activeSpaceId: "user/me",
      status: { space_id: "user/me", commit_count: 1 },
      createdIdentity: true,
    });
    expect(shell.calls.map((c) => c.method)).toEqual([
      "space.list",
      "space.bootstrap_identity",
      "space.list",
      "space.status",
    ]);
    expect(seen[0]).toEqual({ connect: "active", load: "pending", setup: "pending" });
    expect(seen[1]).toEqual({ connect: "done", load: "active", setup: "pending" });
    expect(seen[seen.length - 1]).toEqual({ connect: "done", load: "done", setup: "done" });
  });

  it("skips the bootstrap when spaces exist and starts without an active one", async () => {
    const { shell, client } = engineWith({
      "space.list": () => [{ space_id: "a/b", name: "a/b", is_active: false }],
    });
    const result = await runStartup(client, quiet, quiet);
    expect(result).toMatchObject({ ok: true, activeSpaceId: null, createdIdentity: false });
    expect(shell.calls.map((c) => c.method)).toEqual(["space.list"]);
  });

  it("goes on when the bootstrap or the status fails", async () => {
    const logged: string[] = [];
    const { client } = engineWith({
      "space.list": () => [],
      "space.bootstrap_identity": () => {
        throw new Error("disk full");
      },
    });
    const result = await runStartup(client, quiet, (l) => logged.push(l));
    expect(result).toMatchObject({ ok: true, spaces: [], activeSpaceId: null });
    expect(logged.join()).toContain("disk full");

    const second = engineWith({
      "space.list": () => [{ space_id: "a/me", name: "a/me", is_active: true }],
    });
    const r2 = await runStartup(second.client, quiet, quiet);
    expect(r2).toMatchObject({ ok: true, activeSpaceId: "a/me", status: null });
  });

  it("fails when the engine cannot list spaces", async () => {
    const { client } = engineWith({
      "space.list": () => {
        throw new Error("sidecar not running");
      },
    });
    const seen: Steps[] = [];
    expect(await runStartup(client, (s) => seen.push(s), quiet)).toEqual({
      ok: false,
      error: "sidecar not running",
    });
    expect(seen).toEqual([initialSteps()]);
  });

  it("activates the next pending step in order when one is done", () => {
    let s = initialSteps();
    s = markDone(s, "connect");
    expect(s.load).toBe("active");
    s = markDone(s, "setup");
    expect(s).toEqual({ connect: "done", load: "active", setup: "done" });
  });
});

import { beforeEach, describe, expect, it } from "vitest";
import { createEngineClient } from "../../engine/client";
import { createFakeShell } from "../../shell/fake";
import { EVENTS } from "../events";
import { KEYS } from "../storage";
import { listWorkspaces, shareSpace, signIn, signOut, switchWorkspace } from "./cloudClient";
import { readAuth, readShares } from "./records";
import { signInMessage } from "./signInMessage";

type Commands = Record<string, (args: Record<string, unknown>) => unknown>;

function transport(commands: Commands, methods: Record<string, () => unknown> = {}) {
  const shell = createFakeShell(
    {
      "identity.whoami": () => ({ fingerprint: "ab12cd34ef56ab78", user_name: "Ana" }),
      "pack.export": () => ({ path: "/packs/me_team__x.zepholpack", size: 10 }),
      ...methods,
    },
    { cloud_sign_out: () => null, cloud_register_device: () => null, ...commands },
  );
  return { shell, client: createEngineClient(shell) };
}

function countChanges() {
  let n = 0;
  window.addEventListener(EVENTS.cloudChanged, () => n++);
  return () => n;
}

const SIGNED_IN = { email: "ana@acme.test", org: "Acme", workspace_id: "w1" };
const signInAs = () => localStorage.setItem(KEYS.cloudAuth, JSON.stringify(SIGNED_IN));
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => localStorage.clear());

describe("signing in", () => {
  it.each([
    [{ ok: false, reason: "password_required" }, "password_required"],
    [{ ok: false, reason: "bad_credentials" }, "bad_credentials"],
    [{ ok: false, reason: "not_configured" }, "not_configured"],
    [{ ok: false, reason: "no_keyring" }, "no_keyring"],
    [{ ok: false, reason: "rate_limited" }, "rate_limited"],
    [{ ok: false }, "failed"],
    [{ ok: false, reason: "" }, "failed"],
    [null, "failed"],
  ])("answer %o gives the reason %s and keeps nothing", async (answer, reason) => {
    const { client } = transport({ cloud_sign_in: () => answer });
    expect(await signIn(client, "ana@acme.test", "pw")).toEqual({ ok: false, reason });
    expect(readAuth()).toBeNull();
  });

  it("gives the reason network when the request itself fails", async () => {
    const { client } = transport({
      cloud_sign_in: () => {
        throw new Error("connection refused");
      },
    });
    expect(await signIn(client, "ana@acme.test", "pw")).toEqual({ ok: false, reason: "network" });
  });

  it("keeps the sign-in without any token, announces it and registers the device", async () => {
    const changes = countChanges();
    const { shell, client } = transport({
      cloud_sign_in: () => ({ ok: true, token: "SECRET", ...SIGNED_IN }),
    });
    const r = await signIn(client, "  ana@acme.test ", "pw", true);
    expect(r).toEqual({ ok: true, auth: SIGNED_IN });
    expect(shell.commands.find((c) => c.command === "cloud_sign_in")?.args).toEqual({
      email: "ana@acme.test",
      password: "pw",
      create: true,
    });
    expect(localStorage.getItem(KEYS.cloudAuth)).not.toContain("SECRET");
    expect(readAuth()).toEqual(SIGNED_IN);
    expect(changes()).toBe(1);
    await flush();
    expect(shell.commands.find((c) => c.command === "cloud_register_device")?.args).toEqual({
      fingerprint: "ab12cd34ef56ab78",
      name: "Ana",
    });
  });

  it.each([
    ["network", "Can't reach the ZEPHOL cloud — check your connection."],
    ["password_required", "This account has a password — use Sign in."],
    ["bad_credentials", "Wrong email or password."],
    ["locked", "Sign-in failed (locked)."],
  ])("says %s as %s", (reason, text) => {
    expect(signInMessage(reason)).toBe(text);
  });

  it("signs out here without telling the service", async () => {
    signInAs();
    const changes = countChanges();
    const { shell, client } = transport({});
    await signOut(client);
    expect(readAuth()).toBeNull();
    expect(changes()).toBe(1);
    expect(shell.commands.map((c) => c.command)).toEqual(["cloud_sign_out"]);
  });
});

describe("workspaces", () => {
  const list = [{ workspace_id: "w1", org: "Acme", role: "owner" }];
  it.each([
    [true, { ok: true, workspaces: list }, list],
    [true, { ok: false, workspaces: list }, []],
    [true, "throws", []],
    [false, { ok: true, workspaces: list }, []],
  ])("signed in %s, answer %o → %o", async (signedIn, answer, expected) => {
    if (signedIn) signInAs();
    const { client } = transport({
      cloud_workspaces: () => {
        if (answer === "throws") throw new Error("offline");
        return answer;
      },
    });
    expect(await listWorkspaces(client)).toEqual(expected);
  });

  it("switches the sign-in to the new workspace and its org", async () => {
    signInAs();
    const { client } = transport({ cloud_switch_workspace: () => ({ ok: true, org: "Beta" }) });
    expect(await switchWorkspace(client, "w2")).toBe(true);
    expect(readAuth()).toEqual({ ...SIGNED_IN, workspace_id: "w2", org: "Beta" });
  });

  it("keeps the sign-in when switching fails", async () => {
    signInAs();
    const { client } = transport({ cloud_switch_workspace: () => ({ ok: false }) });
    expect(await switchWorkspace(client, "w2")).toBe(false);
    expect(readAuth()).toEqual(SIGNED_IN);
  });
});

describe("sharing a space", () => {
  const NOW = () => new Date("2026-03-14T09:15:00.123Z");

  it("asks for a sign-in first", async () => {
    const { shell, client } = transport({});
    expect(await shareSpace(client, "me/team", NOW)).toEqual({
      ok: false,
      message: "sign in with your ZEPHOL ID first",
    });
    expect(shell.calls).toHaveLength(0);
  });

  it("exports, uploads under the last id segment and writes the share record", async () => {
    signInAs();
    const changes = countChanges();
    const { shell, client } = transport({
      cloud_upload_pack: () => ({ ok: true, pack_id: "p-9", name: "team (2)" }),
    });
    expect(await shareSpace(client, "me/team", NOW)).toEqual({
      ok: true,
      packId: "p-9",
      name: "team",
    });
    expect(shell.calls[0]).toEqual({ method: "pack.export", params: { space_id: "me/team" } });
    expect(shell.commands.find((c) => c.command === "cloud_upload_pack")?.args).toEqual({
      path: "/packs/me_team__x.zepholpack",
      name: "team",
    });
    expect(readShares()).toEqual({
      "me/team": {
        pack_id: "p-9",
        name: "team (2)",
        shared_at: "2026-03-14T09:15:00.123Z",
        by: "ana@acme.test",
      },
    });
    expect(changes()).toBe(1);
  });

  it.each([
    [{ ok: false, reason: "quota", message: "Workspace is full" }, "Workspace is full", true],
    [{ ok: false, reason: "quota" }, "quota", true],
    [{ ok: false }, "upload failed", true],
    [{ ok: false, reason: "no_auth" }, "session expired — sign in again", false],
    ["pack exceeds the 25MB upload cap", "pack exceeds the 25MB upload cap", true],
  ])("answer %o fails with %s and leaves the share record", async (answer, message, still) => {
    signInAs();
    localStorage.setItem(KEYS.cloudShares, JSON.stringify({ "me/team": { pack_id: "old" } }));
    const { client } = transport({
      cloud_upload_pack: () => {
        if (typeof answer === "string") throw new Error(answer);
        return answer;
      },
    });
    expect(await shareSpace(client, "me/team", NOW)).toEqual({ ok: false, message });
    expect(readShares()).toEqual({ "me/team": { pack_id: "old" } });
    expect(readAuth() !== null).toBe(still);
  });

  it("counts an unreadable share value as no shares", () => {
    localStorage.setItem(KEYS.cloudShares, "{not json");
    expect(readShares()).toEqual({});
    localStorage.setItem(KEYS.cloudShares, "[1,2]");
    expect(readShares()).toEqual({});
  });
});

import { describe, expect, it } from "vitest";
import { createFakeShell } from "../shell/fake";
import { createEngineClient } from "./client";
import { CACHE_TTL_MS } from "./cache";

function setup() {
  let clock = 1_000_000;
  const shell = createFakeShell({
    "graph.data": (p) => ({ nodes: [], asked: p.space_id ?? null, n: Math.random() }),
    "space.status": () => ({ space_id: "a/me", commit_count: 3 }),
    "space.commit": () => ({ sha: "abcd1234" }),
    "config.set_active_space": () => "ok",
    "space.list": () => [
      { space_id: "a/me", name: "a/me", is_active: true },
      { space_id: "b/work", name: "b/work", is_active: false },
    ],
    "space.commit_structured": () => {
      throw new Error("entity is required");
    },
  });
  const client = createEngineClient(shell, { now: () => clock });
  const count = (method: string) => shell.calls.filter((c) => c.method === method).length;
  return { shell, client, count, tick: (ms: number) => (clock += ms) };
}

describe("engine client cache", () => {
  it("answers a second identical read within 20 s from the cache, and asks again after", async () => {
    const { client, count, tick } = setup();
    const first = await client.getGraphData("a/me");
    tick(CACHE_TTL_MS - 1);
    expect(await client.getGraphData("a/me")).toBe(first);
    expect(count("graph.data")).toBe(1);
    tick(1);
    await client.getGraphData("a/me");
    expect(count("graph.data")).toBe(2);
  });

  it("keys reads by every parameter", async () => {
    const { client, count } = setup();
    await client.getGraphData("a/me");
    await client.getGraphData("b/work");
    await client.getGraphData();
    expect(count("graph.data")).toBe(3);
  });

  it("a successful write with a space id drops that space and the active reads only", async () => {
    const { client, count } = setup();
    await client.getGraphData("a/me");
    await client.getGraphData("b/work");
    await client.getGraphData();
    await client.commit({ space_id: "a/me", subject: "x", headers: {}, body: "y\n" });
    await client.getGraphData("a/me");
    await client.getGraphData();
    await client.getGraphData("b/work");
    expect(count("graph.data")).toBe(5);
  });

  it("a write without a space id drops the active space's reads under their explicit id too", async () => {
    const { client, count } = setup();
    await client.listSpaces(); // learns that a/me is active
    await client.getStatus("a/me");
    await client.getStatus();
    await client.getStatus("b/work");
    await client.commit({ subject: "x", headers: {}, body: "y\n" });
    await client.getStatus("a/me");
    await client.getStatus();
    await client.getStatus("b/work");
    expect(count("space.status")).toBe(5);
  });

  it("drops everything when the active space changes", async () => {
    const { client, count } = setup();
    await client.getGraphData("a/me");
    await client.getGraphData("b/work");
    await client.setActiveSpace("b/work");
    await client.getGraphData("a/me");
    await client.getGraphData("b/work");
    expect(count("graph.data")).toBe(4);
    expect(client.activeSpaceHint).toBe("b/work");
  });

  it("shares a read on its way; a write meanwhile keeps that answer out of the cache", async () => {
    const { shell, client, count } = setup();
    let release: () => void = () => {};
    const held = () => new Promise<void>((r) => (release = r));
    shell.methods["graph.data"] = async () => {
      await held();
      return { nodes: [], n: count("graph.data") };
    };
    const [a, b] = [client.getGraphData("a/me"), client.getGraphData("a/me")];
    await Promise.resolve();
    await Promise.resolve();
    release();
    expect(await a).toBe(await b);
    expect(count("graph.data")).toBe(1);

    // A read begun before a write to its space must not answer reads that follow the write.
    const stale = client.call("graph.data", { space_id: "a/me" }, { fresh: true });
    await Promise.resolve();
    await Promise.resolve();
    await client.commit({ space_id: "a/me", subject: "x", headers: {}, body: "y\n" });
    release();
    await stale;
    const after = client.getGraphData("a/me");
    await Promise.resolve();
    await Promise.resolve();
    release();
    expect(await after).not.toBe(await stale);
    expect(count("graph.data")).toBe(3);
  });

  it("neither caches failures nor drops anything on a failed write", async () => {
    const { shell, client, count } = setup();
    let fail = true;
    shell.methods["graph.find"] = () => {
      if (fail) throw new Error("engine busy");
      return { cards: [] };
    };
    await expect(client.find("x")).rejects.toThrow("engine busy");
    fail = false;
    await client.find("x");
    expect(count("graph.find")).toBe(2);

    await client.getGraphData("a/me");
    await expect(client.commitStructured({ entity: "", space_id: "a/me" })).rejects.toThrow(
      "entity is required",
    );
    await client.getGraphData("a/me");
    expect(count("graph.data")).toBe(1);
  });

  it("leaves optional arguments out and fills documented defaults", async () => {
    const { shell, client } = setup();
    shell.methods["space.log"] = () => [];
    shell.methods["space.checkout"] = () => ({});
    await client.getLog();
    await client.checkoutBranch("a/me", "dev");
    expect(shell.calls.slice(-2)).toEqual([
      { method: "space.log", params: { limit: 50 } },
      { method: "space.checkout", params: { space_id: "a/me", branch: "dev", create: true } },
    ]);
  });
});

describe("typed engine door", () => {
  it("keys reads by their parameters whatever order they were written in", async () => {
    const { client, count, shell } = setup();
    shell.methods["graph.find"] = () => ({ cards: [] });
    await client.call("graph.find", { query: "x", k: 3, space_id: "a/me" });
    await client.call("graph.find", { space_id: "a/me", k: 3, query: "x" });
    expect(count("graph.find")).toBe(1);
  });

  it("a fresh read skips the cache, refreshes it and keeps a copy for peek", async () => {
    const { client, count } = setup();
    expect(client.peek("graph.data", { space_id: "a/me" })).toBeUndefined();
    const first = await client.call("graph.data", { space_id: "a/me" });
    const second = await client.call("graph.data", { space_id: "a/me" }, { fresh: true });
    expect(count("graph.data")).toBe(2);
    expect(second).not.toBe(first);
    expect(await client.call("graph.data", { space_id: "a/me" })).toBe(second);
    expect(client.peek("graph.data", { space_id: "a/me" })).toBe(second);
  });

  it("the kept copy outlives the cache but not a cleared client", async () => {
    const { client, tick } = setup();
    const first = await client.call("graph.data", {});
    tick(CACHE_TTL_MS * 3);
    expect(client.peek("graph.data", {})).toBe(first);
    client.clearCache();
    expect(client.peek("graph.data", {})).toBeUndefined();
  });
});

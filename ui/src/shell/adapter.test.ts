import { afterEach, describe, expect, it, vi } from "vitest";
import { createHttpShell, takeToken } from "./adapter";

describe("shell token", () => {
  afterEach(() => sessionStorage.clear());

  it("takes the token from the address once, keeps it for reloads, and clears the address", () => {
    window.history.replaceState(null, "", "/?token=abc123&x=1#top");
    expect(takeToken(window.location, sessionStorage, window.history)).toBe("abc123");
    expect(window.location.pathname + window.location.search + window.location.hash).toBe(
      "/?x=1#top",
    );
    window.history.replaceState(null, "", "/map");
    expect(takeToken(window.location, sessionStorage, window.history)).toBe("abc123");
  });

  it("has no token in a plain browser", () => {
    window.history.replaceState(null, "", "/today");
    expect(takeToken(window.location, sessionStorage, window.history)).toBeNull();
  });
});

describe("shell commands over the loopback host", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("posts the arguments with the token and unwraps the result or the failure text", async () => {
    const seen: Array<{ url: string; init: RequestInit }> = [];
    const replies = [
      { ok: true, result: [{ space_id: "a/me" }] },
      { ok: false, error: "sidecar request timed out after 15s" },
    ];
    vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
      seen.push({ url, init });
      return new Response(JSON.stringify(replies.shift()));
    });
    const shell = createHttpShell("tok");
    const args = { method: "space.list", params: {} };
    expect(await shell.invoke("call_sidecar", args)).toEqual([{ space_id: "a/me" }]);
    expect(seen[0].url).toBe("/ipc/call_sidecar");
    expect(seen[0].init.method).toBe("POST");
    expect((seen[0].init.headers as Record<string, string>)["X-Zephol-Token"]).toBe("tok");
    expect(JSON.parse(String(seen[0].init.body))).toEqual(args);
    await expect(shell.invoke("call_sidecar", args)).rejects.toThrow(
      "sidecar request timed out after 15s",
    );
  });

  it("reports a host that does not answer", async () => {
    vi.stubGlobal("fetch", async () => {
      throw new TypeError("Failed to fetch");
    });
    await expect(createHttpShell("tok").invoke("take_pending_souls")).rejects.toThrow(
      "The desktop app is not answering",
    );
  });
});

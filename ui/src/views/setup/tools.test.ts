import { describe, expect, it } from "vitest";
import {
  canDisconnect,
  connectFailure,
  keepOrder,
  serverCommand,
  sortTools,
  terminalCommand,
  toolAction,
  toolInfo,
  toolNote,
  toolRecords,
} from "./tools";

describe("connection dialog tools", () => {
  it("lists connected, then installed, then the rest, ties in table order", () => {
    const sorted = sortTools([
      { tool_name: "gemini", installed: true, connected: null },
      { tool_name: "windsurf", installed: false, connected: false },
      { tool_name: "vscode", installed: false, connected: true },
      { tool_name: "claude-code", installed: true, connected: null },
      { tool_name: "cursor", installed: false, connected: false },
      { tool_name: "chatgpt", installed: false, connected: false },
      { tool_name: "claude-desktop", installed: false, connected: false },
    ]);
    expect(sorted.map((r) => r.tool_name)).toEqual([
      "vscode",
      "claude-code",
      "gemini",
      "claude-desktop",
      "cursor",
      "windsurf",
      "chatgpt",
    ]);
  });

  it.each([
    ["cli tool", { connected: null, stale: false }, false, "terminal", "cli"],
    ["cli tool even after a connect", { connected: null }, true, "terminal", "cli"],
    ["stale, not connected here", { connected: false, stale: true }, false, "connect", "stale"],
    ["stale, connected here", { connected: false, stale: true }, true, "written", null],
    ["connected", { connected: true, stale: false }, false, "connected", null],
    ["connected and written here", { connected: true }, true, "written", null],
    ["not connected", { connected: false }, false, "connect", null],
  ])("%s", (_name, fields, here, action, note) => {
    const r = { tool_name: "cursor", ...fields };
    expect(toolAction(r, here).kind).toBe(action);
    expect(toolNote(r, here)).toBe(note);
  });

  it("offers Reconnect for a stale config", () => {
    expect(toolAction({ tool_name: "cursor", connected: false, stale: true }, false)).toEqual({
      kind: "connect",
      stale: true,
    });
  });

  it("shows an unknown tool by its id", () => {
    expect(toolInfo("chatgpt")).toEqual({
      id: "chatgpt",
      label: "chatgpt",
      tagline: "",
      mark: "·",
    });
    expect(toolInfo("cursor").mark).toBe("▷");
  });

  it("reads only well-formed records", () => {
    expect(toolRecords({ tools: [{ tool_name: "cursor" }, null, { x: 1 }] })).toEqual([
      { tool_name: "cursor" },
    ]);
    expect(toolRecords(null)).toEqual([]);
  });

  it("treats a '[!]' answer as a failed connection", () => {
    expect(connectFailure("[!] claude CLI not found.")).toBe("[!] claude CLI not found.");
    expect(connectFailure("[OK] cursor configured!")).toBeNull();
  });
});

describe("terminal commands and row order", () => {
  it.each([
    [
      "claude-code",
      "/opt/zephol/zephol-sidecar",
      "claude mcp add zephol -- /opt/zephol/zephol-sidecar serve",
    ],
    [
      "gemini",
      "/opt/zephol/zephol-sidecar",
      "gemini mcp add zephol /opt/zephol/zephol-sidecar serve",
    ],
    // A path with blanks or a quote stays one word when pasted into a shell.
    [
      "claude-code",
      "/Users/a b/Library/Application Support/zephol-sidecar",
      "claude mcp add zephol -- '/Users/a b/Library/Application Support/zephol-sidecar' serve",
    ],
    ["gemini", "/tmp/it's/zephol", "gemini mcp add zephol '/tmp/it'\\''s/zephol' serve"],
    ["gemini", "/tmp/$(rm -rf ~)/z", "gemini mcp add zephol '/tmp/$(rm -rf ~)/z' serve"],
    ["cursor", "/opt/zephol", null],
  ])("%s with %s", (tool, program, expected) => {
    expect(terminalCommand(tool, { program, args: ["serve"] })).toBe(expected);
  });

  it("reads the engine's command line only when it names a program", () => {
    expect(serverCommand({ server: { program: "/x/zephol-sidecar", args: ["serve", 3] } })).toEqual(
      {
        program: "/x/zephol-sidecar",
        args: ["serve"],
      },
    );
    expect(serverCommand({ server: { program: "" } })).toBeNull();
    expect(serverCommand({ tools: [] })).toBeNull();
    expect(serverCommand(null)).toBeNull();
  });

  it("keeps rows in place when their state changes, new tools after", () => {
    const shown = sortTools([
      { tool_name: "cursor", installed: true, connected: false },
      { tool_name: "claude-code", installed: true, connected: null },
    ]);
    const next = [
      { tool_name: "claude-code", installed: true, connected: null },
      { tool_name: "windsurf", installed: false, connected: false },
      { tool_name: "cursor", installed: true, connected: true },
    ];
    expect(keepOrder(shown, next).map((r) => r.tool_name)).toEqual([
      "cursor",
      "claude-code",
      "windsurf",
    ]);
    // Sorting afresh would have moved the connected row up; keeping order does not.
    expect(keepOrder(shown, next)[0].connected).toBe(true);
  });

  it.each([
    ["connected", { connected: true }, false, true],
    ["connected in this dialog", { connected: false }, true, true],
    ["not connected", { connected: false }, false, false],
    ["terminal tool found", { connected: null, installed: true }, false, true],
    ["terminal tool not found", { connected: null, installed: false }, false, false],
  ])("Disconnect offered: %s", (_name, fields, here, expected) => {
    expect(canDisconnect({ tool_name: "x", ...fields }, here)).toBe(expected);
  });
});

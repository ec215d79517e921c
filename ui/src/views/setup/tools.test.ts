import { describe, expect, it } from "vitest";
import { connectFailure, sortTools, toolAction, toolInfo, toolNote, toolRecords } from "./tools";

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

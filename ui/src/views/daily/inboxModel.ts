// How the Inbox names a proposal: its source, its gate and the cut context line.
import type { Proposal } from "../../engine/records";

export type Gate = "possible_duplicate" | "needs_parent" | "needs_user_naming";

const GATES: readonly string[] = ["possible_duplicate", "needs_parent", "needs_user_naming"];

export function gateOf(p: Proposal): Gate | null {
  const g = (p.reason_gated ?? "").trim();
  return GATES.includes(g) ? (g as Gate) : null;
}

/** "Claude", "Cursor", or the source's words capitalised ("claude_code" → "Claude Code"). */
export function sourceName(source: string | undefined): string {
  const s = (source ?? "").trim();
  if (s === "claude_desktop" || s === "claude") return "Claude";
  if (s === "cursor") return "Cursor";
  if (s === "claude_code" || s === "claude-code") return "Claude Code";
  if (s === "gemini" || s === "gemini_cli" || s === "gemini-cli") return "Gemini CLI";
  if (s === "vscode" || s === "vs_code") return "VS Code";
  // The protocol is not a tool's name: say nothing rather than "via Mcp".
  if (s.toLowerCase() === "mcp") return "";
  return s
    .split(/[_\s]+/)
    .filter(Boolean)
    .map((w) => w[0].toUpperCase() + w.slice(1))
    .join(" ");
}

/** The context cut to 160 characters, "…" when cut. */
export function contextLine(context: string | undefined): string {
  const c = (context ?? "").trim();
  const chars = [...c];
  return chars.length > 160 ? `${chars.slice(0, 160).join("")}…` : c;
}

export const PARENT_ROLES = [
  "derived-from",
  "supports",
  "raises",
  "closes",
  "supersedes",
  "contradicts",
] as const;

export const EDIT_TYPES = [
  "decision",
  "insight",
  "question",
  "hypothesis",
  "concept",
  "action",
  "person",
  "blocker",
] as const;

/** The row to select: the current one while it exists, else the first. */
export function selectedId(ids: readonly string[], current: string | null): string | null {
  return current && ids.includes(current) ? current : (ids[0] ?? null);
}

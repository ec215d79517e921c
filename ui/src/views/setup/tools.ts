// The AI tools of the connection dialog: their labels and marks, the order the dialog lists
// them in, and what each row offers.

export interface ToolRecord {
  tool_name: string;
  installed?: boolean;
  /** null for command-line tools, which are set up in a terminal. */
  connected?: boolean | null;
  stale?: boolean;
}

export interface ToolInfo {
  id: string;
  label: string;
  tagline: string;
  mark: string;
}

export const TOOLS: readonly ToolInfo[] = [
  { id: "claude-desktop", label: "Claude Desktop", tagline: "Anthropic's desktop app", mark: "◆" },
  { id: "cursor", label: "Cursor", tagline: "The AI-first code editor", mark: "▷" },
  { id: "claude-code", label: "Claude Code", tagline: "Anthropic's CLI agent", mark: "⌘" },
  { id: "vscode", label: "VS Code", tagline: "With GitHub Copilot MCP", mark: "◧" },
  { id: "windsurf", label: "Windsurf", tagline: "Codeium's IDE", mark: "≈" },
  { id: "gemini", label: "Gemini CLI", tagline: "Google's CLI", mark: "◇" },
];

export function toolInfo(id: string): ToolInfo {
  return TOOLS.find((t) => t.id === id) ?? { id, label: id, tagline: "", mark: "·" };
}

const weight = (r: ToolRecord) => (r.connected === true ? 3 : r.installed ? 2 : 1);
const rank = (id: string) => {
  const i = TOOLS.findIndex((t) => t.id === id);
  return i < 0 ? TOOLS.length : i;
};

/** Connected first, then installed, then the rest; ties in table order. */
export function sortTools(records: readonly ToolRecord[]): ToolRecord[] {
  return [...records].sort(
    (a, b) => weight(b) - weight(a) || rank(a.tool_name) - rank(b.tool_name),
  );
}

/** The records of an answer that may hold anything. */
export function toolRecords(answer: unknown): ToolRecord[] {
  const tools = (answer as { tools?: unknown } | null)?.tools;
  if (!Array.isArray(tools)) return [];
  return tools.filter(
    (t): t is ToolRecord =>
      !!t && typeof t === "object" && typeof (t as ToolRecord).tool_name === "string",
  );
}

export type ToolAction =
  | { kind: "terminal" }
  | { kind: "written" }
  | { kind: "connected" }
  | { kind: "connect"; stale: boolean };

/** What a row offers, in order of precedence. */
export function toolAction(r: ToolRecord, connectedHere: boolean): ToolAction {
  if (r.connected === null) return { kind: "terminal" };
  if (connectedHere) return { kind: "written" };
  if (r.connected === true) return { kind: "connected" };
  return { kind: "connect", stale: !!r.stale };
}

/** The note behind the tagline, if any. */
export function toolNote(r: ToolRecord, connectedHere: boolean): "cli" | "stale" | null {
  if (r.connected === null) return "cli";
  if (r.stale && !connectedHere) return "stale";
  return null;
}

/**
 * The engine answers a connection it could not make with a text that starts with "[!]"
 * (a missing CLI, a config it would not touch) instead of failing: that is a failure.
 */
export function connectFailure(answer: unknown): string | null {
  return typeof answer === "string" && answer.trimStart().startsWith("[!]") ? answer : null;
}

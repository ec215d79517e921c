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

/** The command line an AI tool runs to start the engine, as the engine names it. */
export interface ServerCommand {
  program: string;
  args: string[];
}

/** The engine's command line from a detection answer that may hold anything. */
export function serverCommand(answer: unknown): ServerCommand | null {
  const server = (answer as { server?: unknown } | null)?.server as
    { program?: unknown; args?: unknown } | undefined;
  if (!server || typeof server.program !== "string" || !server.program) return null;
  const args = Array.isArray(server.args)
    ? server.args.filter((a): a is string => typeof a === "string")
    : [];
  return { program: server.program, args };
}

/** One word for a POSIX shell: left bare when it is plainly safe, else single-quoted. */
export function shellWord(word: string): string {
  if (/^[A-Za-z0-9_@%+=:,./-]+$/.test(word)) return word;
  return `'${word.replace(/'/g, `'\\''`)}'`;
}

/**
 * The terminal command that registers the engine with a command-line tool, or null for
 * a tool that is not set up in a terminal.
 */
export function terminalCommand(tool: string, server: ServerCommand): string | null {
  const engine = [server.program, ...server.args].map(shellWord).join(" ");
  if (tool === "claude-code") return `claude mcp add zephol -- ${engine}`;
  if (tool === "gemini") return `gemini mcp add zephol ${engine}`;
  return null;
}

/**
 * Keeps the rows where they were: tools already shown keep their places, new ones follow
 * in the order given. A row whose state changes never moves under the pointer.
 */
export function keepOrder(shown: readonly ToolRecord[], next: readonly ToolRecord[]): ToolRecord[] {
  const place = new Map(shown.map((r, i) => [r.tool_name, i]));
  const at = (r: ToolRecord) => place.get(r.tool_name) ?? shown.length;
  return next
    .map((r, i) => ({ r, i }))
    .sort((a, b) => at(a.r) - at(b.r) || a.i - b.i)
    .map(({ r }) => r);
}

/** Whether a row offers Disconnect: the engine is in its config, or a terminal tool is found. */
export function canDisconnect(r: ToolRecord, connectedHere: boolean): boolean {
  if (r.connected === null) return !!r.installed;
  return r.connected === true || connectedHere;
}

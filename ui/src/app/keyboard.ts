// Keyboard shortcuts: Command/Control-K opens the space search from anywhere; single
// letters act only outside text entry, without modifiers, and outside Settings.

export type ShortcutAction =
  | { kind: "search" }
  | { kind: "go"; to: string }
  | { kind: "newProject" }
  | { kind: "capture" }
  | { kind: "keys" };

const SINGLE: Record<string, ShortcutAction> = {
  d: { kind: "go", to: "/today" },
  i: { kind: "go", to: "/inbox" },
  a: { kind: "go", to: "/lens" },
  l: { kind: "go", to: "/lens" },
  g: { kind: "go", to: "/map" },
  t: { kind: "go", to: "/thoughts" },
  r: { kind: "go", to: "/registry" },
  p: { kind: "newProject" },
  c: { kind: "capture" },
  "?": { kind: "keys" },
};

/** The shortcuts as the "?" list shows them: keys and the text key of what they do. */
export const SHORTCUT_LIST: ReadonlyArray<readonly [string, string]> = [
  ["⌘K", "keys.search"],
  ["C", "keys.capture"],
  ["P", "keys.project"],
  ["D", "keys.today"],
  ["I", "keys.inbox"],
  ["T", "keys.thoughts"],
  ["L", "keys.lens"],
  ["G", "keys.map"],
  ["R", "keys.registry"],
  ["/", "keys.mapSearch"],
  ["⌘⏎", "keys.save"],
  ["?", "keys.list"],
];

export interface KeyInfo {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

/** Whether focus is somewhere that takes typing. */
export function isTextEntry(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== "string") return false;
  const el = target as HTMLElement;
  const tag = el.tagName.toUpperCase();
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return true;
  if (el.isContentEditable) return true;
  return el.closest?.("[contenteditable]:not([contenteditable='false'])") != null;
}

export function shortcutFor(e: KeyInfo, pathname: string): ShortcutAction | null {
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  if ((e.metaKey || e.ctrlKey) && !e.altKey && key === "k") return { kind: "search" };
  if (e.metaKey || e.ctrlKey || e.altKey) return null;
  if (isTextEntry(e.target)) return null;
  if (pathname === "/settings" || pathname.startsWith("/settings/")) return null;
  return SINGLE[key] ?? null;
}

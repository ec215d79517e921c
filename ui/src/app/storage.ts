// The interface's persistent keys live in local storage. Storage that cannot be read or
// written (private mode, quota, a locked-down webview) is ignored: callers get their
// defaults and choices are simply not kept.

function store(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function readKey(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string): void {
  try {
    store()?.setItem(key, value);
  } catch {
    // not kept
  }
}

export function removeKey(key: string): void {
  try {
    store()?.removeItem(key);
  } catch {
    // not kept
  }
}

export function readJson<T>(key: string, fallback: T): T {
  const raw = readKey(key);
  if (raw === null) return fallback;
  try {
    return JSON.parse(raw) as T;
  } catch {
    return fallback;
  }
}

export function writeJson(key: string, value: unknown): void {
  writeKey(key, JSON.stringify(value));
}

export const KEYS = {
  theme: "zephol.theme",
  locale: "zephol.locale",
  lastAppPath: "zephol.lastAppPath",
  spaceSigils: "zephol.spaceSigils",
  sidebarCollapsed: "zephol.sidebar.collapsed",
  sbProjects: "zephol.sb.projects",
  sbLens: "zephol.sb.lens",
  sbRegistry: "zephol.sb.registry",
  sbRegSubject: "zephol.sb.reg.subject",
  sbRegKnowing: "zephol.sb.reg.knowing",
  entityRail: "zephol.entity.rail",
  cloudAuth: "zephol.cloud.auth",
  cloudShares: "zephol.cloud.shares",
  lenses: (spaceId: string) => `zephol.lenses.${spaceId}`,
  onboarded: (spaceId: string) => `zephol.onboarded.${spaceId}`,
} as const;

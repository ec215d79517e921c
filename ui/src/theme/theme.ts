// The theme service: "dark" or "light", chosen by the user (stored, carried by the
// document's data-theme attribute) or following the system preference live.
import { useSyncExternalStore } from "react";
import { KEYS, readKey, removeKey, writeKey } from "../app/storage";

export type Theme = "dark" | "light";
export type ThemeSource = "user" | "system";

export interface ThemeState {
  theme: Theme;
  source: ThemeSource;
}

export interface ThemeService {
  get(): ThemeState;
  setTheme(theme: Theme): void;
  toggle(): void;
  clearOverride(): void;
  subscribe(listener: () => void): () => void;
}

interface Env {
  root: HTMLElement;
  read: () => string | null;
  write: (value: string) => void;
  remove: () => void;
  systemQuery: () => MediaQueryList | null;
}

const TRANSITION_MS = 360;

export function createThemeService(env: Env): ThemeService {
  const stored = env.read();
  let state: ThemeState = { theme: stored === "light" ? "light" : "dark", source: "user" };
  const listeners = new Set<() => void>();
  let transitionTimer: ReturnType<typeof setTimeout> | undefined;
  const query = env.systemQuery();

  const systemTheme = (): Theme => (query?.matches ? "light" : "dark");

  function apply(next: ThemeState) {
    state = next;
    if (next.source === "user") env.root.setAttribute("data-theme", next.theme);
    else env.root.removeAttribute("data-theme");
    env.root.classList.add("theme-transition");
    clearTimeout(transitionTimer);
    transitionTimer = setTimeout(
      () => env.root.classList.remove("theme-transition"),
      TRANSITION_MS,
    );
    for (const listener of listeners) listener();
  }

  query?.addEventListener?.("change", () => {
    if (state.source === "system") apply({ theme: systemTheme(), source: "system" });
  });

  return {
    get: () => state,
    setTheme(theme) {
      env.write(theme);
      apply({ theme, source: "user" });
    },
    toggle() {
      this.setTheme(state.theme === "dark" ? "light" : "dark");
    },
    clearOverride() {
      env.remove();
      apply({ theme: systemTheme(), source: "system" });
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const themeService: ThemeService = createThemeService({
  root: document.documentElement,
  read: () => readKey(KEYS.theme),
  write: (v) => writeKey(KEYS.theme, v),
  remove: () => removeKey(KEYS.theme),
  systemQuery: () =>
    typeof window.matchMedia === "function"
      ? window.matchMedia("(prefers-color-scheme: light)")
      : null,
});

export function useTheme(): ThemeState & { service: ThemeService } {
  const s = useSyncExternalStore(themeService.subscribe, themeService.get, themeService.get);
  return { ...s, service: themeService };
}

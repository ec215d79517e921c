// The translation service: the current language, `t`, and `setLocale`. The language is
// read once at start with the boot step's rule; components follow changes via useI18n.
import { useSyncExternalStore } from "react";
import { resolveLocale, type Locale } from "../boot/boot";
import { KEYS, readKey, writeKey } from "../app/storage";
import { DICT, translate, type Vars } from "./translate";

let current: Locale = resolveLocale(
  readKey(KEYS.locale),
  typeof navigator !== "undefined" ? navigator.language : undefined,
);
const listeners = new Set<() => void>();

export function getLocale(): Locale {
  return current;
}

export function t(key: string, vars?: Vars): string {
  return translate(DICT, current, key, vars);
}

export function setLocale(locale: Locale): void {
  current = locale;
  const root = document.documentElement;
  root.setAttribute("lang", locale);
  root.setAttribute("data-locale", locale);
  writeKey(KEYS.locale, locale);
  for (const listener of listeners) listener();
}

export function subscribeLocale(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Re-renders the caller when the language changes. */
export function useI18n(): { t: typeof t; locale: Locale; setLocale: typeof setLocale } {
  const locale = useSyncExternalStore(subscribeLocale, getLocale, getLocale);
  return { t, locale, setLocale };
}

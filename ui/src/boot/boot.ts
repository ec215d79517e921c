// The boot step: fixes theme and language on the document before the interface paints.
// Kept free of React so it can run first and be tested on its own.

export type Locale = "en" | "ko";

/** The stored language when it is one we have, else the system's ("ko…" → Korean). */
export function resolveLocale(stored: string | null, systemLanguage: string | undefined): Locale {
  if (stored === "en" || stored === "ko") return stored;
  return (systemLanguage ?? "").toLowerCase().startsWith("ko") ? "ko" : "en";
}

interface KeyReader {
  getItem(key: string): string | null;
}

/**
 * Applies the stored theme and the resolved language to `root`. When storage cannot be
 * read no theme attribute is set, so the style sheet follows the system preference.
 */
export function runBoot(
  root: HTMLElement,
  storage: () => KeyReader,
  systemLanguage: string | undefined,
): Locale {
  let storedTheme: string | null = null;
  let storedLocale: string | null = null;
  let readable = true;
  try {
    const s = storage();
    storedTheme = s.getItem("zephol.theme");
    storedLocale = s.getItem("zephol.locale");
  } catch {
    readable = false;
  }
  if (readable) root.setAttribute("data-theme", storedTheme === "light" ? "light" : "dark");
  const locale = resolveLocale(storedLocale, systemLanguage);
  root.setAttribute("lang", locale);
  root.setAttribute("data-locale", locale);
  return locale;
}

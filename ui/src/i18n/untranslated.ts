// Finds interface text left in English on a Korean screen. What the person wrote (entity
// names, thoughts, field values) and product names are not interface text, so the caller
// hands those in and they are taken out before looking for English words.
//
// `pageTexts` reads a rendered tree in unit tests; the end-to-end tour collects a live page's
// text itself, since it must also skip what styles hide.

/** Names kept in English in every language. */
export const KEPT_NAMES: readonly string[] = [
  "ZEPHOL Cloud",
  "ZEPHOL",
  "English",
  "Claude Desktop",
  "Claude Code",
  "Claude",
  "Cursor",
  "ChatGPT",
  "Gemini CLI",
  "Gemini",
  "VS Code",
  "GitHub Copilot",
  "GitHub",
  "Copilot",
  "Windsurf",
  "Codeium",
  "Anthropic",
  "Google",
  "MCP",
  "CLI",
  "IDE",
  "AI",
  "Git",
  "git",
  "Ctrl",
  "esc",
  "Esc",
  "Enter",
  "EN",
  "Cmd",
  "zepholpack",
  "ZMD",
  "multilingual-e5-large",
  "zephol",
  "sk-ant",
  "UTF",
  "URL",
  "ID",
  "Max",
];

/** The visible text of an element and its titles, labels and placeholders, one per node. */
export function pageTexts(root: Element): string[] {
  const out: string[] = [];
  const hidden = (el: Element | null): boolean => {
    for (let e = el; e; e = e.parentElement) {
      if (e.getAttribute("aria-hidden") === "true" || e.hasAttribute("hidden")) return true;
      // translate="no": text that stays as it is in every language (a terminal command).
      if (e.getAttribute("translate") === "no") return true;
      const tag = e.tagName;
      if (tag === "SCRIPT" || tag === "STYLE" || tag === "NOSCRIPT" || tag === "svg") return true;
    }
    return false;
  };
  const walker = root.ownerDocument.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const text = (n.textContent ?? "").trim();
    if (text && !hidden(n.parentElement)) out.push(text);
  }
  for (const el of Array.from(root.querySelectorAll("[title],[aria-label],[placeholder]"))) {
    if (hidden(el)) continue;
    for (const attr of ["title", "aria-label", "placeholder"]) {
      const v = el.getAttribute(attr)?.trim();
      if (v) out.push(v);
    }
  }
  return out;
}

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/**
 * The English words (two or more Latin letters) left in `texts` once every string of
 * `known` (the person's own data), every kept name, address and code is taken out. Each
 * word once, in order of first appearance.
 */
export function englishWords(texts: readonly string[], known: readonly string[]): string[] {
  const strip = [...known, ...KEPT_NAMES]
    .map((s) => s.trim())
    .filter((s) => s.length > 0)
    .sort((a, b) => b.length - a.length);
  // One pass over all strings, longest first, so a name inside a longer one goes with it.
  const pattern = strip.length ? new RegExp(strip.map(escape).join("|"), "g") : null;
  const seen = new Set<string>();
  const out: string[] = [];
  for (const text of texts) {
    // A value folded to its start ("Paragraph 1 of the no…") is still the person's.
    const folded = text.trim().endsWith("…") ? text.trim().slice(0, -1).trimEnd() : null;
    if (folded && known.some((k) => k.startsWith(folded))) continue;
    const mine = pattern ? text.replace(pattern, " ") : text;
    // Addresses (a web address, an email, a path) and codes with digits (a commit id, a
    // key's fingerprint) are written as they are in any language.
    const rest = mine.replace(/\S*(:\/\/|@|\/)\S*/g, " ").replace(/\S*\d\S*/g, " ");
    for (const m of rest.matchAll(/[A-Za-z][A-Za-z'’]+/g)) {
      if (seen.has(m[0])) continue;
      seen.add(m[0]);
      out.push(m[0]);
    }
  }
  return out;
}

import type { Locale } from "../boot/boot";
import { DICT, type Entry } from "./dict";

export type Vars = Record<string, string | number>;

/**
 * The text of `key` in `locale`: the locale's text, else the English text, else the key.
 * Each variable replaces the first "{name}" in the text.
 */
export function translate(
  dict: Record<string, Entry>,
  locale: Locale,
  key: string,
  vars?: Vars,
): string {
  const entry = Object.prototype.hasOwnProperty.call(dict, key) ? dict[key] : undefined;
  let text = entry ? (locale === "ko" ? (entry.ko ?? entry.en) : entry.en) : key;
  if (vars) {
    for (const [name, value] of Object.entries(vars)) {
      // A function replacement keeps "$" in values literal.
      text = text.replace(`{${name}}`, () => String(value));
    }
  }
  return text;
}

export { DICT };

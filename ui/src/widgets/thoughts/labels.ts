// How thought types and statuses are named on screen, in the current language.
import { typeDef, typeLabel, TODO_STATUSES, type TypeDef } from "../../edit/types";
import { readableKey } from "../../edit/readable";
import { DICT } from "../../i18n/dict";

type T = (key: string, vars?: Record<string, string | number>) => string;

/**
 * A type's name in the current language: the known types by their own word, any other
 * (an imported "vendor", a custom type) by its key read as words.
 */
export function typeName(t: T, type: string | undefined): string {
  const key = type || "entity";
  if (Object.prototype.hasOwnProperty.call(DICT, `type.${key}`)) return t(`type.${key}`);
  const words = readableKey(key);
  return words ? words[0].toUpperCase() + words.slice(1) : t("type.entity");
}

/**
 * The name of a type as a space defines it: a built-in type not renamed by the space reads
 * in the current language; a type the space named itself keeps its name.
 */
export function typeDefName(t: T, def: Pick<TypeDef, "key" | "label">): string {
  const builtin = def.label === typeDef(def.key).label || def.label === typeLabel(def.key);
  return builtin || !def.label ? typeName(t, def.key) : def.label;
}

export function thoughtTypeName(t: T, type: string): string {
  return typeName(t, type || "note");
}

export function statusName(t: T, status: string): string {
  return (TODO_STATUSES as readonly string[]).includes(status) ? t(`status.${status}`) : status;
}

export function typeColor(type: string): string {
  return typeDef(type).color;
}

export function typeSigil(type: string): string {
  return typeDef(type).sigil;
}

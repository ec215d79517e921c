// How thought types and statuses are named on screen, in the current language.
import { typeDef, typeLabel, isThoughtType, TODO_STATUSES } from "../../edit/types";

type T = (key: string, vars?: Record<string, string | number>) => string;

export function thoughtTypeName(t: T, type: string): string {
  return isThoughtType(type) ? t(`ttype.${type}`) : typeLabel(type);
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

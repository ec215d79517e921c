// The schema editor's rules: palettes, the draft it edits, what Create/Save sends and
// whether a built-in type has drifted from its defaults.
import { schemaUpsert, type Rendered } from "../../edit/operations";
import { BUILTIN_TYPES, type TypeDef } from "../../edit/types";
import { typeKeyOf } from "./typeKey";

export const TYPE_SIGILS = [..."@*!>~?◆◇◈◉◎○●◌◍★☆✦✧✺❖⊙⊕⊗⊚⊛▲△▼▽■□▪▫⚙⚘❋⋆§¶†‡#&%❯➤➜☷☳♡♢"];

export const TYPE_COLORS = [
  "#ffffff",
  "#d1d5db",
  "#9ca3af",
  "#6b7280",
  "#4b5563",
  "#ff4444",
  "#f97316",
  "#eab308",
  "#84cc16",
  "#10b981",
  "#14b8a6",
  "#06b6d4",
  "#3b82f6",
  "#60a5fa",
  "#6366f1",
  "#8b5cf6",
  "#a78bfa",
  "#d946ef",
  "#ec4899",
  "#f9a8c4",
];

export interface TypeDraft {
  key: string;
  label: string;
  sigil: string;
  color: string;
  description: string;
}

export const NEW_TYPE: TypeDraft = {
  key: "",
  label: "",
  sigil: "·",
  color: "#888888",
  description: "",
};

export function draftOf(t: TypeDef): TypeDraft {
  const { key, label, sigil, color, description } = t;
  return { key, label, sigil, color, description };
}

export function builtinOf(key: string): TypeDef | undefined {
  return BUILTIN_TYPES.find((t) => t.key === key);
}

/** The key a draft is saved under: the typed key through the key rule when creating. */
export function draftKey(d: TypeDraft, creating: boolean): string {
  return creating ? typeKeyOf(d.key) : d.key;
}

/** The commit of Create/Save, or the message that refuses it. */
export function saveRecord(d: TypeDraft, creating: boolean): Rendered {
  const key = draftKey(d, creating);
  if (!key) return { ok: false, message: "Key can't be empty (e.g. family, hobby)" };
  if (!d.label.trim()) return { ok: false, message: "Enter a name" };
  return schemaUpsert({
    key,
    label: d.label.trim(),
    sigil: d.sigil,
    color: d.color,
    description: d.description.trim(),
  });
}

/** A built-in type whose look or words differ from the built-in table can be reset. */
export function canReset(t: TypeDef): boolean {
  const b = builtinOf(t.key);
  if (!b) return false;
  return (
    b.label !== t.label ||
    b.sigil !== t.sigil ||
    b.color.toLowerCase() !== t.color.toLowerCase() ||
    b.description !== t.description
  );
}

export function resetRecord(key: string): Rendered | null {
  const b = builtinOf(key);
  return b ? schemaUpsert(b) : null;
}

export function changed(a: TypeDraft, b: TypeDraft): boolean {
  return (
    a.label !== b.label ||
    a.sigil !== b.sigil ||
    a.color !== b.color ||
    a.description !== b.description
  );
}

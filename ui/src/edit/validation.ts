// The rules an edit must pass before anything is sent. Each check returns the message the
// editor shows, or null when the input is fine.

import { isEdgeCategory } from "./schema";
import { THOUGHT_TYPES, isThoughtType } from "./types";

type Check = string | null;

const LINE_BREAK = /[\r\n]/;
const SNAKE_32 = /^[a-z0-9_]{1,32}$/;
const SNAKE_40 = /^[a-z0-9_]{1,40}$/;

/** The longest name, in characters, a node may have; longer ones are refused. */
export const NAME_MAX = 200;

export function nameError(name: string): Check {
  if (!name.trim()) return "Name can't be empty";
  if (Array.from(name.trim()).length > NAME_MAX)
    return `Name can't be longer than ${NAME_MAX} characters`;
  if (["[[", "]]", ">>", "→"].some((s) => name.includes(s))) {
    return "Name can't contain ZMD characters like [[ ]] >> →";
  }
  if (LINE_BREAK.test(name)) return "Name can't contain line breaks";
  return null;
}

/**
 * Field names are stored without blanks: trimmed, runs of spaces and tabs made "_". Line
 * breaks are left for fieldNameError to refuse.
 */
export function normaliseFieldName(name: string): string {
  return name.trim().replace(/[^\S\r\n]+/g, "_");
}

export function fieldNameError(field: string): Check {
  if (!field.trim()) return "Field name can't be empty";
  if (field.includes(":") || LINE_BREAK.test(field))
    return "Field name can't contain : or line breaks";
  return null;
}

// Names the graph reads with a fixed meaning, or that the entity page manages itself.
const RESERVED_PROPERTY_NAMES = new Set([
  "type",
  "label",
  "alias",
  "aliases",
  "deleted",
  "self",
  "principal",
]);

/** The property dialog's check: a field name that is also not one of the reserved names. */
export function propertyNameError(name: string): Check {
  const field = normaliseFieldName(name);
  const base = fieldNameError(field);
  if (base) return base;
  if (field.startsWith("_")) return "Property names can't start with _";
  if (RESERVED_PROPERTY_NAMES.has(field.toLowerCase())) {
    return `“${field}” is a reserved name; choose another property name`;
  }
  return null;
}

export function fieldValueError(value: string): Check {
  return LINE_BREAK.test(value.trim()) ? "Value must be a single line" : null;
}

export function relationLabelError(label: string): Check {
  if (!label.trim()) return "Relation name can't be empty";
  if (/[()\r\n]/.test(label)) return "Relation name can't contain () or line breaks";
  return null;
}

export function selfLinkError(fromId: string, toId: string): Check {
  return fromId === toId ? "Can't connect an entity to itself" : null;
}

export function thinkTypeError(type: string): Check {
  if (!SNAKE_32.test(type)) return "Think type must be 1–32 lowercase letters/digits/underscores";
  // The reader opens a block only for these types; any other type would be stored as prose.
  if (!isThoughtType(type)) return `Think type must be one of ${THOUGHT_TYPES.join(", ")}`;
  return null;
}

export function thinkBodyError(text: string): Check {
  if (!text.trim()) return "Think body can't be empty";
  if (/^@@[ \t]*\r?$/m.test(text)) return "Think body can't contain a line that is just @@";
  return null;
}

export function typeKeyError(key: string): Check {
  if (!key) return "Type key can't be empty";
  return SNAKE_32.test(key) ? null : "Key must be 1–32 lowercase letters, digits, or underscores";
}

export function edgeKeyError(key: string): Check {
  if (!key) return "Edge key can't be empty";
  return SNAKE_32.test(key) ? null : "Key must be 1–32 lowercase letters, digits, or underscores";
}

export function edgeLabelError(label: string): Check {
  return SNAKE_40.test(label)
    ? null
    : "Edge label must be snake_case (1–40 lowercase chars/digits/underscores)";
}

export function edgeCategoryError(category: string): Check {
  return isEdgeCategory(category) ? null : `Unknown category: ${category}`;
}

export function sigilError(sigil: string): Check {
  return Array.from(sigil).length === 1 ? null : "Sigil must be a single character";
}

export function colorError(color: string): Check {
  return /^#[0-9a-fA-F]{6}$/.test(color) ? null : "Color must be in #rrggbb format";
}

export function descriptionError(description: string): Check {
  return LINE_BREAK.test(description.trim()) ? "Description must be a single line" : null;
}

export function mergeError(canonicalId: string, aliasIds: readonly string[]): Check {
  if (aliasIds.length === 0) return "No targets to merge";
  if (aliasIds.includes(canonicalId)) return "Can't merge an entity with itself";
  return null;
}

/** An alias line is split at commas, so a name holding one would fold the wrong entities. */
export function aliasNameError(label: string): Check {
  return label.includes(",") ? `Can't merge “${label}”: its name contains a comma` : null;
}

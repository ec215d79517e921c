// The capture dialog's node mode: what it sends to commitStructured and how it turns its
// links into relation_add commits afterwards.

import { entityIdOf } from "./entityRef";

export const NODE_TYPES = ["project", "person", "action", "event", "resource", "tool"] as const;

/** A property name as the dialog stores it: trimmed, ":" and line breaks removed, blanks "_". */
export function capturePropertyName(name: string): string {
  return name
    .trim()
    .replace(/[:\r\n]/g, "")
    .replace(/\s+/g, "_");
}

/**
 * The "fields" object: pairs with an empty side are dropped; null when none are left. The
 * note is kept as the entity's `note` field (its lines joined by blanks: a field is one
 * line), so the entity page, search and the AI tools show it; a `note` property typed by
 * hand wins.
 */
export function captureFields(
  pairs: ReadonlyArray<{ name: string; value: string }>,
  due?: string,
  note = "",
): Record<string, string> | null {
  const fields: Record<string, string> = {};
  const noteLine = note
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter(Boolean)
    .join(" ");
  if (noteLine) fields.note = noteLine;
  for (const p of pairs) {
    const name = capturePropertyName(p.name);
    const value = p.value.trim();
    if (name && value) fields[name] = value;
  }
  if (due) fields.valid_until = due;
  return Object.keys(fields).length ? fields : null;
}

/** A link label cleaned of the characters that would break the arrow line. */
export function captureLinkLabel(label: string): string {
  return label.replace(/[()[\]>→\r\n]/g, "").trim() || "related_to";
}

/**
 * The new entity's id: the engine's answer, else the id the name gives (lower-cased with
 * spaces made "_", the id every view looks entities up by).
 */
export function createdEntityId(
  answer: { entity_id?: string } | null | undefined,
  name: string,
): string {
  return answer?.entity_id || entityIdOf(name);
}

/** A link back to the new entity itself (same id, or same label ignoring case) is skipped. */
export function isLinkToSelf(
  newId: string,
  name: string,
  target: { id: string; label: string },
): boolean {
  return target.id === newId || target.label.trim().toLowerCase() === name.trim().toLowerCase();
}

export function failedLinksMessage(name: string, labels: readonly string[]): string {
  const n = labels.length;
  return (
    `Saved “${name}”, but ${n} link${n > 1 ? "s" : ""} didn't save: ` +
    `${labels.join(", ")}. Add them from the node page.`
  );
}

export function saveFailedMessage(failure: string): string {
  return `Couldn't save · ${failure}`;
}

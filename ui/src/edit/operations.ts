// Edit operations: each turns one change into the commit record that space.commit appends
// to the space and commits. Every operation validates first; a refused one is never sent.

import type { Thought } from "../engine/types";
import { displayName, zmdRef, type EntityRef } from "./entityRef";
import { neutraliseFreeText } from "./freeText";
import { thenLines } from "./thoughtText";
import type { VisibilityTier } from "./types";
import {
  aliasNameError,
  colorError,
  descriptionError,
  edgeCategoryError,
  edgeKeyError,
  edgeLabelError,
  fieldNameError,
  fieldValueError,
  mergeError,
  nameError,
  normaliseFieldName,
  relationLabelError,
  selfLinkError,
  sigilError,
  thinkBodyError,
  thinkTypeError,
  typeKeyError,
} from "./validation";

export { neutraliseFreeText };

export interface CommitRecord {
  subject: string;
  headers: { "ZCP-Type": "progress_update" };
  body: string;
}

export type Rendered = { ok: true; record: CommitRecord } | { ok: false; message: string };

const SUBJECT_MAX = 72;

/** Subjects over 72 code points keep their first 71 and end in "…". */
export function cutSubject(subject: string): string {
  const cps = Array.from(subject);
  return cps.length > SUBJECT_MAX ? cps.slice(0, SUBJECT_MAX - 1).join("") + "…" : subject;
}

function record(subject: string, lines: string[]): Rendered {
  return {
    ok: true,
    record: {
      subject: cutSubject(subject),
      headers: { "ZCP-Type": "progress_update" },
      body: lines.join("\n") + "\n",
    },
  };
}

const refused = (message: string): Rendered => ({ ok: false, message });

/** The first failing check's message, or null. */
function firstError(...checks: Array<string | null>): string | null {
  return checks.find((c) => c !== null) ?? null;
}

// ---- fields ----

export function fieldSet(e: EntityRef, field: string, value: string): Rendered {
  const f = normaliseFieldName(field);
  const err = firstError(fieldNameError(f), fieldValueError(value));
  if (err) return refused(err);
  return record(`Update ${displayName(e)} · ${f}`, [zmdRef(e), `>>${f}: ${value.trim()}`]);
}

/**
 * A value with its tier in one commit, so that a masked or secret value is never stored
 * open, not even for one commit. An open tier is a plain fieldSet.
 */
export function fieldSetWithTier(
  e: EntityRef,
  field: string,
  value: string,
  tier: VisibilityTier,
): Rendered {
  const plain = fieldSet(e, field, value);
  if (!plain.ok || tier === "open") return plain;
  const f = normaliseFieldName(field);
  return record(plain.record.subject, [
    zmdRef(e),
    `>>${f}: ${value.trim()}`,
    `>>_visibility_${f}: ${tier}`,
  ]);
}

export function fieldVisibility(e: EntityRef, field: string, tier: VisibilityTier): Rendered {
  const f = normaliseFieldName(field);
  const err = fieldNameError(f);
  if (err) return refused(err);
  return record(`Visibility ${displayName(e)} · ${f} = ${tier}`, [
    zmdRef(e),
    `>>_visibility_${f}: ${tier}`,
  ]);
}

export function fieldDelete(e: EntityRef, field: string): Rendered {
  const f = normaliseFieldName(field);
  const err = fieldNameError(f);
  if (err) return refused(err);
  return record(`Remove ${displayName(e)} · ${f}`, [zmdRef(e), `>>_deleted_${f}: true`]);
}

// ---- thoughts ----

export interface ThinkInput {
  type: string;
  text: string;
  /** ISO 8601 time. */
  at: string;
  author?: string;
  status?: string;
  due?: string;
  id?: string;
}

/** A quoted attribute value the reader un-escapes: backslash and double quote escaped. */
function quoted(value: string): string {
  return `"${value.replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"`;
}

function thinkAttributes(host: EntityRef, t: ThinkInput): string {
  const attrs = [`on=${quoted(host.label.trim())}`];
  const author = t.author?.trim().replace(/\s+/g, "_");
  if (author) attrs.push(`by=${author}`);
  attrs.push(`at=${t.at.trim()}`);
  for (const key of ["status", "due", "id"] as const) {
    const v = t[key]?.trim();
    if (v) attrs.push(`${key}=${v}`);
  }
  return attrs.join(" ");
}

export function thinkAdd(host: EntityRef, t: ThinkInput): Rendered {
  const err = firstError(thinkTypeError(t.type), thinkBodyError(t.text));
  if (err) return refused(err);
  return record(`Think · ${t.type} · ${displayName(host)}`, [
    `@@${t.type} ${thinkAttributes(host, t)}`,
    neutraliseFreeText(t.text.trim()),
    "@@",
  ]);
}

/** The thought re-committed with everything but the given changes kept, its author too. */
function recommit(thought: Thought, host: EntityRef, change: Partial<ThinkInput>): Rendered {
  return thinkAdd(host, {
    type: thought.type,
    text: thought.body,
    at: thought.at,
    author: thought.author,
    status: thought.status,
    due: thought.due,
    id: thought.id,
    ...change,
  });
}

/** The continued thought, unchanged but for a then-line naming the new one. */
export function continuationRecord(thought: Thought, host: EntityRef, newId: string): Rendered {
  return recommit(thought, host, { text: `${thought.body}\nthen> ${newId}` });
}

export function statusChangeRecord(
  thought: Thought,
  host: EntityRef,
  status: string,
  now: string,
): Rendered {
  return recommit(thought, host, { status, at: now });
}

/** An edited thought: "Untitled" for an empty title, its then-lines kept. */
export function editThoughtRecord(
  thought: Thought,
  host: EntityRef,
  title: string,
  detail: string,
  now: string,
): Rendered {
  const text = [title.trim() || "Untitled", detail.trim(), ...thenLines(thought.body)]
    .filter(Boolean)
    .join("\n");
  return recommit(thought, host, { text, at: now });
}

// ---- entities ----

export function relationAdd(from: EntityRef, label: string, to: EntityRef): Rendered {
  const l = label.trim();
  const err = firstError(relationLabelError(l), selfLinkError(from.id, to.id));
  if (err) return refused(err);
  return record(`Link ${displayName(from)} → ${displayName(to)}`, [
    `${zmdRef(from)} →(${l}) ${zmdRef(to)}`,
  ]);
}

export function importanceSet(e: EntityRef, kind: string, on: boolean): Rendered {
  const k = normaliseFieldName(kind);
  const err = fieldNameError(k);
  if (err) return refused(err);
  return record(`${on ? "Mark" : "Unmark"} ${displayName(e)} ${k}`, [
    zmdRef(e),
    `>>${k}: ${on ? "true" : "false"}`,
  ]);
}

export function entitySetType(e: EntityRef, type: string): Rendered {
  const t = type.trim();
  const err = fieldNameError(t);
  if (err) return refused(err);
  return record(`Set ${displayName(e)} type=${t}`, [zmdRef(e), `>>type: ${t}`]);
}

export function entityRename(e: EntityRef, newLabel: string): Rendered {
  const err = nameError(newLabel);
  if (err) return refused(err);
  const l = newLabel.trim();
  return record(`Rename ${displayName(e)} → ${l}`, [zmdRef(e), `>>label: ${l}`]);
}

export function entityDelete(e: EntityRef): Rendered {
  return record(`Delete ${displayName(e)}`, [zmdRef(e), ">>deleted: true"]);
}

/** Undoes entityDelete: the later "deleted: false" wins over the tombstone. */
export function entityRestore(e: EntityRef): Rendered {
  return record(`Restore ${displayName(e)}`, [zmdRef(e), ">>deleted: false"]);
}

/**
 * Undoes fieldDelete: each field written again with the value and tier it had, and its
 * tombstone cleared in the same commit (a tombstone as new as the value would still win).
 */
export function fieldsRestore(
  e: EntityRef,
  fields: readonly { name: string; value: string; tier: VisibilityTier }[],
): Rendered[] {
  return fields.map((field) => {
    const set = fieldSetWithTier(e, field.name, field.value, field.tier);
    if (!set.ok) return set;
    const f = normaliseFieldName(field.name);
    const lines = set.record.body.trimEnd().split("\n");
    return record(set.record.subject, [...lines, `>>_deleted_${f}: false`]);
  });
}

export function entityMerge(canonical: EntityRef, aliases: readonly EntityRef[]): Rendered {
  const err = firstError(
    mergeError(
      canonical.id,
      aliases.map((a) => a.id),
    ),
    ...aliases.map((a) => aliasNameError(a.label)),
  );
  if (err) return refused(err);
  return record(`Merge ${aliases.map(displayName).join(", ")} → ${displayName(canonical)}`, [
    zmdRef(canonical),
    `>>alias: ${aliases.map((a) => a.label).join(", ")}`,
  ]);
}

// ---- schema ----

export interface TypeSchemaInput {
  key: string;
  label: string;
  sigil: string;
  color: string;
  layer?: string;
  description?: string;
}

export function schemaUpsert(s: TypeSchemaInput): Rendered {
  const description = s.description?.trim() ?? "";
  const err = firstError(
    typeKeyError(s.key),
    nameError(s.label),
    sigilError(s.sigil),
    colorError(s.color),
    descriptionError(description),
  );
  if (err) return refused(err);
  const lines = [
    `[[_type_${s.key}]]`,
    `>>label: ${s.label.trim()}`,
    `>>sigil: ${s.sigil}`,
    `>>color: ${s.color}`,
  ];
  if (s.layer === "subject" || s.layer === "knowing") lines.push(`>>layer: ${s.layer}`);
  if (description) lines.push(`>>description: ${description}`);
  return record(`Schema · ${s.key}`, lines);
}

export interface EdgeSchemaInput {
  key: string;
  label: string;
  from: readonly string[];
  to: readonly string[];
  category: string;
  description?: string;
}

export function edgeSchemaUpsert(s: EdgeSchemaInput): Rendered {
  const description = s.description?.trim() ?? "";
  const err = firstError(
    edgeKeyError(s.key),
    edgeLabelError(s.label),
    edgeCategoryError(s.category),
    descriptionError(description),
  );
  if (err) return refused(err);
  const lines = [`[[_edge_${s.key}]]`, `>>label: ${s.label}`];
  // An empty list means "any type"; a field line with no value would instead make the
  // reader take the next line as its content, so it is left out.
  const from = s.from.map((t) => t.trim()).filter(Boolean);
  const to = s.to.map((t) => t.trim()).filter(Boolean);
  if (from.length) lines.push(`>>from: ${from.join(", ")}`);
  if (to.length) lines.push(`>>to: ${to.join(", ")}`);
  lines.push(`>>category: ${s.category}`);
  if (description) lines.push(`>>description: ${description}`);
  return record(`Schema · edge · ${s.key}`, lines);
}

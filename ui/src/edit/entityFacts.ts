// What the entity page picks out of the graph: the Now / Next / Why lines, the Properties
// rows, and the candidates of its merge and link pickers.

import type { GraphData, GraphNode } from "../engine/types";
import { refFromNode, type EntityRef } from "./entityRef";
import { isSchemaNode, type VisibilityTier } from "./types";

type Fields = Record<string, string> | undefined;

function firstOf(fields: Fields, names: readonly string[]): string | null {
  for (const n of names) {
    const v = fields?.[n]?.trim();
    if (v) return v;
  }
  return null;
}

const NOW = ["now", "current", "지금", "current_state"];
const STATUS = ["status", "상태"];
const NEXT = ["next", "next_action", "next_step", "다음", "다음_할_일"];
const WHY = ["why", "rationale", "reason", "근거", "이유", "framing", "core_claim"];

/** "Now": the first of the now-fields, else the status. */
export function nowFact(fields: Fields): string | null {
  return firstOf(fields, NOW) ?? firstOf(fields, STATUS);
}

export function statusOf(fields: Fields): string | null {
  return firstOf(fields, STATUS);
}

/** Shown as "Next · " + the value. */
export function nextFact(fields: Fields): string | null {
  return firstOf(fields, NEXT);
}

/** "Why it exists". */
export function whyFact(fields: Fields): string | null {
  return firstOf(fields, WHY);
}

export function isTruthy(value: string | undefined): boolean {
  return ["true", "1", "yes", "y"].includes((value ?? "").trim().toLowerCase());
}

// ---- properties ----

/** Fields the page shows elsewhere (header, star, type menu) or that only the graph reads. */
export const HIDDEN_FIELD_NAMES: ReadonlySet<string> = new Set([
  "type",
  "label",
  "alias",
  "aliases",
  "deleted",
  "principal",
  "self",
]);

/** One record of a field's value trail (graph.field_history), newest first. */
export interface FieldTrailRecord {
  commit: string;
  author: string;
  time: string;
  value: string;
}

export interface FieldHistory {
  entity?: string;
  fields?: Record<string, { latest?: FieldTrailRecord | null; history?: FieldTrailRecord[] }>;
}

export interface PropertyRow {
  name: string;
  value: string;
  tier: VisibilityTier;
  trail: FieldTrailRecord[];
}

function tierOf(value: string | undefined): VisibilityTier {
  return value === "masked" || value === "secret" ? value : "open";
}

export function properties(
  graph: GraphData | null | undefined,
  id: string,
  history?: FieldHistory | null,
): PropertyRow[] {
  const fields = graph?.entity_fields?.[id] ?? {};
  const tiers = graph?.entity_field_visibility?.[id] ?? {};
  return Object.entries(fields)
    .filter(([name]) => !HIDDEN_FIELD_NAMES.has(name))
    .map(([name, value]) => ({
      name,
      value,
      tier: tierOf(tiers[name]),
      trail: history?.fields?.[name]?.history ?? [],
    }));
}

/**
 * The selection bar's Mask/Show: back to open when every selected non-secret field is
 * masked, else masked. Secret fields are skipped; null when nothing is left to change.
 */
export function visibilityToggle(
  selected: readonly PropertyRow[],
): { tier: "masked" | "open"; fields: string[] } | null {
  const rows = selected.filter((r) => r.tier !== "secret");
  if (rows.length === 0) return null;
  const tier = rows.every((r) => r.tier === "masked") ? "open" : "masked";
  return { tier, fields: rows.map((r) => r.name) };
}

/** The Export action's clipboard text: one "name: value" line per field. */
export function exportText(selected: readonly PropertyRow[]): string {
  return selected.map((r) => `${r.name}: ${r.value}`).join("\n");
}

// ---- pickers ----

function candidates(graph: GraphData | null | undefined, excludeId: string): EntityRef[] {
  return (graph?.nodes ?? [])
    .filter((n: GraphNode) => n.id !== excludeId && !isSchemaNode(n.id))
    .map((n) => refFromNode(n, graph?.entity_fields?.[n.id]));
}

function labelContains(e: EntityRef, q: string): boolean {
  return e.label.toLowerCase().includes(q) || (e.displayLabel ?? "").toLowerCase().includes(q);
}

const byReferences = (a: EntityRef, b: EntityRef) =>
  b.references - a.references || a.label.localeCompare(b.label);

/**
 * The merge dialog's list: without a search the 12 most referenced entities, those of the
 * same type first; with one the 12 best-referenced whose label contains it.
 */
export function mergeCandidates(
  graph: GraphData | null | undefined,
  self: EntityRef,
  search: string,
): EntityRef[] {
  const q = search.trim().toLowerCase();
  const all = candidates(graph, self.id);
  if (q)
    return all
      .filter((e) => labelContains(e, q))
      .sort(byReferences)
      .slice(0, 12);
  const same = (e: EntityRef) => (e.type === self.type ? 0 : 1);
  return all.sort((a, b) => same(a) - same(b) || byReferences(a, b)).slice(0, 12);
}

/**
 * Entities for the link dialog and the "@" list: up to 6 whose label contains the query,
 * labels starting with it first, then by references.
 */
export function entitySearch(
  graph: GraphData | null | undefined,
  query: string,
  excludeId = "",
  limit = 6,
): EntityRef[] {
  const q = query.trim().toLowerCase();
  const starts = (e: EntityRef) =>
    e.label.toLowerCase().startsWith(q) || (e.displayLabel ?? "").toLowerCase().startsWith(q)
      ? 0
      : 1;
  return candidates(graph, excludeId)
    .filter((e) => !q || labelContains(e, q))
    .sort((a, b) => starts(a) - starts(b) || byReferences(a, b))
    .slice(0, limit);
}

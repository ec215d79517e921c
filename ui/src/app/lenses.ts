// Saved lenses of a space: a JSON list in local storage, created with two defaults when
// absent. Every change is announced so the sidebar and the lens screens follow.
import { EVENTS, dispatch } from "./events";
import { KEYS, readJson, readKey, writeJson } from "./storage";

export interface Lens {
  id: string;
  name: string;
  type?: string;
  layer?: "subject" | "knowing";
  open?: boolean;
  project?: string;
}

export const DEFAULT_LENSES: readonly Lens[] = [
  { id: "open-questions", name: "Open questions", type: "question", open: true },
  { id: "decisions", name: "All decisions", type: "decision" },
];

function clean(raw: unknown): Lens | null {
  if (!raw || typeof raw !== "object") return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.id !== "string" || !r.id || typeof r.name !== "string") return null;
  const lens: Lens = { id: r.id, name: r.name };
  if (typeof r.type === "string" && r.type) lens.type = r.type;
  if (r.layer === "subject" || r.layer === "knowing") lens.layer = r.layer;
  if (r.open === true) lens.open = true;
  if (typeof r.project === "string" && r.project) lens.project = r.project;
  return lens;
}

export function readLenses(spaceId: string | null): Lens[] {
  if (!spaceId) return [];
  const key = KEYS.lenses(spaceId);
  if (readKey(key) === null) writeJson(key, DEFAULT_LENSES);
  const list = readJson<unknown>(key, DEFAULT_LENSES);
  return Array.isArray(list) ? list.map(clean).filter((l): l is Lens => l !== null) : [];
}

/** Stores the lens, replacing the one with the same id (or appending). */
export function saveLens(spaceId: string, lens: Lens): void {
  const list = readLenses(spaceId);
  const at = list.findIndex((l) => l.id === lens.id);
  if (at >= 0) list[at] = lens;
  else list.push(lens);
  writeJson(KEYS.lenses(spaceId), list);
  dispatch(EVENTS.lenses);
}

export function deleteLens(spaceId: string, id: string): void {
  writeJson(
    KEYS.lenses(spaceId),
    readLenses(spaceId).filter((l) => l.id !== id),
  );
  dispatch(EVENTS.lenses);
}

/** The first 8 characters of a random UUID, or 8 random base-36 characters without one. */
export function newLensId(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === "function") return c.randomUUID().slice(0, 8);
  let id = "";
  for (let i = 0; i < 8; i++) id += Math.floor(Math.random() * 36).toString(36);
  return id;
}

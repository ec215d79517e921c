// Pure helpers of the Packs and opened-files dialogs: sizes, file names, the queue of
// files the operating system handed over, and what Peek shows.
import type { GraphData } from "../../engine/types";

export const PACK_EXT = ".zepholpack";
export const INVITE_EXT = ".zepholinvite";
export const PACK_FILTER = { extensions: ["zepholpack"] };
export const INVITE_FILTER = { extensions: ["zepholinvite"] };
export const PEEK_LIMIT = 14;

/** Bytes as "B" below 1 KiB, whole "KB" below 1 MiB, else "MB" with one decimal. */
export function formatSize(bytes: number): string {
  const n = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  if (n < 1024) return `${Math.round(n)} B`;
  if (n < 1024 * 1024) return `${Math.round(n / 1024)} KB`;
  return `${(n / (1024 * 1024)).toFixed(1)} MB`;
}

/** The last "/" segment of a space id ("me/team" → "team"). */
export function lastSegment(spaceId: string): string {
  const parts = spaceId.split("/");
  return parts[parts.length - 1] || spaceId;
}

function baseName(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? path;
}

export function isInvite(path: string): boolean {
  return path.toLowerCase().endsWith(INVITE_EXT);
}

/** The file name without its extension, cut before the first "__" (the namespace). */
export function displayName(path: string): string {
  let name = baseName(path);
  for (const ext of [PACK_EXT, INVITE_EXT]) {
    if (name.toLowerCase().endsWith(ext)) name = name.slice(0, -ext.length);
  }
  const cut = name.indexOf("__");
  return cut === -1 ? name : name.slice(0, cut);
}

/** Appends the paths not queued yet, in order; a path handed over twice is shown once. */
export function appendPaths(queue: readonly string[], paths: unknown): string[] {
  const list = Array.isArray(paths) ? paths : [];
  const out = [...queue];
  for (const p of list) if (typeof p === "string" && p !== "" && !out.includes(p)) out.push(p);
  return out;
}

/**
 * What Peek shows: the first entities by their current names (a ">>label:" rename wins over
 * the name they were made with) and how many more there are. The pack's own bookkeeping
 * nodes (ids starting with "_": its inbox, type and link definitions) are not entities.
 */
export function peekLabels(graph: GraphData | undefined): { labels: string[]; more: number } {
  const nodes = (Array.isArray(graph?.nodes) ? graph.nodes : []).filter(
    (n) => !String(n?.id ?? "").startsWith("_"),
  );
  const fields = graph?.entity_fields ?? {};
  const name = (n: { id?: string; label?: string }) => {
    const renamed = fields[String(n.id ?? "")]?.label;
    return (typeof renamed === "string" && renamed.trim()) || String(n.label ?? n.id ?? "");
  };
  const labels = nodes.slice(0, PEEK_LIMIT).map(name);
  return { labels, more: Math.max(0, nodes.length - PEEK_LIMIT) };
}

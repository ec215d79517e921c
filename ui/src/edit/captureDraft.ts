// What the capture dialog keeps between openings: the thought or node being typed, per
// space and host, so closing the dialog (Escape, Cancel, a click outside) never throws it
// away. A save that succeeds clears it. Also the home of a thought without an @mention:
// the person's own node.
import type { GraphData, Identity } from "../engine/types";
import { readJson, removeKey, writeJson } from "../app/storage";

export interface KeptDraft<T, N> {
  mode: "thought" | "node";
  thought: T;
  node: N;
}

const keyOf = (spaceId: string | null | undefined, hostId: string | null | undefined) =>
  `zephol.capture.draft.${spaceId ?? "_"}.${hostId ?? "_"}`;

export function readDraft<T, N>(
  spaceId: string | null | undefined,
  hostId: string | null | undefined,
): KeptDraft<T, N> | null {
  const kept = readJson<KeptDraft<T, N> | null>(keyOf(spaceId, hostId), null);
  if (!kept || typeof kept !== "object" || !kept.thought || !kept.node) return null;
  return kept.mode === "node" || kept.mode === "thought" ? kept : null;
}

/** Keeps the draft, or forgets it when `blank` says nothing was typed. */
export function keepDraft<T, N>(
  spaceId: string | null | undefined,
  hostId: string | null | undefined,
  draft: KeptDraft<T, N>,
  blank: boolean,
): void {
  if (blank) removeKey(keyOf(spaceId, hostId));
  else writeJson(keyOf(spaceId, hostId), draft);
}

export function forgetDraft(
  spaceId: string | null | undefined,
  hostId: string | null | undefined,
): void {
  removeKey(keyOf(spaceId, hostId));
}

/**
 * Where a thought with no host and no @mention is kept: the node marked as the person
 * ("self: true"), else the node named by the user's id. Null when neither exists.
 */
export function ownNode(
  graph: GraphData | null | undefined,
  identity: Identity | null | undefined,
): string | null {
  const nodes = graph?.nodes ?? [];
  const self = nodes.find(
    (n) => graph?.entity_fields?.[n.id]?.self?.trim().toLowerCase() === "true",
  );
  if (self) return self.id;
  const uid = identity?.user_id?.trim().toLowerCase();
  return uid && nodes.some((n) => n.id === uid) ? uid : null;
}

// The Thoughts screen: the graph's thoughts (edit/thoughtIndex) grouped by type (the
// capture types first, in their order, then the others by name), each group newest first.
import { THOUGHT_TYPES } from "../../edit/types";
import { capturedMs } from "../../edit/thoughtTime";
import type { HostedThought } from "../../edit/thoughtIndex";

export interface ThoughtGroup {
  type: string;
  items: HostedThought[];
}

export function thoughtGroups(
  all: readonly HostedThought[],
  filter: string | null,
): ThoughtGroup[] {
  const byType = new Map<string, HostedThought[]>();
  for (const h of all) {
    const type = h.thought.type || "note";
    if (filter && type !== filter) continue;
    const list = byType.get(type) ?? [];
    list.push(h);
    byType.set(type, list);
  }
  const capture = THOUGHT_TYPES as readonly string[];
  const types = [
    ...capture.filter((k) => byType.has(k)),
    ...[...byType.keys()].filter((k) => !capture.includes(k)).sort(),
  ];
  return types.map((type) => ({
    type,
    items: (byType.get(type) ?? [])
      .map((h, i) => ({ h, i }))
      .sort((a, b) => capturedMs(b.h.thought) - capturedMs(a.h.thought) || a.i - b.i)
      .map(({ h }) => h),
  }));
}

/** The "Type" menu: each type with its count, in group order. */
export function typeCounts(all: readonly HostedThought[]): Array<{ type: string; count: number }> {
  return thoughtGroups(all, null).map((g) => ({ type: g.type, count: g.items.length }));
}

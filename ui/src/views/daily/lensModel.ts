// What a lens shows: its one-line summary and the `match` request it runs.
import type { MatchParams } from "../../engine/operations";
import { DEFAULT_LENSES, type Lens } from "../../app/lenses";
import type { GraphData } from "../../engine/types";
import { thoughtsMatching, type HostedThought } from "../../edit/thoughtIndex";
import { typeName } from "../../widgets/thoughts/labels";

type T = (key: string, vars?: Record<string, string | number>) => string;

/** "Thinking · question · open · in Alpha", or "everything". */
export function lensSummary(lens: Lens, t?: T): string {
  const tr = (key: string, en: string, vars?: Record<string, string>) =>
    t ? t(key, vars) : vars ? en.replace(/\{(\w+)\}/g, (_, k: string) => vars[k] ?? "") : en;
  const parts: string[] = [];
  if (lens.layer === "knowing") parts.push(tr("lens.layer.knowing", "Thinking"));
  if (lens.layer === "subject") parts.push(tr("lens.layer.subject", "Fact"));
  if (lens.type) parts.push(t ? typeName(t, lens.type).toLowerCase() : lens.type);
  if (lens.open) parts.push(tr("lens.open", "open"));
  if (lens.project) parts.push(tr("lens.in", "in {project}", { project: lens.project }));
  return parts.length ? parts.join(" · ") : tr("lens.everything", "everything");
}

export function lensQuery(lens: Lens, spaceId: string): MatchParams {
  const q: MatchParams = { space_id: spaceId, limit: 200 };
  if (lens.type) q.type = lens.type;
  if (lens.layer) q.layer = lens.layer;
  if (lens.open) q.flags = ["open"];
  if (lens.project) q.in_endeavor = lens.project;
  return q;
}

/** A built-in lens keeps its name in the reader's language until it is renamed. */
export function lensName(lens: Lens, t: T): string {
  const builtin = DEFAULT_LENSES.find((d) => d.id === lens.id);
  return builtin && builtin.name === lens.name ? t(`lens.builtin.${lens.id}`) : lens.name;
}

/**
 * The thoughts a lens shows beside the entities `match` finds: same type, open when the
 * lens asks for open, and with a project, only thoughts kept on it or mentioning it.
 */
export function lensThoughts(graph: GraphData | null | undefined, lens: Lens): HostedThought[] {
  const found = thoughtsMatching(graph, { type: lens.type, open: lens.open, layer: lens.layer });
  if (!lens.project) return found;
  const named = new Set(
    (graph?.nodes ?? [])
      .filter((n) => n.label === lens.project || n.id === lens.project)
      .map((n) => n.id),
  );
  return found.filter(
    (h) => named.has(h.hostId) || (h.thought.mentions ?? []).some((m) => named.has(m)),
  );
}

// What a lens shows: its one-line summary and the `match` request it runs.
import type { MatchParams } from "../../engine/operations";
import type { Lens } from "../../app/lenses";

type T = (key: string, vars?: Record<string, string | number>) => string;

/** "Thinking · question · open · in Alpha", or "everything". */
export function lensSummary(lens: Lens, t?: T): string {
  const tr = (key: string, en: string, vars?: Record<string, string>) =>
    t ? t(key, vars) : vars ? en.replace(/\{(\w+)\}/g, (_, k: string) => vars[k] ?? "") : en;
  const parts: string[] = [];
  if (lens.layer === "knowing") parts.push(tr("lens.layer.knowing", "Thinking"));
  if (lens.layer === "subject") parts.push(tr("lens.layer.subject", "Fact"));
  if (lens.type) parts.push(lens.type);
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

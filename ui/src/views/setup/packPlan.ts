// What applying a schema pack does to a space: one step per type and per edge label, the
// ones the space already defines skipped, so a second run writes nothing.
import { edgeSchemaUpsert, schemaUpsert, type Rendered } from "../../edit/operations";
import { errorText } from "../../edit/errorText";
import type { EdgeDef } from "../../edit/schema";
import type { TypeDef } from "../../edit/types";
import type { SchemaPack } from "./schemaPacks";

export interface PackStep {
  kind: "type" | "edge";
  key: string;
  /** Null for a skipped step: it still counts towards done. */
  rendered: Rendered | null;
}

/** Types are skipped when the space's effective list has the key already. */
export function typeExists(types: readonly TypeDef[], key: string): boolean {
  return types.some((t) => t.key === key);
}

export function packPlan(
  pack: SchemaPack,
  types: readonly TypeDef[],
  spaceEdges: readonly EdgeDef[],
): PackStep[] {
  const typeSteps = pack.types.map<PackStep>((t) => ({
    kind: "type",
    key: t.key,
    rendered: typeExists(types, t.key) ? null : schemaUpsert(t),
  }));
  // Only the space's own "_edge_" entities count: built-in vocabulary is not a definition.
  const edgeSteps = pack.edges.map<PackStep>((e) => ({
    kind: "edge",
    key: e.key,
    rendered: spaceEdges.some((d) => d.key === e.key) ? null : edgeSchemaUpsert(e),
  }));
  return [...typeSteps, ...edgeSteps];
}

/** How many of the pack's types the space does not have yet. */
export function newTypeCount(pack: SchemaPack, types: readonly TypeDef[]): number {
  return pack.types.filter((t) => !typeExists(types, t.key)).length;
}

export type ApplyOutcome = { ok: true; written: number } | { ok: false; message: string };

/**
 * Walks the plan one commit at a time, reporting done after every step (skipped ones too).
 * A refusal or a failed commit stops the walk; what was committed stays.
 */
export async function applyPlan(
  steps: readonly PackStep[],
  commit: (rendered: Rendered) => Promise<void>,
  progress: (done: number) => void,
): Promise<ApplyOutcome> {
  let written = 0;
  for (const [i, step] of steps.entries()) {
    if (step.rendered) {
      if (!step.rendered.ok) return { ok: false, message: step.rendered.message };
      try {
        await commit(step.rendered);
      } catch (e) {
        return { ok: false, message: errorText(e) };
      }
      written++;
    }
    progress(i + 1);
  }
  return { ok: true, written };
}

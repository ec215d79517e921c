// Sends rendered edit operations to the engine, one commit after another. A failure
// stops the sequence (the commits before it stay) and is returned as the engine's own
// message; views reload once after the last commit ("zephol:captured").
import { EVENTS, dispatch } from "../app/events";
import type { EngineClient } from "../engine/client";
import type { CommitResult } from "../engine/records";
import type { Rendered } from "./operations";

export type CommitOutcome =
  | { ok: true; results: CommitResult[] }
  | { ok: false; message: string; done: number; results: CommitResult[] };

export async function commitAll(
  engine: EngineClient,
  rendered: readonly Rendered[],
  spaceId?: string | null,
  announce = true,
): Promise<CommitOutcome> {
  // Nothing is sent when any operation of the gesture fails its checks.
  for (const r of rendered)
    if (!r.ok) return { ok: false, message: r.message, done: 0, results: [] };
  const results: CommitResult[] = [];
  for (const r of rendered) {
    if (!r.ok) continue;
    try {
      results.push(await engine.commit({ ...r.record, ...(spaceId ? { space_id: spaceId } : {}) }));
    } catch (e) {
      if (announce && results.length > 0) dispatch(EVENTS.captured);
      return {
        ok: false,
        message: e instanceof Error ? e.message : String(e),
        done: results.length,
        results,
      };
    }
  }
  if (announce) dispatch(EVENTS.captured);
  return { ok: true, results };
}

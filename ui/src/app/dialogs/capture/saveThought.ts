// The thought capture after the dialog has let go: show the thought at once, commit it,
// then mark the continued thought. A failure is handed back with what the person typed.
import { EVENTS, dispatch } from "../../events";
import type { EngineClient } from "../../../engine/client";
import type { Thought } from "../../../engine/types";
import { commitAll } from "../../../edit/commit";
import type { CommitRecord } from "../../../edit/operations";
import type { OptimisticThought } from "../../../edit/thoughtEdits";
import type { ContinuationFailure, ThoughtDraft } from "./request";

export interface ThoughtCapture {
  hostId: string;
  thought: Thought;
  record: CommitRecord;
  /** The continued thought re-committed with a then-line naming the new one. */
  continuation: { id: string; title: string; record: CommitRecord } | null;
  draft: ThoughtDraft;
  spaceId: string | null;
}

export interface CaptureHandlers {
  failed: (draft: ThoughtDraft, message: string) => void;
  continuationFailed: (failure: ContinuationFailure) => void;
}

export function showOptimistic(c: ThoughtCapture): void {
  const detail: OptimisticThought = { host: c.hostId, thought: c.thought };
  dispatch(EVENTS.thinkOptimistic, detail);
}

export async function commitCapture(
  engine: EngineClient,
  c: ThoughtCapture,
  on: CaptureHandlers,
): Promise<void> {
  const first = await commitAll(engine, [{ ok: true, record: c.record }], c.spaceId, false);
  if (!first.ok) {
    const detail: OptimisticThought = { host: c.hostId, thought: c.thought };
    dispatch(EVENTS.thinkOptimisticRemove, detail);
    on.failed(c.draft, first.message);
    return;
  }
  if (c.continuation) {
    const cont = c.continuation;
    const second = await commitAll(engine, [{ ok: true, record: cont.record }], c.spaceId, false);
    if (!second.ok)
      on.continuationFailed({
        continueId: cont.id,
        newId: c.thought.id,
        title: cont.title,
        message: second.message,
        record: cont.record,
      });
  }
  dispatch(EVENTS.captured, { id: c.hostId, space: c.spaceId });
}

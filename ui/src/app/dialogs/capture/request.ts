import type { CommitRecord } from "../../../edit/operations";

// What the capture dialog is opened with: a host entity, a type, a thought to continue,
// and — when a capture failed after the dialog closed — what the person typed and why it
// failed, so that nothing typed is lost.

export interface ThoughtDraft {
  title: string;
  /** The detail as the editor shows it ("@label" for chips). */
  detail: string;
  /** Labels inserted as chips, written back as "@[[label]]" on save. */
  labels: string[];
  type: string;
  status: string;
  due: string;
  continueId: string | null;
}

export interface ContinuationFailure {
  /** The continued thought, the new thought's id, the engine's message. */
  continueId: string;
  newId: string;
  title: string;
  message: string;
  /** The continued thought's commit, to try again. */
  record: CommitRecord;
}

export interface CaptureRequest {
  /** The entity the thought is about; hides the mode switch. */
  hostId?: string;
  /** The thought type chosen at first (one of the six capture types). */
  type?: string;
  /** A thought the new one continues. */
  continueId?: string;
  draft?: ThoughtDraft;
  error?: string;
  continuationFailed?: ContinuationFailure;
}

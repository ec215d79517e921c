// Answers of the engine methods the screens read: retrieval cards, history trails and
// the results of writes. The frame's own records stay in types.ts.

export interface Stub {
  rel: string;
  target_id: string;
  target_label: string;
  target_type: string;
  direction: "parent" | "child" | "neighbor";
}

export interface Provenance {
  commit: string;
  author: string;
  time: string;
}

export interface Card {
  id: string;
  label: string;
  type: string;
  layer: "subject" | "knowing";
  fields?: Record<string, string>;
  stubs?: Stub[];
  provenance?: Provenance;
  flags?: Array<"open" | "contradicted" | "superseded">;
  source?: string;
  phase?: string;
}

export interface RetrievalResult {
  cards: Card[];
  meta?: Record<string, unknown>;
}

export interface HistoryCommit {
  commit: string;
  author: string;
  time: string;
  subject: string;
}

export interface HistoryResult {
  entity: string;
  commits: HistoryCommit[];
}

export interface FieldTrailEntry {
  commit: string;
  author: string;
  time: string;
  value: string;
}

export interface FieldHistoryResult {
  entity: string;
  fields: Record<string, { latest: FieldTrailEntry | null; history: FieldTrailEntry[] }>;
}

export interface CommitResult {
  sha: string;
  warnings?: string[];
}

export interface CommitStructuredResult {
  sha: string;
  entity_id?: string;
}

export interface MergeResult extends CommitResult {
  canonical_id: string;
  merged_id: string;
}

export interface ParentCandidate {
  id: string;
  label: string;
  type: string;
  role: "derived-from" | "closes";
  score: number;
}

export interface LogEntry {
  sha: string;
  subject: string;
  body?: string;
  headers?: Record<string, string>;
  time?: string;
  parents?: string[];
  author_name?: string;
  author_email?: string;
}

export interface FederatedHit {
  space_id: string;
  id: string;
  label: string;
  type: string;
  layer: string;
  snippet: string;
}

export interface SemanticStatus {
  state: string;
  model?: string;
  pref?: string;
}

/** A proposal waiting in a space's queue (crystallization.list). */
export interface Proposal {
  id: string;
  type: string;
  title: string;
  body?: string;
  source?: string;
  context?: string;
  parents?: Array<{ role: string; target: string }>;
  reason_gated?: string;
  repair_hint?: string;
  candidates?: string[];
  created_at?: string;
}

export interface ProposalList {
  items: Proposal[];
  count: number;
}

export interface ConfirmParams {
  space_id: string;
  id: string;
  edits?: { title?: string; body?: string; type?: string };
  merge_into?: string;
  parents?: Array<{ role: string; target: string }>;
}

export interface ConfirmResult {
  ok: boolean;
  sha: string;
  entity_label: string;
  entity_type: string;
  merged_into: string | null;
  remaining: number;
}

// The engine's methods as the interface uses them: one entry per method name with the
// parameters it takes and the answer it gives. `call<K>` in client.ts is checked
// against this map, so a screen cannot send a wrong parameter or misread an answer.
import type {
  CommitResult,
  ConfirmParams,
  ConfirmResult,
  CommitStructuredResult,
  FederatedHit,
  FieldHistoryResult,
  HistoryResult,
  LogEntry,
  MergeResult,
  ParentCandidate,
  ProposalList,
  RetrievalResult,
  SemanticStatus,
} from "./records";
import type {
  BootstrapResult,
  CloneResult,
  EndeavorsResult,
  ExportedPack,
  ImportedSpace,
  Invite,
  PackEntry,
  PackPreview,
  Seal,
  Whoami,
  GraphData,
  Identity,
  RemoteStatus,
  SpaceEntry,
  SpaceStatus,
  SyncResult,
} from "./types";

type Space = { space_id?: string };
/** Answers the screens do not read member by member yet. */
type Opaque = Record<string, unknown>;

export interface CommitParams extends Space {
  subject: string;
  headers: Record<string, string>;
  body: string;
}

export interface CommitStructuredParams extends Space {
  entity: string;
  type?: string;
  fields?: Record<string, string>;
  parents?: Array<{ role: string; target: string }>;
  body?: string;
  override?: boolean;
}

/** One move of an endeavour, dated by the oldest commit that wrote it. */
export interface ReasoningNode {
  id: string;
  label: string;
  type: string;
  flags?: string[];
  created_at?: string;
  created_sha?: string;
}

export interface ProjectReasoning {
  endeavor: { id: string; label: string; type: string } | null;
  nodes: ReasoningNode[];
  edges: Array<{ source: string; target: string; role: string }>;
}

export interface MatchParams extends Space {
  type?: string;
  layer?: string;
  flags?: string[];
  role?: string;
  target_type?: string;
  in_endeavor?: string;
  limit?: number;
}

/** One AI tool as connect.detect_all reports it; `connected` null for command-line tools. */
export interface ToolStatus {
  tool_name: string;
  installed?: boolean;
  connected?: boolean | null;
  stale?: boolean;
  config_path?: string | null;
}

export interface Operations {
  "config.get_active_space": { params: Record<string, never>; result: string };
  "config.set_active_space": { params: { space_id: string }; result: string };
  "config.get_identity": { params: Record<string, never>; result: Identity };
  "config.set_identity": { params: { user_name: string }; result: Identity };
  "space.list": { params: Record<string, never>; result: SpaceEntry[] };
  "space.create": {
    params: { space_id: string; name: string };
    result: { space_id: string; path: string };
  };
  "space.delete": { params: { space_id: string; confirm_name: string }; result: Opaque };
  "space.bootstrap_identity": { params: Record<string, never>; result: BootstrapResult };
  "space.status": { params: Space; result: SpaceStatus };
  "space.head": { params: Space; result: { head_sha: string } };
  "space.log": { params: Space & { limit?: number }; result: LogEntry[] };
  "space.commit": { params: CommitParams; result: CommitResult };
  "space.commit_structured": { params: CommitStructuredParams; result: CommitStructuredResult };
  "space.branches": {
    params: { space_id: string };
    result: { branches: string[]; current: string };
  };
  "space.checkout": {
    params: { space_id: string; branch: string; create?: boolean };
    result: Opaque;
  };
  "space.merge": { params: { space_id: string; from_branch: string }; result: Opaque };
  "space.attach_remote": { params: { space_id: string; git_url: string }; result: Opaque };
  "space.clone_remote": {
    params: { space_id: string; git_url: string; name: string };
    result: CloneResult;
  };
  "space.git_sync": { params: { space_id: string }; result: SyncResult };
  "space.remote_status": { params: { space_id: string }; result: RemoteStatus };
  "remote.sync": { params: Space; result: SyncResult };
  "connect.detect_all": {
    params: Record<string, never>;
    /** `server`: the command line a tool runs to start this engine. */
    result: { tools: ToolStatus[]; server?: { program: string; args: string[] } };
  };
  /** The injector's report; one starting with "[!]" says the tool was not configured. */
  "connect.inject": { params: { tool_name: string }; result: string };
  "pack.export": { params: Space & { out_path?: string }; result: ExportedPack };
  "pack.list": { params: Record<string, never>; result: { packs: PackEntry[]; dir: string } };
  "pack.preview": { params: { path: string }; result: PackPreview };
  "pack.import_as_space": { params: { path: string; space_id?: string }; result: ImportedSpace };
  "pack.verify": { params: { path: string }; result: Seal };
  "identity.whoami": { params: Record<string, never>; result: Whoami };
  "ai.set_key": { params: { key: string }; result: { present: boolean } };
  "ai.key_status": { params: Record<string, never>; result: { present: boolean } };
  "brief.generate": { params: { context: string }; result: { text: string } };
  "invite.create": { params: { space_id: string; out_path: string }; result: { path: string } };
  "invite.read": { params: { path: string }; result: Invite };
  "crystallization.propose": { params: Opaque; result: Opaque };
  "crystallization.list": { params: Space; result: ProposalList };
  "crystallization.confirm": { params: ConfirmParams; result: ConfirmResult };
  "crystallization.reject": {
    params: { space_id: string; id: string };
    result: { ok: boolean; remaining: number };
  };
  "search.federated": {
    params: { query: string; k?: number; per_space?: number; active_space?: string };
    result: { hits: FederatedHit[] };
  };
  "semantic.status": { params: Record<string, never>; result: SemanticStatus };
  "semantic.set_model": { params: { mode: string }; result: { ok: boolean; mode: string } };
  "graph.data": { params: Space; result: GraphData };
  "graph.search": { params: Space & { query?: string }; result: string };
  "graph.decision_chain": { params: Space & { limit?: number }; result: Opaque[] };
  "graph.find": { params: Space & { query: string; k?: number }; result: RetrievalResult };
  "graph.match": { params: MatchParams; result: RetrievalResult };
  "graph.anchors": { params: Space & { limit?: number }; result: RetrievalResult };
  "graph.recall_facts": { params: Space & { entity: string }; result: RetrievalResult };
  "graph.recall_why": {
    params: Space & { entity: string; depth?: number };
    result: RetrievalResult;
  };
  "graph.recall_open": { params: Space; result: RetrievalResult };
  "graph.recall_conflicts": { params: Space & { entity?: string }; result: RetrievalResult };
  "graph.expand": { params: Space & { entity_id: string }; result: RetrievalResult };
  "graph.history": { params: Space & { entity: string }; result: HistoryResult };
  "graph.field_history": { params: Space & { entity: string }; result: FieldHistoryResult };
  "graph.reasoning_dag": { params: Space; result: Opaque };
  "graph.worldline": { params: Space; result: Opaque };
  "graph.reasoning_endeavors": { params: Space; result: EndeavorsResult };
  "graph.project_reasoning": {
    params: Space & { endeavor_id: string };
    result: ProjectReasoning;
  };
  "graph.suggest_parents": {
    params: Space & { text: string; k?: number; exclude_id?: string; new_type?: string };
    result: { candidates: ParentCandidate[] };
  };
  "graph.merge_entities": {
    params: Space & { canonical: string; duplicate: string };
    result: MergeResult;
  };
}

export type OpName = keyof Operations;
export type ParamsOf<K extends OpName> = Operations[K]["params"];
export type ResultOf<K extends OpName> = Operations[K]["result"];

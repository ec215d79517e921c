// Records the frame reads from the engine. Screens add their own as they need them.

export interface SpaceEntry {
  space_id: string;
  name: string;
  is_active: boolean;
}

export interface SpaceStatus {
  space_id: string;
  branch?: string;
  quality?: number;
  commit_count?: number;
  blockers?: unknown[];
  head_sha?: string;
}

export interface Identity {
  user_id?: string;
  user_name?: string;
  user_email?: string;
  agent_id?: string;
}

export interface BootstrapResult {
  space_id: string;
  path?: string;
  created: boolean;
}

export interface EndeavorPart {
  id: string;
  label: string;
  type?: string;
  done?: boolean;
  status?: string;
  open?: boolean;
  favorite?: boolean;
}

export interface Endeavor {
  id: string;
  label: string;
  type: string;
  status?: string;
  parts?: EndeavorPart[];
  parts_done?: number;
  parts_total?: number;
  decisions?: number;
  open?: number;
}

export interface EndeavorsResult {
  endeavors?: Endeavor[];
  unfiled?: number;
}

export interface GraphNode {
  id: string;
  /** The entity's canonical name; a ">>label:" override shows only in entity_fields. */
  label: string;
  type?: string;
  sigil?: string;
  references?: number;
  container?: string | null;
  /** The time of the entity's newest dated field write; null when none is dated. */
  updated?: string | null;
}

export interface GraphEdge {
  source: string;
  target: string;
  label?: string;
  kind?: string;
}

/** A typed thought as the graph returns it; "id" may be empty for old blocks. */
export interface Thought {
  id: string;
  type: string;
  body: string;
  author: string;
  at: string;
  status: string;
  due: string;
  mentions: string[];
  then: string[];
  /** The time of the thought's first version; "at" is the time of its latest. */
  created?: string;
}

export interface GraphData {
  nodes?: GraphNode[];
  edges?: GraphEdge[];
  entity_fields?: Record<string, Record<string, string>>;
  /** Only fields whose tier is not "open". */
  entity_field_visibility?: Record<string, Record<string, string>>;
  /** Host entity id to its thoughts, newest first. */
  entity_thinks?: Record<string, Thought[]>;
}

export interface RemoteStatus {
  status?: string;
  remote?: string;
  branch?: string;
  ahead?: number;
  behind?: number;
  /** false when the remote could not be reached: the counts are from the last fetch. */
  fetched?: boolean;
}

export interface SyncResult {
  status?: string;
  pull?: {
    status?: string;
    message?: string;
    /** Commits taken in from the remote, and the files they changed here. */
    merged_commits?: number;
    changed_files?: string[];
    conflicts?: string[];
  };
  push?: { status?: string; message?: string; detail?: string };
  pull_error?: string;
  push_error?: string;
}

/** `space.clone_remote`: the clone result, or the space that was already here. */
export interface CloneResult {
  space_id?: string;
  path?: string;
  message?: string;
  already_joined?: boolean;
}

export interface PackStats {
  entities?: number;
  edges?: number;
  [key: string]: unknown;
}

export interface ExportedPack {
  path: string;
  filename: string;
  dir: string;
  size: number;
  stats?: PackStats;
  signed_by?: string;
}

export interface PackEntry {
  path: string;
  filename: string;
  name: string;
  owner?: string;
  size: number;
  stats?: PackStats;
}

export interface PackPreview {
  namespace: string;
  graph: GraphData;
  stats?: PackStats;
}

/** How a pack's signature checks out. */
export interface Seal {
  signed: boolean;
  valid: boolean;
  signed_by: string | null;
}

export interface ImportedSpace {
  space_id: string;
  name?: string;
  shards?: number;
  sha?: string;
  seal?: Seal;
}

export interface Invite {
  format?: string;
  space_id: string;
  name?: string;
  git_url: string;
  invited_by?: { name?: string; zephol_id?: string };
  created?: string;
}

export interface Whoami {
  pubkey?: string;
  fingerprint?: string;
  user_name?: string;
}

/** The shell's hosted-workspace settings; the token itself never reaches the page. */
export interface CloudConfig {
  configured: boolean;
  base_url: string;
  keyring: boolean;
  signed_in: boolean;
}

export interface CloudSignInAnswer {
  ok: boolean;
  reason?: string;
  email?: string;
  org?: string;
  workspace_id?: string;
}

export interface CloudWorkspace {
  workspace_id: string;
  org: string;
  role: string;
}

export interface CloudWorkspacesAnswer {
  ok: boolean;
  workspaces?: CloudWorkspace[];
}

export interface CloudSwitchAnswer {
  ok: boolean;
  org?: string;
}

export interface CloudUploadAnswer {
  ok: boolean;
  pack_id?: string;
  name?: string;
  reason?: string;
  message?: string;
}

export interface ConnectionRecord {
  message?: string;
  [key: string]: unknown;
}

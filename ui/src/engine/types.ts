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
  label: string;
  type?: string;
  sigil?: string;
  references?: number;
}

export interface GraphData {
  nodes?: GraphNode[];
  edges?: Array<{ source: string; target: string; label?: string; kind?: string }>;
  entity_fields?: Record<string, Record<string, string>>;
  entity_thinks?: Record<string, unknown[]>;
}

export interface RemoteStatus {
  status?: string;
  remote?: string;
  branch?: string;
  ahead?: number;
  behind?: number;
}

export interface SyncResult {
  status?: string;
  pull?: { status?: string; message?: string };
  push?: { status?: string; message?: string };
}

export interface ConnectionRecord {
  message?: string;
  [key: string]: unknown;
}

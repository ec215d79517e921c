// The engine client: the only code that talks to the shell. `call` sends one engine
// method through the shell command call_sidecar, reading through a 20 s cache; around it
// sit the named operations the screens use.
import type { Args, Shell } from "../shell/adapter";
import { ACTIVE, CACHED_METHODS, ReadCache, cacheKey, spaceOf } from "./cache";
import type {
  BootstrapResult,
  ConnectionRecord,
  EndeavorsResult,
  GraphData,
  Identity,
  RemoteStatus,
  SpaceEntry,
  SpaceStatus,
  SyncResult,
} from "./types";

type Json = unknown;

/** Drops the keys whose value is undefined: optional arguments are left out. */
function params(values: Record<string, unknown>): Args {
  const out: Args = {};
  for (const [k, v] of Object.entries(values)) if (v !== undefined) out[k] = v;
  return out;
}

function messageOf(record: ConnectionRecord): string {
  return typeof record?.message === "string" ? record.message : "";
}

export interface EngineClientOptions {
  now?: () => number;
}

export function createEngineClient(shell: Shell, options: EngineClientOptions = {}) {
  const cache = new ReadCache(options.now);
  // The active space as this page last learned it; a write that names no space is a
  // write to this one.
  let activeSpaceId: string | null = null;

  function noteActive(id: string | null | undefined) {
    if (typeof id === "string") activeSpaceId = id === "" ? null : id;
  }

  async function call<T = Json>(method: string, p: Args = {}): Promise<T> {
    if (CACHED_METHODS.has(method)) {
      const key = cacheKey(method, p);
      const hit = cache.get(key);
      if (hit) return hit.value as T;
      const value = await shell.invoke<T>("call_sidecar", { method, params: p });
      cache.set(key, spaceOf(p), value);
      return value;
    }
    const value = await shell.invoke<T>("call_sidecar", { method, params: p });
    if (method === "config.set_active_space") {
      cache.clear();
      noteActive(p.space_id as string);
    } else {
      // A successful write drops what it may have changed: the space it names and the
      // "_active" reads, and — when it names no space — the active space's reads too,
      // which are the same data under its explicit id.
      const named = spaceOf(p);
      if (named !== ACTIVE) cache.dropSpace(named);
      else if (activeSpaceId) cache.dropSpace(activeSpaceId);
      cache.dropSpace(ACTIVE);
    }
    return value;
  }

  const S = (space_id?: string) => params({ space_id });

  return {
    call,
    /** Tells the client which space is active (learned from the start-up sequence). */
    setActiveSpaceHint: noteActive,
    get activeSpaceHint() {
      return activeSpaceId;
    },
    /** Drops every cached read (a new engine process, a manual refresh). */
    clearCache: () => cache.clear(),

    getActiveSpace: async () => {
      const id = await call<string>("config.get_active_space");
      noteActive(id);
      return id;
    },
    setActiveSpace: (space_id: string) => call<string>("config.set_active_space", { space_id }),
    getIdentity: () => call<Identity>("config.get_identity"),
    listSpaces: async () => {
      const list = await call<SpaceEntry[]>("space.list");
      const active = Array.isArray(list) ? list.find((s) => s.is_active) : undefined;
      noteActive(active ? active.space_id : "");
      return Array.isArray(list) ? list : [];
    },
    createSpace: (space_id: string, name: string) =>
      call<{ space_id: string; path: string }>("space.create", { space_id, name }),
    deleteSpace: (space_id: string, confirm_name: string) =>
      call<Json>("space.delete", { space_id, confirm_name }),
    bootstrapIdentity: async () => {
      const r = await call<BootstrapResult>("space.bootstrap_identity");
      noteActive(r?.space_id);
      return r;
    },
    detectTools: () => call<Json>("connect.detect_all"),
    connectTool: (tool_name: string) => call<Json>("connect.inject", { tool_name }),
    getStatus: (space_id?: string) => call<SpaceStatus>("space.status", S(space_id)),
    getLog: (space_id?: string, limit = 50) =>
      call<Json[]>("space.log", params({ space_id, limit })),
    commit: (record: Args) => call<Json>("space.commit", record),
    exportPack: (space_id?: string, out_path?: string) =>
      call<Json>("pack.export", params({ space_id, out_path })),
    listPacks: () => call<Json>("pack.list"),
    previewPack: (path: string) => call<Json>("pack.preview", { path }),
    importPackAsSpace: (path: string, space_id?: string) =>
      call<Json>("pack.import_as_space", params({ path, space_id })),
    verifyPack: (path: string) => call<Json>("pack.verify", { path }),
    identityWhoami: () => call<Json>("identity.whoami"),
    aiSetKey: (key: string) => call<Json>("ai.set_key", { key }),
    aiKeyStatus: () => call<Json>("ai.key_status"),
    briefGenerate: (context: string) => call<Json>("brief.generate", { context }),
    inviteCreate: (space_id: string, out_path: string) =>
      call<Json>("invite.create", { space_id, out_path }),
    inviteRead: (path: string) => call<Json>("invite.read", { path }),
    searchFederated: (query: string, k = 12, active_space?: string) =>
      call<Json>("search.federated", params({ query, k, active_space })),
    getGraphData: (space_id?: string) => call<GraphData>("graph.data", S(space_id)),
    search: (query: string, space_id?: string) =>
      call<Json>("graph.search", params({ query, space_id })),
    getDecisionChain: (space_id?: string, limit = 10) =>
      call<Json>("graph.decision_chain", params({ space_id, limit })),
    listBranches: (space_id: string) =>
      call<{ branches: string[]; current: string }>("space.branches", { space_id }),
    checkoutBranch: (space_id: string, branch: string, create = true) =>
      call<Json>("space.checkout", { space_id, branch, create }),
    mergeBranch: (space_id: string, from_branch: string) =>
      call<Json>("space.merge", { space_id, from_branch }),
    sync: (space_id?: string) => call<Json>("remote.sync", S(space_id)),
    attachRemote: (space_id: string, git_url: string) =>
      call<Json>("space.attach_remote", { space_id, git_url }),
    cloneRemoteSpace: (space_id: string, git_url: string, name: string) =>
      call<Json>("space.clone_remote", { space_id, git_url, name }),
    gitSync: (space_id: string) => call<SyncResult>("space.git_sync", { space_id }),
    remoteStatus: (space_id: string) => call<RemoteStatus>("space.remote_status", { space_id }),
    proposeCrystallization: (record: Args) => call<Json>("crystallization.propose", record),
    listCrystallizations: (space_id?: string) => call<Json>("crystallization.list", S(space_id)),
    confirmCrystallization: (record: Args) => call<Json>("crystallization.confirm", record),
    rejectCrystallization: (record: Args) => call<Json>("crystallization.reject", record),
    find: (query: string, k = 5, space_id?: string) =>
      call<Json>("graph.find", params({ query, k, space_id })),
    semanticStatus: () => call<Json>("semantic.status"),
    semanticSetModel: (mode: string) => call<Json>("semantic.set_model", { mode }),
    match: (query: Args, space_id?: string) =>
      call<Json>("graph.match", params({ ...query, space_id })),
    anchors: (limit = 300, space_id?: string) =>
      call<Json>("graph.anchors", params({ limit, space_id })),
    recallFacts: (entity: string, space_id?: string) =>
      call<Json>("graph.recall_facts", params({ entity, space_id })),
    recallWhy: (entity: string, depth = 6, space_id?: string) =>
      call<Json>("graph.recall_why", params({ entity, depth, space_id })),
    recallOpen: (space_id?: string) => call<Json>("graph.recall_open", S(space_id)),
    recallConflicts: (entity?: string, space_id?: string) =>
      call<Json>("graph.recall_conflicts", params({ entity, space_id })),
    expand: (entity_id: string, space_id?: string) =>
      call<Json>("graph.expand", params({ entity_id, space_id })),
    history: (entity: string, space_id?: string) =>
      call<Json>("graph.history", params({ entity, space_id })),
    fieldHistory: (entity: string, space_id?: string) =>
      call<Json>("graph.field_history", params({ entity, space_id })),
    reasoningDag: (space_id?: string) => call<Json>("graph.reasoning_dag", S(space_id)),
    worldline: (space_id?: string) => call<Json>("graph.worldline", S(space_id)),
    reasoningEndeavors: (space_id?: string) =>
      call<EndeavorsResult>("graph.reasoning_endeavors", S(space_id)),
    projectReasoning: (endeavor_id: string, space_id?: string) =>
      call<Json>("graph.project_reasoning", params({ endeavor_id, space_id })),
    suggestParents: (text: string, k = 4, new_type?: string, space_id?: string) =>
      call<Json>("graph.suggest_parents", params({ text, k, new_type, space_id })),
    commitStructured: (args: {
      entity: string;
      type?: string;
      fields?: Record<string, string>;
      parents?: Array<{ role: string; target: string }>;
      body?: string;
      override?: boolean;
      space_id?: string;
    }) =>
      call<{ entity_id?: string }>(
        "space.commit_structured",
        params({ ...args, override: args.override ? true : undefined }),
      ),
    mergeEntities: (canonical: string, duplicate: string, space_id?: string) =>
      call<Json>("graph.merge_entities", params({ canonical, duplicate, space_id })),

    // The shell's own connector commands.
    injectConnection: async (toolName: string) =>
      messageOf(await shell.invoke<ConnectionRecord>("native_connect", { toolName })),
    connectAll: () => shell.invoke<ConnectionRecord[]>("native_connect_all"),
    getConnectionStatus: (toolName: string) =>
      shell.invoke<Json>("native_check_connection", { toolName }),
    disconnectConnection: async (toolName: string) =>
      messageOf(await shell.invoke<ConnectionRecord>("native_disconnect", { toolName })),

    // Other shell facilities.
    takePendingSouls: () => shell.invoke<string[]>("take_pending_souls"),
    readPackB64: (path: string) => shell.invoke<string>("read_pack_b64", { path }),
    nativeFileDialog: (args: Args) =>
      shell.invoke<string | string[] | null>("native_file_dialog", args),
    onEvent: (event: string, handler: (payload: unknown) => void) => shell.listen(event, handler),
    insideShell: shell.insideShell,
  };
}

export type EngineClient = ReturnType<typeof createEngineClient>;

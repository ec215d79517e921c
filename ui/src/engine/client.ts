// The engine client: the only code that talks to the shell. `call` sends one engine
// method through the shell command call_sidecar, reading through a 20 s cache; around it
// sit the named operations the screens use.
import type { Args, Shell } from "../shell/adapter";
import type {
  CommitParams,
  CommitStructuredParams,
  MatchParams,
  OpName,
  ParamsOf,
  ResultOf,
} from "./operations";
import { ACTIVE, CACHED_METHODS, READ_ONLY_METHODS, ReadCache, cacheKey, spaceOf } from "./cache";
import type { ConfirmParams } from "./records";
import type {
  CloudConfig,
  CloudSignInAnswer,
  CloudSwitchAnswer,
  CloudUploadAnswer,
  CloudWorkspacesAnswer,
  ConnectionRecord,
} from "./types";

type Json = unknown;

export interface CallOptions {
  /** Skips the 20 s read cache (views that poll); the answer still refreshes it. */
  fresh?: boolean;
}

/** Drops the keys whose value is undefined: optional arguments are left out. */
function params<T extends object>(values: T): T {
  const out: Args = {};
  for (const [k, v] of Object.entries(values)) if (v !== undefined) out[k] = v;
  return out as T;
}

function messageOf(record: ConnectionRecord): string {
  return typeof record?.message === "string" ? record.message : "";
}

export interface EngineClientOptions {
  now?: () => number;
}

export function createEngineClient(shell: Shell, options: EngineClientOptions = {}) {
  const cache = new ReadCache(options.now);
  // The last answer of every cached read, kept for the page's lifetime: a view shows it
  // at once and replaces it when the fresh answer arrives.
  const kept = new Map<string, unknown>();
  // Reads on their way, shared by identical reads that start meanwhile: several views
  // asking for the same large answer at start-up make one trip, not several.
  const inFlight = new Map<string, Promise<unknown>>();
  // Bumped by every call that may change memory and by a space switch: a read begun
  // before it may hold what the call changed, so it neither fills the cache nor serves
  // later reads.
  let epoch = 0;
  const forgetReadsOnTheirWay = () => {
    epoch++;
    inFlight.clear();
  };
  // The active space as this page last learned it; a write that names no space is a
  // write to this one.
  let activeSpaceId: string | null = null;

  function noteActive(id: string | null | undefined) {
    if (typeof id === "string") activeSpaceId = id === "" ? null : id;
  }

  async function call<K extends OpName>(
    method: K,
    p: ParamsOf<K> = {} as ParamsOf<K>,
    opts: CallOptions = {},
  ): Promise<ResultOf<K>> {
    const args = p as Args;
    if (CACHED_METHODS.has(method)) {
      const key = cacheKey(method, args);
      const hit = opts.fresh ? undefined : cache.get(key);
      if (hit) return hit.value as ResultOf<K>;
      const going = opts.fresh ? undefined : inFlight.get(key);
      if (going) return (await going) as ResultOf<K>;
      const started = epoch;
      const read = shell.invoke<ResultOf<K>>("call_sidecar", { method, params: args });
      inFlight.set(key, read);
      try {
        const value = await read;
        if (started === epoch) {
          cache.set(key, spaceOf(args), value);
          kept.set(key, value);
        }
        return value;
      } finally {
        if (inFlight.get(key) === read) inFlight.delete(key);
      }
    }
    const value = await shell.invoke<ResultOf<K>>("call_sidecar", { method, params: args });
    if (!READ_ONLY_METHODS.has(method)) forgetReadsOnTheirWay();
    if (method === "config.set_active_space") {
      cache.clear();
      noteActive(args.space_id as string);
    } else {
      // A successful write drops what it may have changed: the space it names and the
      // "_active" reads, and — when it names no space — the active space's reads too,
      // which are the same data under its explicit id.
      const named = spaceOf(args);
      if (named !== ACTIVE) cache.dropSpace(named);
      else if (activeSpaceId) cache.dropSpace(activeSpaceId);
      cache.dropSpace(ACTIVE);
    }
    return value;
  }

  /** The last answer of a cached read with exactly these parameters, however old. */
  function peek<K extends OpName>(method: K, p: ParamsOf<K>): ResultOf<K> | undefined {
    return kept.get(cacheKey(method, p as Args)) as ResultOf<K> | undefined;
  }

  const S = (space_id?: string) => params({ space_id });

  return {
    call,
    peek,
    /** Tells the client which space is active (learned from the start-up sequence). */
    setActiveSpaceHint: noteActive,
    get activeSpaceHint() {
      return activeSpaceId;
    },
    /** Drops every cached read (a new engine process, a manual refresh). */
    clearCache: () => {
      forgetReadsOnTheirWay();
      cache.clear();
      kept.clear();
    },

    getActiveSpace: async () => {
      const id = await call("config.get_active_space");
      noteActive(id);
      return id;
    },
    setActiveSpace: (space_id: string) => call("config.set_active_space", { space_id }),
    getIdentity: () => call("config.get_identity"),
    setIdentity: (user_name: string) => call("config.set_identity", { user_name }),
    listSpaces: async () => {
      const list = await call("space.list");
      const active = Array.isArray(list) ? list.find((s) => s.is_active) : undefined;
      noteActive(active ? active.space_id : "");
      return Array.isArray(list) ? list : [];
    },
    createSpace: (space_id: string, name: string) => call("space.create", { space_id, name }),
    deleteSpace: (space_id: string, confirm_name: string) =>
      call("space.delete", { space_id, confirm_name }),
    bootstrapIdentity: async () => {
      const r = await call("space.bootstrap_identity");
      noteActive(r?.space_id);
      return r;
    },
    detectTools: () => call("connect.detect_all"),
    connectTool: (tool_name: string) => call("connect.inject", { tool_name }),
    getStatus: (space_id?: string, opts?: CallOptions) => call("space.status", S(space_id), opts),
    getLog: (space_id?: string, limit = 50) => call("space.log", params({ space_id, limit })),
    commit: (record: CommitParams) => call("space.commit", record),
    exportPack: (space_id?: string, out_path?: string) =>
      call("pack.export", params({ space_id, out_path })),
    listPacks: () => call("pack.list"),
    previewPack: (path: string) => call("pack.preview", { path }),
    importPackAsSpace: (path: string, space_id?: string) =>
      call("pack.import_as_space", params({ path, space_id })),
    verifyPack: (path: string) => call("pack.verify", { path }),
    identityWhoami: () => call("identity.whoami"),
    aiSetKey: (key: string) => call("ai.set_key", { key }),
    aiKeyStatus: () => call("ai.key_status"),
    briefGenerate: (context: string) => call("brief.generate", { context }),
    inviteCreate: (space_id: string, out_path: string) =>
      call("invite.create", { space_id, out_path }),
    inviteRead: (path: string) => call("invite.read", { path }),
    searchFederated: (query: string, k = 12, active_space?: string) =>
      call("search.federated", params({ query, k, active_space })),
    getGraphData: (space_id?: string) => call("graph.data", S(space_id)),
    search: (query: string, space_id?: string) => call("graph.search", params({ query, space_id })),
    getDecisionChain: (space_id?: string, limit = 10) =>
      call("graph.decision_chain", params({ space_id, limit })),
    listBranches: (space_id: string) => call("space.branches", { space_id }),
    checkoutBranch: (space_id: string, branch: string, create = true) =>
      call("space.checkout", { space_id, branch, create }),
    mergeBranch: (space_id: string, from_branch: string) =>
      call("space.merge", { space_id, from_branch }),
    sync: (space_id?: string) => call("remote.sync", S(space_id)),
    attachRemote: (space_id: string, git_url: string) =>
      call("space.attach_remote", { space_id, git_url }),
    cloneRemoteSpace: (space_id: string, git_url: string, name: string) =>
      call("space.clone_remote", { space_id, git_url, name }),
    gitSync: (space_id: string) => call("space.git_sync", { space_id }),
    remoteStatus: (space_id: string) => call("space.remote_status", { space_id }),
    proposeCrystallization: (record: Args) => call("crystallization.propose", record),
    listCrystallizations: (space_id?: string) => call("crystallization.list", S(space_id)),
    confirmCrystallization: (record: ConfirmParams) => call("crystallization.confirm", record),
    rejectCrystallization: (record: { space_id: string; id: string }) =>
      call("crystallization.reject", record),
    find: (query: string, k = 5, space_id?: string) =>
      call("graph.find", params({ query, k, space_id })),
    semanticStatus: () => call("semantic.status"),
    semanticSetModel: (mode: string) => call("semantic.set_model", { mode }),
    match: (query: MatchParams, space_id?: string) =>
      call("graph.match", params({ ...query, space_id })),
    anchors: (limit = 300, space_id?: string) => call("graph.anchors", params({ limit, space_id })),
    recallFacts: (entity: string, space_id?: string) =>
      call("graph.recall_facts", params({ entity, space_id })),
    recallWhy: (entity: string, depth = 6, space_id?: string) =>
      call("graph.recall_why", params({ entity, depth, space_id })),
    recallOpen: (space_id?: string) => call("graph.recall_open", S(space_id)),
    recallConflicts: (entity?: string, space_id?: string) =>
      call("graph.recall_conflicts", params({ entity, space_id })),
    expand: (entity_id: string, space_id?: string) =>
      call("graph.expand", params({ entity_id, space_id })),
    history: (entity: string, space_id?: string) =>
      call("graph.history", params({ entity, space_id })),
    fieldHistory: (entity: string, space_id?: string) =>
      call("graph.field_history", params({ entity, space_id })),
    reasoningDag: (space_id?: string) => call("graph.reasoning_dag", S(space_id)),
    worldline: (space_id?: string) => call("graph.worldline", S(space_id)),
    reasoningEndeavors: (space_id?: string) => call("graph.reasoning_endeavors", S(space_id)),
    projectReasoning: (endeavor_id: string, space_id?: string) =>
      call("graph.project_reasoning", params({ endeavor_id, space_id })),
    suggestParents: (text: string, k = 4, new_type?: string, space_id?: string) =>
      call("graph.suggest_parents", params({ text, k, new_type, space_id })),
    commitStructured: (args: CommitStructuredParams) =>
      call(
        "space.commit_structured",
        params({ ...args, override: args.override ? true : undefined }),
      ),
    mergeEntities: (canonical: string, duplicate: string, space_id?: string) =>
      call("graph.merge_entities", params({ canonical, duplicate, space_id })),

    // The shell's own connector commands.
    injectConnection: async (toolName: string) =>
      messageOf(await shell.invoke<ConnectionRecord>("native_connect", { toolName })),
    connectAll: () => shell.invoke<ConnectionRecord[]>("native_connect_all"),
    getConnectionStatus: (toolName: string) =>
      shell.invoke<Json>("native_check_connection", { toolName }),
    /** Whether the tool's entry is gone, and the shell's words about it. */
    disconnectConnection: async (toolName: string) => {
      const record = await shell.invoke<ConnectionRecord>("native_disconnect", { toolName });
      return { success: record?.success === true, message: messageOf(record) };
    },

    // Other shell facilities.
    takePendingSouls: () => shell.invoke<string[]>("take_pending_souls"),
    readPackB64: (path: string) => shell.invoke<string>("read_pack_b64", { path }),
    nativeFileDialog: (args: Args) =>
      shell.invoke<string | string[] | null>("native_file_dialog", args),
    showInFolder: (path: string) => shell.invoke<null>("show_in_folder", { path }),

    // The hosted workspace, reached through the shell (which keeps the token).
    cloudConfig: () => shell.invoke<CloudConfig>("cloud_config"),
    cloudSetBaseUrl: (url: string) => shell.invoke<CloudConfig>("cloud_set_base_url", { url }),
    cloudSignIn: (email: string, password: string, create: boolean) =>
      shell.invoke<CloudSignInAnswer>("cloud_sign_in", { email, password, create }),
    cloudSignOut: () => shell.invoke<null>("cloud_sign_out"),
    cloudRegisterDevice: (fingerprint: string, name: string) =>
      shell.invoke<null>("cloud_register_device", { fingerprint, name }),
    cloudWorkspaces: () => shell.invoke<CloudWorkspacesAnswer>("cloud_workspaces"),
    cloudSwitchWorkspace: (workspace_id: string) =>
      shell.invoke<CloudSwitchAnswer>("cloud_switch_workspace", { workspace_id }),
    cloudUploadPack: (path: string, name: string) =>
      shell.invoke<CloudUploadAnswer>("cloud_upload_pack", { path, name }),
    onEvent: (event: string, handler: (payload: unknown) => void) => shell.listen(event, handler),
    insideShell: shell.insideShell,
  };
}

export type EngineClient = ReturnType<typeof createEngineClient>;

// The engine client's short-lived read cache. Entries live 20 s and are recorded under
// the space they read (or "_active" for reads of the active space) so a write can drop
// exactly what it may have changed.

export const CACHE_TTL_MS = 20_000;
export const ACTIVE = "_active";

export const CACHED_METHODS: ReadonlySet<string> = new Set([
  "graph.data",
  "graph.find",
  "graph.match",
  "graph.anchors",
  "graph.recall_facts",
  "graph.recall_why",
  "graph.recall_open",
  "graph.recall_conflicts",
  "graph.expand",
  "graph.history",
  "graph.field_history",
  "graph.reasoning_dag",
  "graph.project_reasoning",
  "graph.reasoning_endeavors",
  "graph.worldline",
  "space.status",
  "space.branches",
  "space.head",
]);

/**
 * Uncached methods that change nothing. They still drop the cache like any other call,
 * but a read on its way while one runs may still fill the cache and be shared.
 */
export const READ_ONLY_METHODS: ReadonlySet<string> = new Set([
  "ai.key_status",
  "config.get_active_space",
  "config.get_identity",
  "connect.detect_all",
  "crystallization.list",
  "graph.decision_chain",
  "graph.search",
  "graph.suggest_parents",
  "identity.whoami",
  "invite.read",
  "pack.list",
  "pack.preview",
  "pack.verify",
  "search.federated",
  "semantic.status",
  "space.list",
  "space.log",
  "space.remote_status",
]);

/** The space a call names: its "space_id" when it is a non-empty text, else "_active". */
export function spaceOf(params: Record<string, unknown>): string {
  const id = params.space_id;
  return typeof id === "string" && id !== "" ? id : ACTIVE;
}

/** Every parameter is part of the key; the order they were written in is not. */
export function cacheKey(method: string, params: Record<string, unknown>): string {
  const sorted = Object.keys(params)
    .filter((k) => params[k] !== undefined)
    .sort()
    .map((k) => [k, params[k]]);
  return `${spaceOf(params)}|${method}|${JSON.stringify(sorted)}`;
}

interface Entry {
  value: unknown;
  expires: number;
}

export class ReadCache {
  private readonly entries = new Map<string, Entry>();
  private readonly bySpace = new Map<string, Set<string>>();

  constructor(private readonly now: () => number = Date.now) {}

  /** The live entry under `key`, if any. */
  get(key: string): { value: unknown } | undefined {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    if (entry.expires <= this.now()) {
      this.entries.delete(key);
      return undefined;
    }
    return { value: entry.value };
  }

  set(key: string, space: string, value: unknown): void {
    this.entries.set(key, { value, expires: this.now() + CACHE_TTL_MS });
    let keys = this.bySpace.get(space);
    if (!keys) this.bySpace.set(space, (keys = new Set()));
    keys.add(key);
  }

  dropSpace(space: string): void {
    for (const key of this.bySpace.get(space) ?? []) this.entries.delete(key);
    this.bySpace.delete(space);
  }

  clear(): void {
    this.entries.clear();
    this.bySpace.clear();
  }

  get size(): number {
    return this.entries.size;
  }
}

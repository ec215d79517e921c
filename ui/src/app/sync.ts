// Periodic sync of the active space with its git remote.
import type { EngineClient } from "../engine/client";

export const SYNC_INTERVAL_MS = 60_000;

type Client = Pick<EngineClient, "remoteStatus" | "gitSync" | "call">;

/** The space's head commit, read past the cache; null when it cannot be read. */
export async function headOf(
  client: Pick<EngineClient, "call">,
  spaceId: string,
): Promise<string | null> {
  try {
    const r = await client.call("space.head", { space_id: spaceId }, { fresh: true });
    return typeof r?.head_sha === "string" ? r.head_sha : null;
  } catch {
    return null;
  }
}

/**
 * One round: true when the pull brought something new. A pull reports "ok" even when
 * there was nothing to take, so news is a head that moved, not the pull's status.
 * Failures count as nothing new.
 */
export async function syncRound(client: Client, spaceId: string): Promise<boolean> {
  try {
    const remote = await client.remoteStatus(spaceId);
    if (!remote || remote.status === "no_remote") return false;
    const before = await headOf(client, spaceId);
    await client.gitSync(spaceId);
    const after = await headOf(client, spaceId);
    return before !== null && after !== null && before !== after;
  } catch {
    return false;
  }
}

/** Runs a round every minute (never two at once) until the returned stop is called. */
export function startPeriodicSync(
  client: Client,
  spaceId: string,
  onPulled: () => void,
  interval = SYNC_INTERVAL_MS,
): () => void {
  let running = false;
  let stopped = false;
  const timer = setInterval(async () => {
    if (running) return;
    running = true;
    try {
      if ((await syncRound(client, spaceId)) && !stopped) onPulled();
    } finally {
      running = false;
    }
  }, interval);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}

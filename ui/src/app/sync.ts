// Periodic sync of the active space with its git remote.
import type { EngineClient } from "../engine/client";

export const SYNC_INTERVAL_MS = 60_000;
const QUIET = new Set(["", "up_to_date", "up-to-date", "noop"]);

type Client = Pick<EngineClient, "remoteStatus" | "gitSync">;

/** One round: true when the pull brought something new. Failures count as nothing new. */
export async function syncRound(client: Client, spaceId: string): Promise<boolean> {
  try {
    const remote = await client.remoteStatus(spaceId);
    if (!remote || remote.status === "no_remote") return false;
    const result = await client.gitSync(spaceId);
    const pull = (result?.pull?.status ?? "").toLowerCase();
    return !QUIET.has(pull);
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

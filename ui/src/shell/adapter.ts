// The shell adapter: the one door to the desktop shell. `invoke` runs a named shell
// command, `listen` subscribes to a shell event. Inside the shell they go over the
// loopback host's /ipc endpoints; in a plain browser (preview mode) an in-memory fake
// answers instead. Only the engine client (src/engine/) calls this module.

export type Args = Record<string, unknown>;

export interface Shell {
  /** True when the page is served by the desktop shell. */
  readonly insideShell: boolean;
  invoke<T = unknown>(command: string, args?: Args): Promise<T>;
  /** Subscribes to a shell event; returns the unsubscribe function. */
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

const TOKEN_KEY = "zephol.token";

/**
 * Reads the per-run token from the address (once) and keeps it in session storage, so
 * reloads and client-side routes keep working; the token is then removed from the
 * visible address so it does not linger in history.
 */
export function takeToken(loc: Location, session: Storage | null, hist: History): string | null {
  const params = new URLSearchParams(loc.search);
  const fromUrl = params.get("token");
  if (fromUrl) {
    try {
      session?.setItem(TOKEN_KEY, fromUrl);
    } catch {
      // without session storage the token only lives in this page
    }
    params.delete("token");
    const rest = params.toString();
    hist.replaceState(hist.state, "", loc.pathname + (rest ? `?${rest}` : "") + loc.hash);
    return fromUrl;
  }
  try {
    return session?.getItem(TOKEN_KEY) ?? null;
  } catch {
    return null;
  }
}

interface Reply {
  ok?: boolean;
  result?: unknown;
  error?: unknown;
}

export function createHttpShell(token: string, base = ""): Shell {
  let source: EventSource | null = null;

  function events(): EventSource {
    if (!source) {
      source = new EventSource(`${base}/ipc/events?token=${encodeURIComponent(token)}`);
    }
    return source;
  }

  return {
    insideShell: true,
    async invoke<T>(command: string, args: Args = {}): Promise<T> {
      let response: Response;
      try {
        response = await fetch(`${base}/ipc/${encodeURIComponent(command)}`, {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Zephol-Token": token },
          body: JSON.stringify(args),
        });
      } catch {
        throw new Error("The desktop app is not answering");
      }
      let reply: Reply;
      try {
        reply = (await response.json()) as Reply;
      } catch {
        throw new Error(`The desktop app answered ${response.status} without a result`);
      }
      if (reply.ok) return reply.result as T;
      throw new Error(typeof reply.error === "string" ? reply.error : "Command failed");
    },
    listen(event, handler) {
      const es = events();
      const wrapped = (e: Event) => {
        const data = (e as MessageEvent<string>).data;
        let payload: unknown = null;
        try {
          payload = data ? JSON.parse(data) : null;
        } catch {
          payload = data;
        }
        handler(payload);
      };
      es.addEventListener(event, wrapped);
      return () => es.removeEventListener(event, wrapped);
    },
  };
}

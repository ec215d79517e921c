// The active space's pending proposals, shared by the sidebar's count and the Inbox. Reads
// every 8 s and on "zephol:inbox-changed"; a failed read keeps the list it had and its
// message stays (a damaged queue is moved aside by the read that fails: the next one is
// empty, and only that message says where the old proposals went).
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ReactNode,
} from "react";
import { useEngine } from "../../engine/EngineProvider";
import type { Proposal } from "../../engine/records";
import { useApp } from "../AppContext";
import { EVENTS, on } from "../events";
import { KEYS, readKey } from "../storage";
import { setupDue } from "../sidebarData";

export const INBOX_RELOAD_MS = 8000;

export interface InboxValue {
  proposals: Proposal[];
  /** Whether the first read has answered. */
  loaded: boolean;
  /** The first-run setup is due for the active space. */
  setupDue: boolean;
  /** Proposals plus one while the setup is due. */
  count: number;
  /** The message of the last read that failed in this space, if any. */
  error: string | null;
  reload(): void;
}

const Ctx = createContext<InboxValue | null>(null);

export function useInbox(): InboxValue {
  const v = useContext(Ctx);
  if (!v) throw new Error("useInbox outside InboxProvider");
  return v;
}

export function InboxProvider({ children }: { children: ReactNode }) {
  const engine = useEngine();
  const { activeSpaceId, status } = useApp();
  const [state, setState] = useState<{ space: string | null; items: Proposal[]; loaded: boolean }>({
    space: null,
    items: [],
    loaded: false,
  });
  const [failure, setFailure] = useState<{ space: string; message: string } | null>(null);
  const [tick, setTick] = useState(0);
  const reload = useCallback(() => setTick((n) => n + 1), []);

  useEffect(() => {
    if (!activeSpaceId) return;
    let alive = true;
    const load = () =>
      engine.call("crystallization.list", { space_id: activeSpaceId }, { fresh: true }).then(
        (r) => {
          const items = Array.isArray(r?.items) ? r.items : [];
          if (alive) setState({ space: activeSpaceId, items, loaded: true });
        },
        (e: unknown) => {
          const message = e instanceof Error ? e.message : String(e);
          if (alive) setFailure({ space: activeSpaceId, message });
        },
      );
    void load();
    const timer = setInterval(load, INBOX_RELOAD_MS);
    const off = on(EVENTS.inboxChanged, () => void load());
    return () => {
      alive = false;
      clearInterval(timer);
      off();
    };
  }, [engine, activeSpaceId, tick]);

  const proposals = useMemo(
    () => (state.space === activeSpaceId ? state.items : []),
    [state, activeSpaceId],
  );
  const onboarded = activeSpaceId ? readKey(KEYS.onboarded(activeSpaceId)) !== null : true;
  const due = !!activeSpaceId && setupDue(onboarded, status?.commit_count);
  const value = useMemo<InboxValue>(
    () => ({
      proposals,
      loaded: state.loaded && state.space === activeSpaceId,
      setupDue: due,
      count: proposals.length + (due ? 1 : 0),
      error: failure && failure.space === activeSpaceId ? failure.message : null,
      reload,
    }),
    [proposals, state, activeSpaceId, due, reload, failure],
  );
  return <Ctx.Provider value={value}>{children}</Ctx.Provider>;
}

// Reads one engine answer for a view. The parameters are the cache key: a change of any
// of them reads again, and an answer for older parameters is dropped. The kept copy of
// an earlier read is shown at once while the fresh one is on its way. `fresh` skips the
// client's 20 s cache (views that poll), `pollMs` reads again on a timer, `reloadOn`
// reads again on window notifications ("zephol:captured").
import { useCallback, useEffect, useRef, useState } from "react";
import { cacheKey } from "./cache";
import type { OpName, ParamsOf, ResultOf } from "./operations";
import { useEngine } from "./EngineProvider";

export interface QueryOptions {
  fresh?: boolean;
  pollMs?: number;
  reloadOn?: readonly string[];
}

export interface QueryState<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
  /** Reads again, past the cache. */
  reload: () => void;
}

/** `params` null means: nothing to read yet. */
export function useEngineQuery<K extends OpName>(
  method: K,
  params: ParamsOf<K> | null,
  options: QueryOptions = {},
): QueryState<ResultOf<K>> {
  const engine = useEngine();
  const key = params === null ? null : cacheKey(method, params as Record<string, unknown>);
  const [state, setState] = useState<{
    key: string | null;
    data: ResultOf<K> | null;
    error: string | null;
    loading: boolean;
  }>(() => ({
    key,
    data: params === null ? null : (engine.peek(method, params) ?? null),
    error: null,
    loading: params !== null,
  }));
  const [tick, setTick] = useState({ n: 0, fresh: false });
  const seq = useRef(0);
  const paramsRef = useRef(params);
  paramsRef.current = params;
  const { fresh = false, pollMs, reloadOn } = options;

  useEffect(() => {
    const mine = ++seq.current;
    const p = paramsRef.current;
    if (p === null) {
      setState({ key, data: null, error: null, loading: false });
      return;
    }
    setState((s) =>
      s.key === key
        ? { ...s, loading: true }
        : { key, data: engine.peek(method, p) ?? null, error: null, loading: true },
    );
    engine.call(method, p, { fresh: fresh || tick.fresh }).then(
      (data) => mine === seq.current && setState({ key, data, error: null, loading: false }),
      (e: unknown) =>
        mine === seq.current &&
        setState((s) => ({
          ...s,
          error: e instanceof Error ? e.message : String(e),
          loading: false,
        })),
    );
  }, [engine, method, key, fresh, tick]);

  const reload = useCallback(() => setTick((t) => ({ n: t.n + 1, fresh: true })), []);

  useEffect(() => {
    if (!pollMs || key === null) return;
    const timer = setInterval(reload, pollMs);
    return () => clearInterval(timer);
  }, [pollMs, key, reload]);

  const events = (reloadOn ?? []).join("|");
  useEffect(() => {
    if (!events) return;
    const names = events.split("|");
    const listener = () => reload();
    for (const n of names) window.addEventListener(n, listener);
    return () => {
      for (const n of names) window.removeEventListener(n, listener);
    };
  }, [events, reload]);

  const current = state.key === key;
  return {
    data: current ? state.data : params === null ? null : (engine.peek(method, params) ?? null),
    error: current ? state.error : null,
    loading: current ? state.loading : params !== null,
    reload,
  };
}

// A host's thoughts as the lists show them: with thoughts captured but not committed yet
// ("zephol:think-optimistic", withdrawn by "-remove") and with status changes shown at once.
// A status change commits think_add with the new status; a failure restores the previous
// status and leaves the engine's message in `error`.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { EVENTS, on } from "../../app/events";
import { useEngine } from "../../engine/EngineProvider";
import type { Thought } from "../../engine/types";
import { commitAll } from "../../edit/commit";
import type { EntityRef } from "../../edit/entityRef";
import { statusChangeRecord } from "../../edit/operations";
import { isOptimisticThought, shownThoughts } from "../../edit/thoughtEdits";

export interface ShownThoughts {
  thoughts: Thought[];
  /** Ids of thoughts whose commit has not returned yet. */
  pending: ReadonlySet<string>;
  setStatus: (thought: Thought, status: string) => Promise<void>;
  error: string | null;
  clearError: () => void;
}

interface Change {
  status: string;
  committed: boolean;
  /** The time of the version the change was made on. */
  at: string;
}

export function useShownThoughts(
  real: readonly Thought[],
  host: EntityRef,
  spaceId: string | null | undefined,
): ShownThoughts {
  const engine = useEngine();
  const [optimistic, setOptimistic] = useState<Thought[]>([]);
  const [changes, setChanges] = useState<Record<string, Change>>({});
  const [error, setError] = useState<string | null>(null);
  const hostId = host.id;
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    const offAdd = on(EVENTS.thinkOptimistic, (d) => {
      if (!isOptimisticThought(d) || d.host !== hostId) return;
      setOptimistic((list) => [d.thought, ...list.filter((t) => t.id !== d.thought.id)]);
    });
    const offRemove = on(EVENTS.thinkOptimisticRemove, (d) => {
      if (!isOptimisticThought(d) || d.host !== hostId) return;
      setOptimistic((list) => list.filter((t) => t.id !== d.thought.id));
    });
    return () => {
      offAdd();
      offRemove();
    };
  }, [hostId]);

  const setStatus = useCallback(
    async (thought: Thought, status: string) => {
      if (!thought.id || status === thought.status) return;
      const rendered = statusChangeRecord(thought, host, status, new Date().toISOString());
      if (!rendered.ok) {
        setError(rendered.message);
        return;
      }
      setError(null);
      setChanges((s) => ({ ...s, [thought.id]: { status, committed: false, at: thought.at } }));
      const outcome = await commitAll(engine, [rendered], spaceId);
      if (!mounted.current) return;
      setChanges((s) => {
        if (s[thought.id]?.status !== status) return s; // a later change took over
        const next = { ...s };
        if (outcome.ok) next[thought.id] = { ...next[thought.id], committed: true };
        else delete next[thought.id];
        return next;
      });
      if (!outcome.ok) setError(outcome.message);
    },
    [engine, host, spaceId],
  );

  // A committed change gives way to the graph's answer once the graph holds a newer version
  // of the thought (the reload that "zephol:captured" brings).
  useEffect(() => {
    setChanges((s) => {
      const left = Object.entries(s).filter(([id, c]) => {
        const now = real.find((t) => t.id === id);
        return !c.committed || (now !== undefined && now.at === c.at && now.status !== c.status);
      });
      return left.length === Object.keys(s).length ? s : Object.fromEntries(left);
    });
  }, [real]);

  return useMemo(() => {
    const realIds = new Set(real.map((t) => t.id));
    const waiting = optimistic.filter((t) => !realIds.has(t.id));
    const statuses = Object.fromEntries(Object.entries(changes).map(([id, c]) => [id, c.status]));
    return {
      thoughts: shownThoughts(real, waiting, statuses),
      pending: new Set([
        ...waiting.map((t) => t.id),
        ...Object.entries(changes)
          .filter(([, c]) => !c.committed)
          .map(([id]) => id),
      ]),
      setStatus,
      error,
      clearError: () => setError(null),
    };
  }, [real, optimistic, changes, setStatus, error]);
}

// Commits the edit operations of one gesture into the active space and keeps the
// engine's message of a failure for the editor that asked.
import { useCallback, useState } from "react";
import { useApp } from "../app/AppContext";
import { commitAll } from "../edit/commit";
import type { Rendered } from "../edit/operations";
import { useEngine } from "../engine/EngineProvider";

export interface Edit {
  busy: boolean;
  error: string | null;
  /** True when every commit went through; the error is kept otherwise. */
  run(rendered: readonly Rendered[]): Promise<boolean>;
  clear(): void;
}

export function useEdit(): Edit {
  const engine = useEngine();
  const { activeSpaceId } = useApp();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(
    async (rendered: readonly Rendered[]) => {
      setError(null);
      setBusy(true);
      try {
        const out = await commitAll(engine, rendered, activeSpaceId);
        if (!out.ok) setError(out.message);
        return out.ok;
      } finally {
        setBusy(false);
      }
    },
    [engine, activeSpaceId],
  );
  return { busy, error, run, clear: useCallback(() => setError(null), []) };
}

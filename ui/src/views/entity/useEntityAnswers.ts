// The entity page's five reads, in parallel, each reloaded after a capture or an edit.
import { EVENTS } from "../../app/events";
import { useEngineQuery } from "../../engine/useEngineQuery";
import type { EntityAnswers } from "./entityModel";

const RELOAD = [EVENTS.captured] as const;

export function useEntityAnswers(
  id: string,
  spaceId: string | null,
): EntityAnswers & { loading: boolean; error: string | null } {
  const space = spaceId ? { space_id: spaceId } : {};
  const on = id ? { ...space, entity: id } : null;
  const opts = { reloadOn: RELOAD };
  const graph = useEngineQuery("graph.data", spaceId ? space : null, opts);
  const facts = useEngineQuery("graph.recall_facts", on, opts);
  const why = useEngineQuery("graph.recall_why", on, opts);
  const history = useEngineQuery("graph.history", on, opts);
  const fieldHistory = useEngineQuery("graph.field_history", on, opts);
  const all = [graph, facts, why, history, fieldHistory];
  return {
    graph: graph.data,
    facts: facts.data,
    why: why.data,
    history: history.data,
    fieldHistory: fieldHistory.data,
    loading: all.some((q) => q.loading),
    // The page can stand on the graph alone; a failed graph read is the page's failure.
    error: graph.error ?? (graph.data ? null : facts.error),
  };
}

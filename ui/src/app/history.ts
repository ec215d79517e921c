// The interface's own list of visited routes with a position in it (for Back, Forward
// and Recent). Pure state updates.

export interface HistoryState {
  entries: string[];
  pos: number;
  /** Every route visited, oldest first (feeds "Recent"). */
  visits: string[];
}

export type NavKind = "push" | "replace" | "pop";

export const EMPTY_HISTORY: HistoryState = { entries: [], pos: -1, visits: [] };

export function record(state: HistoryState, route: string, kind: NavKind): HistoryState {
  const visits =
    state.visits[state.visits.length - 1] === route ? state.visits : [...state.visits, route];
  if (state.entries.length === 0) return { entries: [route], pos: 0, visits };
  if (kind === "pop") {
    if (state.entries[state.pos - 1] === route) return { ...state, pos: state.pos - 1, visits };
    if (state.entries[state.pos + 1] === route) return { ...state, pos: state.pos + 1, visits };
  }
  if (kind === "replace") {
    const entries = state.entries.slice();
    entries[state.pos] = route;
    return { entries, pos: state.pos, visits };
  }
  if (kind === "pop" && state.entries[state.pos] === route) return { ...state, visits };
  const entries = [...state.entries.slice(0, state.pos + 1), route];
  return { entries, pos: entries.length - 1, visits };
}

export function canGoBack(state: HistoryState): boolean {
  return state.pos > 0;
}

export function canGoForward(state: HistoryState): boolean {
  return state.pos >= 0 && state.pos < state.entries.length - 1;
}

/** Up to `limit` routes, newest first, each once. */
export function recents(state: HistoryState, limit = 8): string[] {
  const out: string[] = [];
  for (let i = state.visits.length - 1; i >= 0 && out.length < limit; i--) {
    if (!out.includes(state.visits[i])) out.push(state.visits[i]);
  }
  return out;
}

// Tabs: each holds a route and an optional title; one is active. Pure state updates.
import { HOME, splitRoute } from "./routes";

export interface Tab {
  id: string;
  route: string;
  title?: string;
}

export interface TabsState {
  tabs: Tab[];
  activeId: string;
  counter: number;
}

export function initialTabs(route = HOME): TabsState {
  return { tabs: [{ id: "t0", route }], activeId: "t0", counter: 1 };
}

export function activeTab(state: TabsState): Tab {
  return state.tabs.find((t) => t.id === state.activeId) ?? state.tabs[0];
}

export function newTab(state: TabsState): TabsState {
  const tab: Tab = { id: `t${state.counter}`, route: HOME };
  return { tabs: [...state.tabs, tab], activeId: tab.id, counter: state.counter + 1 };
}

export function activateTab(state: TabsState, id: string): TabsState {
  return state.tabs.some((t) => t.id === id) ? { ...state, activeId: id } : state;
}

/**
 * Closes a tab while more than one is open. Closing the active tab activates the one
 * after it, or the one before it when it was last; `navigateTo` is then its route.
 */
export function closeTab(state: TabsState, id: string): { state: TabsState; navigateTo?: string } {
  const index = state.tabs.findIndex((t) => t.id === id);
  if (state.tabs.length <= 1 || index < 0) return { state };
  const tabs = state.tabs.filter((t) => t.id !== id);
  if (id !== state.activeId) return { state: { ...state, tabs } };
  const next = tabs[Math.min(index, tabs.length - 1)];
  return { state: { ...state, tabs, activeId: next.id }, navigateTo: next.route };
}

/** Writes a navigation into the active tab: the title stays only when just the query changed. */
export function navigated(state: TabsState, route: string): TabsState {
  const tabs = state.tabs.map((t) => {
    if (t.id !== state.activeId || t.route === route) return t;
    const samePath = splitRoute(t.route).path === splitRoute(route).path;
    return samePath ? { ...t, route } : { id: t.id, route };
  });
  return { ...state, tabs };
}

export function setActiveTitle(state: TabsState, title: string | undefined): TabsState {
  const tabs = state.tabs.map((t) =>
    t.id === state.activeId && t.title !== title ? { ...t, title } : t,
  );
  return tabs.some((t, i) => t !== state.tabs[i]) ? { ...state, tabs } : state;
}

// Navigation state that lives inside the router: tabs, the visited-routes history, the
// last app path, and `go`, which wraps navigations in a view transition.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { useLocation, useNavigate, useNavigationType } from "react-router-dom";
import { KEYS, writeKey } from "./storage";
import { isSettingsPath, resolvePath } from "./routes";
import { EMPTY_HISTORY, record, type HistoryState, type NavKind } from "./history";
import {
  activateTab,
  activeTab,
  closeTab,
  initialTabs,
  navigated,
  newTab,
  setActiveTitle,
  type TabsState,
} from "./tabs";
import { useApp } from "./AppContext";

export interface NavContextValue {
  route: string;
  pathname: string;
  tabs: TabsState;
  history: HistoryState;
  go(to: string, options?: { replace?: boolean }): void;
  back(): void;
  forward(): void;
  openTab(): void;
  selectTab(id: string): void;
  closeTab(id: string): void;
}

const Ctx = createContext<NavContextValue | null>(null);

export function useNav(): NavContextValue {
  const value = useContext(Ctx);
  if (!value) throw new Error("useNav outside NavProvider");
  return value;
}

export function NavProvider({ children }: { children: ReactNode }) {
  const location = useLocation();
  const navType = useNavigationType();
  const navigate = useNavigate();
  const { breadcrumb, setBreadcrumb } = useApp();
  const route = location.pathname + location.search;
  const [tabs, setTabs] = useState<TabsState>(() => initialTabs());
  const [history, setHistory] = useState<HistoryState>(EMPTY_HISTORY);
  const lastPath = useRef<string | null>(null);
  const routeRef = useRef(route);
  routeRef.current = route;

  const go = useCallback(
    (to: string, options: { replace?: boolean } = {}) => {
      navigate(to, { viewTransition: true, replace: options.replace || to === routeRef.current });
    },
    [navigate],
  );

  useEffect(() => {
    const resolved = resolvePath(location.pathname);
    if (resolved.kind === "redirect") {
      navigate(resolved.to, { replace: true });
      return;
    }
    const kind: NavKind = navType === "POP" ? "pop" : navType === "REPLACE" ? "replace" : "push";
    setHistory((h) => record(h, route, kind));
    setTabs((t) => navigated(t, route));
    if (!isSettingsPath(location.pathname)) writeKey(KEYS.lastAppPath, route);
    if (lastPath.current !== location.pathname) setBreadcrumb(null);
    lastPath.current = location.pathname;
    // location.key changes with every navigation, also to the same route.
  }, [location.key, location.pathname, route, navType, navigate, setBreadcrumb]);

  // The active tab's title follows the breadcrumb's name on entity and thought pages.
  useEffect(() => {
    const r = resolvePath(location.pathname);
    if (r.kind === "screen" && (r.screen === "entity" || r.screen === "think")) {
      setTabs((t) => setActiveTitle(t, breadcrumb ?? undefined));
    }
  }, [breadcrumb, location.pathname]);

  const value = useMemo<NavContextValue>(
    () => ({
      route,
      pathname: location.pathname,
      tabs,
      history,
      go,
      back: () => navigate(-1),
      forward: () => navigate(1),
      openTab: () => {
        setTabs((t) => newTab(t));
        go("/today");
      },
      selectTab: (id) => {
        const next = activateTab(tabs, id);
        setTabs(next);
        go(activeTab(next).route);
      },
      closeTab: (id) => {
        const result = closeTab(tabs, id);
        setTabs(result.state);
        if (result.navigateTo) go(result.navigateTo);
      },
    }),
    [route, location.pathname, tabs, history, go, navigate],
  );

  return <Ctx.Provider value={value}>{children}</Ctx.Provider>;
}

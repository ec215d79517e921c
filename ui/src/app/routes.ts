// The route table: which screen a path shows, its title, and the old paths that
// redirect to current ones. Pure, so tabs, history and the header can share it.

export type ScreenId =
  | "today"
  | "inbox"
  | "calendar"
  | "thoughts"
  | "lens"
  | "map"
  | "project"
  | "registry"
  | "entity"
  | "think"
  | "settings";

export const SCREEN_PATHS: Record<string, ScreenId> = {
  "/today": "today",
  "/inbox": "inbox",
  "/calendar": "calendar",
  "/thoughts": "thoughts",
  "/lens": "lens",
  "/map": "map",
  "/project": "project",
  "/registry": "registry",
  "/entity": "entity",
  "/think": "think",
};

export const SETTINGS_SECTIONS = ["profile", "preferences", "account", "schema", "space"] as const;
export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

const REDIRECTS: Record<string, string> = {
  "/ask": "/lens",
  "/search": "/lens",
  "/thinking": "/map?layer=thinking",
  "/graph": "/map",
  "/reasoning": "/map",
  "/timeline": "/map",
  "/schema": "/settings/schema",
  "/settings": "/settings/profile",
  "/timeblock": "/today",
};

export const HOME = "/today";

function trimSlash(path: string): string {
  return path.length > 1 && path.endsWith("/") ? path.slice(0, -1) : path;
}

export type Resolved =
  | { kind: "screen"; screen: ScreenId; section?: SettingsSection }
  | { kind: "redirect"; to: string };

/** What a path shows, or where it redirects (a path not listed goes to "/today"). */
export function resolvePath(rawPath: string): Resolved {
  const path = trimSlash(rawPath);
  const screen = SCREEN_PATHS[path];
  if (screen) return { kind: "screen", screen };
  const redirect = REDIRECTS[path];
  if (redirect) return { kind: "redirect", to: redirect };
  if (path.startsWith("/settings/")) {
    const section = path.slice("/settings/".length);
    if ((SETTINGS_SECTIONS as readonly string[]).includes(section)) {
      return { kind: "screen", screen: "settings", section: section as SettingsSection };
    }
    return { kind: "redirect", to: "/settings/profile" };
  }
  return { kind: "redirect", to: HOME };
}

export function splitRoute(route: string): { path: string; query: URLSearchParams } {
  const q = route.indexOf("?");
  return q < 0
    ? { path: route, query: new URLSearchParams() }
    : { path: route.slice(0, q), query: new URLSearchParams(route.slice(q + 1)) };
}

/** The translation key of a screen's title. */
export function titleKey(screen: ScreenId): string {
  return `route.${screen}`;
}

/**
 * The label of a route in tabs and the recent list: the screen's title; for "/entity"
 * the decoded entity id (or the breadcrumb name when given), for "/think" the name.
 */
export function routeLabel(
  route: string,
  t: (key: string) => string,
  name?: string | null,
): string {
  const { path, query } = splitRoute(route);
  const r = resolvePath(path);
  if (r.kind !== "screen") return t("route.today");
  if (r.screen === "entity") return name || query.get("id") || t("route.entity");
  if (r.screen === "think") return name || t("route.think");
  return t(titleKey(r.screen));
}

export function isSettingsPath(path: string): boolean {
  return path === "/settings" || path.startsWith("/settings/");
}

import { describe, expect, it } from "vitest";
import { EMPTY_HISTORY, canGoBack, canGoForward, record, recents, type NavKind } from "./history";
import { activeTab, closeTab, initialTabs, navigated, newTab, setActiveTitle } from "./tabs";
import { resolvePath, routeLabel } from "./routes";
import { shortcutFor } from "./keyboard";

describe("tabs", () => {
  it("starts with one Today tab and cannot close the only tab", () => {
    const s = initialTabs();
    expect(s.tabs).toEqual([{ id: "t0", route: "/today" }]);
    expect(closeTab(s, "t0").state).toBe(s);
  });

  it("new tabs open on /today with running ids and become active", () => {
    const s = newTab(newTab(initialTabs()));
    expect(s.tabs.map((t) => t.id)).toEqual(["t0", "t1", "t2"]);
    expect(s.activeId).toBe("t2");
    expect(activeTab(s).route).toBe("/today");
  });

  it("closing the active last of three activates the second and navigates to it", () => {
    let s = initialTabs();
    s = navigated(newTab(s), "/map");
    s = navigated(newTab(s), "/registry");
    const { state, navigateTo } = closeTab(s, "t2");
    expect(state.tabs.map((t) => t.id)).toEqual(["t0", "t1"]);
    expect(state.activeId).toBe("t1");
    expect(navigateTo).toBe("/map");
  });

  it("closing an active middle tab activates the one after it; closing an inactive tab stays put", () => {
    let s = navigated(newTab(navigated(newTab(initialTabs()), "/map")), "/lens");
    s = { ...s, activeId: "t1" };
    const closed = closeTab(s, "t1");
    expect(closed.state.activeId).toBe("t2");
    expect(closed.navigateTo).toBe("/lens");
    const other = closeTab(closed.state, "t0");
    expect(other.state.activeId).toBe("t2");
    expect(other.navigateTo).toBeUndefined();
  });

  it("keeps the title when only the query changes and drops it otherwise", () => {
    let s = setActiveTitle(navigated(initialTabs(), "/entity?id=ann"), "Ann");
    s = navigated(s, "/entity?id=ann&from=map");
    expect(activeTab(s)).toEqual({ id: "t0", route: "/entity?id=ann&from=map", title: "Ann" });
    s = navigated(s, "/map");
    expect(activeTab(s)).toEqual({ id: "t0", route: "/map" });
  });
});

describe("history", () => {
  function run(steps: Array<[string, NavKind]>) {
    return steps.reduce((h, [route, kind]) => record(h, route, kind), EMPTY_HISTORY);
  }

  it("moves the position on back and forward and truncates on a new push", () => {
    let h = run([
      ["/today", "push"],
      ["/map", "push"],
      ["/registry", "push"],
      ["/map", "pop"],
    ]);
    expect(h.pos).toBe(1);
    expect(canGoBack(h) && canGoForward(h)).toBe(true);
    h = record(h, "/registry", "pop");
    expect(h.pos).toBe(2);
    expect(canGoForward(h)).toBe(false);
    h = record(record(h, "/map", "pop"), "/lens", "push");
    expect(h.entries).toEqual(["/today", "/map", "/lens"]);
    expect(canGoForward(h)).toBe(false);
  });

  it("a replacing navigation overwrites the current entry", () => {
    const h = run([
      ["/today", "push"],
      ["/settings", "push"],
      ["/settings/profile", "replace"],
    ]);
    expect(h.entries).toEqual(["/today", "/settings/profile"]);
    expect(h.pos).toBe(1);
  });

  it("a pop to a route that is no neighbour counts as a new entry", () => {
    const h = run([
      ["/today", "push"],
      ["/map", "push"],
      ["/lens", "pop"],
    ]);
    expect(h.entries).toEqual(["/today", "/map", "/lens"]);
    expect(canGoBack(run([["/today", "push"]]))).toBe(false);
  });

  it("recent lists up to eight routes, newest first, each once", () => {
    const routes = ["/a", "/b", "/a", "/c", "/d", "/e", "/f", "/g", "/h", "/i", "/b"];
    const h = run(routes.map((r) => [r, "push"] as [string, NavKind]));
    expect(recents(h)).toEqual(["/b", "/i", "/h", "/g", "/f", "/e", "/d", "/c"]);
  });
});

describe("routes", () => {
  it.each([
    ["/today", { kind: "screen", screen: "today" }],
    ["/map/", { kind: "screen", screen: "map" }],
    ["/settings/preferences", { kind: "screen", screen: "settings", section: "preferences" }],
    ["/settings/nope", { kind: "redirect", to: "/settings/profile" }],
    ["/settings", { kind: "redirect", to: "/settings/profile" }],
    ["/thinking", { kind: "redirect", to: "/map?layer=thinking" }],
    ["/search", { kind: "redirect", to: "/lens" }],
    ["/schema", { kind: "redirect", to: "/settings/schema" }],
    ["/timeblock", { kind: "redirect", to: "/today" }],
    ["/", { kind: "redirect", to: "/today" }],
    ["/no/such/place", { kind: "redirect", to: "/today" }],
  ])("%s → %o", (path, expected) => {
    expect(resolvePath(path)).toEqual(expected);
  });

  it("labels an entity route with its decoded id", () => {
    const t = (k: string) => k;
    expect(routeLabel("/entity?id=ann%20lee&from=map", t)).toBe("ann lee");
    expect(routeLabel("/map?layer=thinking", t)).toBe("route.map");
  });
});

describe("keyboard", () => {
  const base = { metaKey: false, ctrlKey: false, altKey: false, target: document.body };

  it.each([
    [{ key: "g" }, "/today", { kind: "go", to: "/map" }],
    [{ key: "l" }, "/map", { kind: "go", to: "/lens" }],
    [{ key: "c" }, "/map", { kind: "capture" }],
    [{ key: "k", metaKey: true }, "/settings/profile", { kind: "search" }],
    [{ key: "k", ctrlKey: true }, "/today", { kind: "search" }],
    [{ key: "g", ctrlKey: true }, "/today", null],
    [{ key: "g", altKey: true }, "/today", null],
    [{ key: "g" }, "/settings/preferences", null],
    [{ key: "x" }, "/today", null],
    [{ key: "?" }, "/map", { kind: "keys" }],
  ])("%o on %s → %o", (key, path, expected) => {
    expect(shortcutFor({ ...base, ...key }, path)).toEqual(expected);
  });

  it("ignores single keys while typing, but not Control-K", () => {
    const input = document.createElement("input");
    const area = document.createElement("textarea");
    const editable = document.createElement("div");
    editable.setAttribute("contenteditable", "true");
    document.body.append(editable);
    for (const target of [input, area, editable]) {
      expect(shortcutFor({ ...base, key: "g", target }, "/today")).toBeNull();
      expect(shortcutFor({ ...base, key: "k", ctrlKey: true, target }, "/today")).toEqual({
        kind: "search",
      });
    }
  });
});

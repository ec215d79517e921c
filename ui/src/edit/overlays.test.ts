import { describe, expect, it } from "vitest";
import {
  currentOverlays,
  isMounted,
  mountOverlay,
  subscribeOverlays,
  unmountOverlay,
} from "./overlays";

describe("overlay store", () => {
  it("holds a path once, unmounts by path and tells listeners of real changes only", () => {
    let calls = 0;
    const off = subscribeOverlays(() => calls++);
    mountOverlay({ path: "/p/team.zepholpack", namespace: "team", graph: {} });
    mountOverlay({ path: "/p/team.zepholpack", namespace: "other", graph: {} });
    expect(currentOverlays().map((o) => o.namespace)).toEqual(["team"]);
    expect(isMounted("/p/team.zepholpack")).toBe(true);
    unmountOverlay("/p/none");
    unmountOverlay("/p/team.zepholpack");
    expect(isMounted("/p/team.zepholpack")).toBe(false);
    expect(calls).toBe(2);
    off();
  });
});

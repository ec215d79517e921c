import { beforeEach, describe, expect, it } from "vitest";
import { FAVORITES_KEY, onFavoritesChange, readFavorites, toggleFavorite } from "./favorites";

describe("favourites", () => {
  beforeEach(() => localStorage.clear());

  it("toggles ids in zephol.favorites and announces each change", () => {
    const seen: string[][] = [];
    const off = onFavoritesChange((ids) => seen.push(ids));
    expect(toggleFavorite("alpha")).toBe(true);
    expect(toggleFavorite("alpha.t1")).toBe(true);
    expect(toggleFavorite("alpha")).toBe(false);
    off();
    toggleFavorite("beta");
    expect(JSON.parse(localStorage.getItem(FAVORITES_KEY)!)).toEqual(["alpha.t1", "beta"]);
    expect(seen).toEqual([["alpha"], ["alpha", "alpha.t1"], ["alpha.t1"]]);
  });

  it("hears other pages through storage events and ignores bad stored data", () => {
    const seen: string[][] = [];
    const off = onFavoritesChange((ids) => seen.push(ids));
    localStorage.setItem(FAVORITES_KEY, '["x", 3]');
    window.dispatchEvent(new StorageEvent("storage", { key: FAVORITES_KEY }));
    window.dispatchEvent(new StorageEvent("storage", { key: "zephol.theme" }));
    off();
    expect(seen).toEqual([["x"]]);
    localStorage.setItem(FAVORITES_KEY, "{not json");
    expect(readFavorites()).toEqual([]);
  });
});

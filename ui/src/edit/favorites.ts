// Favourites: a JSON list of entity and thought ids kept in local storage. Every change is
// announced on the window so open views update; other pages' changes arrive as storage events.

import { EVENTS, dispatch } from "../app/events";
import { readJson, writeJson } from "../app/storage";

export const FAVORITES_KEY = "zephol.favorites";

export function readFavorites(): string[] {
  const v = readJson<unknown>(FAVORITES_KEY, []);
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];
}

export function isFavorite(id: string): boolean {
  return readFavorites().includes(id);
}

export function writeFavorites(ids: readonly string[]): void {
  const list = [...new Set(ids)];
  writeJson(FAVORITES_KEY, list);
  dispatch(EVENTS.favorites, list);
}

/** Adds or removes an id; returns whether it is a favourite afterwards. */
export function toggleFavorite(id: string): boolean {
  const ids = readFavorites();
  const on = !ids.includes(id);
  writeFavorites(on ? [...ids, id] : ids.filter((x) => x !== id));
  return on;
}

/** Calls back on every change, from this page or another; returns the unsubscribe. */
export function onFavoritesChange(handler: (ids: string[]) => void): () => void {
  const announce = () => handler(readFavorites());
  const storage = (e: StorageEvent) => {
    if (e.key === FAVORITES_KEY || e.key === null) announce();
  };
  window.addEventListener(EVENTS.favorites, announce);
  window.addEventListener("storage", storage);
  return () => {
    window.removeEventListener(EVENTS.favorites, announce);
    window.removeEventListener("storage", storage);
  };
}

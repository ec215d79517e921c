// Packs laid over the Map for comparison: one record per pack path, held in memory until
// the interface reloads. The Packs dialog mounts and unmounts; the Map draws and unmounts.
import { useSyncExternalStore } from "react";
import type { GraphData } from "../engine/types";

export interface Overlay {
  path: string;
  namespace: string;
  graph: GraphData;
}

let overlays: readonly Overlay[] = [];
const listeners = new Set<() => void>();

function set(next: readonly Overlay[]) {
  overlays = next;
  for (const l of listeners) l();
}

/** Lays a pack over the Map; a path already held is left as it is. */
export function mountOverlay(o: Overlay): void {
  if (overlays.some((x) => x.path === o.path)) return;
  set([...overlays, o]);
}

export function unmountOverlay(path: string): void {
  if (overlays.some((x) => x.path === path)) set(overlays.filter((x) => x.path !== path));
}

export function isMounted(path: string): boolean {
  return overlays.some((x) => x.path === path);
}

export function currentOverlays(): readonly Overlay[] {
  return overlays;
}

export function subscribeOverlays(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useOverlays(): readonly Overlay[] {
  return useSyncExternalStore(subscribeOverlays, currentOverlays, currentOverlays);
}

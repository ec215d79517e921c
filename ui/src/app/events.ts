// Window-wide notifications between screens.

export const EVENTS = {
  captured: "zephol:captured",
  synced: "zephol:synced",
  inboxChanged: "zephol:inbox-changed",
  lenses: "zephol:lenses",
  favorites: "zephol:favorites",
  cloudChanged: "zephol:cloud-changed",
  thinkOptimistic: "zephol:think-optimistic",
  thinkOptimisticRemove: "zephol:think-optimistic-remove",
  sigils: "zephol-sigils-changed",
} as const;

export function dispatch(name: string, detail?: unknown): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Subscribes to a window notification; returns the unsubscribe function. */
export function on(name: string, handler: (detail: unknown) => void): () => void {
  const listener = (e: Event) => handler((e as CustomEvent).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}

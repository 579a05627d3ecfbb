// When the web view's page process dies, the host loads the page again in a
// new one and, before any page script runs, sets `__TREMORA_PAGE_RESTART__`
// on that page only. The page rebuilds everything from the services; it only
// has to tell the user that monitoring was interrupted.

export interface PageRestart {
  /** How many times the page has been restarted within the host's crash window. */
  restarts: number;
}

declare global {
  interface Window {
    __TREMORA_PAGE_RESTART__?: unknown;
  }
}

/** The host's restart notice, or null on an ordinary start (or a malformed value). */
export function readPageRestart(value: unknown = globalThis.window?.__TREMORA_PAGE_RESTART__): PageRestart | null {
  if (value === null || typeof value !== "object") return null;
  const restarts = (value as { restarts?: unknown }).restarts;
  if (typeof restarts !== "number" || !Number.isInteger(restarts) || restarts < 1) return null;
  return { restarts };
}

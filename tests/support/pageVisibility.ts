// jsdom's document is always "visible"; tests that hide the page set it here.

export function setPageVisibility(state: DocumentVisibilityState): void {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  document.dispatchEvent(new Event("visibilitychange"));
}

/** Back to jsdom's own getter. */
export function resetPageVisibility(): void {
  Reflect.deleteProperty(document, "visibilityState");
}

import { useSyncExternalStore } from "react";

// A hidden or minimised window shows nothing, so nothing should tick or
// animate for it: timers and animations read this and stop.

function subscribeVisibility(onChange: () => void): () => void {
  document.addEventListener("visibilitychange", onChange);
  return function unsubscribeVisibility() {
    document.removeEventListener("visibilitychange", onChange);
  };
}

function isPageVisible(): boolean {
  return document.visibilityState !== "hidden";
}

/** True while the page is on screen. */
export function usePageVisible(): boolean {
  return useSyncExternalStore(subscribeVisibility, isPageVisible, () => true);
}

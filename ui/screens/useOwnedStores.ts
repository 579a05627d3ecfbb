// Subscriptions to the stateful objects the root owns. The hooks only read
// what those objects publish; the objects themselves do the work.

import { useEffect, useSyncExternalStore } from "react";
import type { EarthquakeFeed, EarthquakeFeedSnapshot } from "../feeds/earthquakeFeed";
import type { SettingsState, SettingsStore } from "../settings/store";

export function useSettingsState(store: SettingsStore): SettingsState {
  return useSyncExternalStore(store.subscribe, store.getState);
}

/**
 * The feed's published values. Start and stop are idempotent, so the
 * development double mount closes the first socket before opening the next.
 */
export function useEarthquakeFeed(feed: EarthquakeFeed): EarthquakeFeedSnapshot {
  useEffect(
    function startEarthquakeFeed() {
      feed.start();
      return function stopEarthquakeFeed() {
        feed.stop();
      };
    },
    [feed],
  );
  return useSyncExternalStore(feed.subscribe, feed.getSnapshot);
}

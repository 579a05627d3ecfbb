// Subscriptions to the stateful objects the root owns. The hooks only read
// what those objects publish; the objects themselves do the work.

import { useEffect, useSyncExternalStore } from "react";
import type { EarthquakeFeed, EarthquakeFeedSnapshot } from "../feeds/earthquakeFeed";
import type { TsunamiFeed, TsunamiFeedSnapshot } from "../feeds/tsunamiFeed";
import type { WorldFeed, WorldFeedSnapshot } from "../feeds/worldFeed";
import type { SettingsState, SettingsStore } from "../settings/store";

export function useSettingsState(store: SettingsStore): SettingsState {
  return useSyncExternalStore(store.subscribe, store.getState);
}

interface OwnedFeed<Snapshot> {
  start(): void;
  stop(): void;
  subscribe(listener: (snapshot: Snapshot) => void): () => void;
  getSnapshot(): Snapshot;
}

/**
 * A feed's published values, with the feed running while the root is mounted.
 * Start and stop are idempotent, so the development double mount ends the
 * first run's network work before the second begins.
 */
function useRunningFeed<Snapshot>(feed: OwnedFeed<Snapshot>): Snapshot {
  useEffect(
    function startFeed() {
      feed.start();
      return function stopFeed() {
        feed.stop();
      };
    },
    [feed],
  );
  return useSyncExternalStore(feed.subscribe, feed.getSnapshot);
}

export function useEarthquakeFeed(feed: EarthquakeFeed): EarthquakeFeedSnapshot {
  return useRunningFeed(feed);
}

export function useTsunamiFeed(feed: TsunamiFeed): TsunamiFeedSnapshot {
  return useRunningFeed(feed);
}

export function useWorldFeed(feed: WorldFeed): WorldFeedSnapshot {
  return useRunningFeed(feed);
}

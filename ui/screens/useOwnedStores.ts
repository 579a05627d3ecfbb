// Subscriptions to the stateful objects the root owns. The hooks only read
// what those objects publish; the objects themselves do the work.

import { useEffect, useState, useSyncExternalStore } from "react";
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

/** The polled feeds' countdown to their next fetch: it moves every second and nothing on screen shows it. */
const COUNTDOWN = "nextRefreshInSeconds";

function onlyCountdownMoved<Snapshot extends object>(a: Snapshot, b: Snapshot, statusKey: keyof Snapshot): boolean {
  const keys = Object.keys(b) as (keyof Snapshot)[];
  if (keys.length !== Object.keys(a).length || keys.some((key) => key !== statusKey && a[key] !== b[key])) return false;
  const [before, after] = [a[statusKey], b[statusKey]] as Record<string, unknown>[];
  const fields = Object.keys(after);
  return (
    fields.length === Object.keys(before).length &&
    fields.every((field) => field === COUNTDOWN || before[field] === after[field])
  );
}

/**
 * A polled feed as the root reads it: the feed publishes every second while its countdown runs,
 * and re-rendering the whole screen for a value no panel shows costs a web view idle CPU all day.
 * The root sees a new snapshot only when something else in it changed; the countdown it then
 * reads is the current one.
 */
function useQuietCountdown<Snapshot extends object>(
  feed: OwnedFeed<Snapshot>,
  statusKey: keyof Snapshot,
): OwnedFeed<Snapshot> {
  const [quiet] = useState(() => {
    let shown = feed.getSnapshot();
    const getSnapshot = () => {
      const next = feed.getSnapshot();
      if (next !== shown && !onlyCountdownMoved(shown, next, statusKey)) shown = next;
      return shown;
    };
    return {
      start: () => feed.start(),
      stop: () => feed.stop(),
      getSnapshot,
      subscribe: (listener: (snapshot: Snapshot) => void) =>
        feed.subscribe(() => {
          const before = shown;
          if (getSnapshot() !== before) listener(shown);
        }),
    };
  });
  return quiet;
}

export function useTsunamiFeed(feed: TsunamiFeed): TsunamiFeedSnapshot {
  return useRunningFeed(useQuietCountdown<TsunamiFeedSnapshot>(feed, "tsunamiStatus"));
}

export function useWorldFeed(feed: WorldFeed): WorldFeedSnapshot {
  return useRunningFeed(useQuietCountdown<WorldFeedSnapshot>(feed, "worldStatus"));
}

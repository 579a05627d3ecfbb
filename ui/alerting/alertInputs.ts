// What the alert controller is given, read from the feeds' published
// snapshots: their records, and whether each holds what the service said
// rather than only its start record. The root and the tests join the feeds
// and the controller through this one function.

import type { EarthquakeFeedSnapshot } from "../feeds/earthquakeFeed";
import type { TsunamiFeedSnapshot } from "../feeds/tsunamiFeed";
import type { WorldFeedSnapshot } from "../feeds/worldFeed";
import type { AlertInputs } from "./alertController";

/** The inputs that come from the settings rather than from the feeds. */
export type AlertSettingsInputs = Pick<
  AlertInputs,
  "displayMode" | "homeLocation" | "notificationSettings" | "onNotificationSettingsChange"
>;

export interface FeedSnapshots {
  earthquakes: EarthquakeFeedSnapshot;
  tsunami: TsunamiFeedSnapshot;
  world: WorldFeedSnapshot;
}

export function alertInputsFromFeeds(feeds: FeedSnapshots, settings: AlertSettingsInputs): AlertInputs {
  const { earthquakes, tsunami, world } = feeds;
  const tsunamiStatus = tsunami.tsunamiStatus;
  const worldStatus = world.worldStatus;
  return {
    earthquakes: earthquakes.earthquakes,
    tsunami: tsunami.tsunami,
    worldEarthquakes: world.worldEarthquakes,
    dataMode: earthquakes.dataMode,
    dummyScenario: tsunami.dummyScenario,
    ready: {
      domestic: earthquakes.historyRead,
      tsunami: tsunamiStatus.dataMode === "dummy" || tsunamiStatus.lastSuccessfulFetchedAt !== null,
      world: world.dataMode === "dummy" || worldStatus.lastSuccessfulFetchedAt !== null,
    },
    ...settings,
  };
}

import { useEffect, useRef, useSyncExternalStore } from "react";
import type { AlertController, AlertControllerSnapshot } from "../alerting/alertController";
import { alertInputsFromFeeds, type AlertSettingsInputs } from "../alerting/alertInputs";
import type { EarthquakeFeedSnapshot } from "../feeds/earthquakeFeed";
import type { TsunamiFeedSnapshot } from "../feeds/tsunamiFeed";
import type { WorldFeedSnapshot } from "../feeds/worldFeed";

interface Published<Snapshot> {
  subscribe(listener: (snapshot: Snapshot) => void): () => void;
  getSnapshot(): Snapshot;
}

export interface AlertFeeds {
  earthquakes: Published<EarthquakeFeedSnapshot>;
  tsunami: Published<TsunamiFeedSnapshot>;
  world: Published<WorldFeedSnapshot>;
}

/**
 * Runs the alert controller while the root is mounted. It hears every
 * publication of the feeds as it happens, not at the next render: two socket
 * items in one render would otherwise be judged as one change, and an
 * announcement would wait for the screen to be drawn. Returns what the
 * controller publishes (history, last notification, error, delay).
 */
function currentInputs(feeds: AlertFeeds, settings: AlertSettingsInputs) {
  return alertInputsFromFeeds(
    {
      earthquakes: feeds.earthquakes.getSnapshot(),
      tsunami: feeds.tsunami.getSnapshot(),
      world: feeds.world.getSnapshot(),
    },
    settings,
  );
}

export type { AlertSettingsInputs };

export function useAlertController(
  controller: AlertController,
  feeds: AlertFeeds,
  settings: AlertSettingsInputs,
): AlertControllerSnapshot {
  const latestSettings = useRef(settings);
  latestSettings.current = settings;
  const { earthquakes, tsunami, world } = feeds;

  useEffect(
    function startAlertController() {
      const chosen = { earthquakes, tsunami, world };
      const evaluate = () => controller.update(currentInputs(chosen, latestSettings.current));
      const unsubscribes = [earthquakes.subscribe(evaluate), tsunami.subscribe(evaluate), world.subscribe(evaluate)];
      controller.start();
      evaluate();
      return function stopAlertController() {
        for (const unsubscribe of unsubscribes) unsubscribe();
        controller.stop();
      };
    },
    [controller, earthquakes, tsunami, world],
  );

  // Settings changes come with renders; the controller skips inputs that did not change.
  useEffect(function updateAlertSettings() {
    controller.update(currentInputs({ earthquakes, tsunami, world }, latestSettings.current));
  });

  return useSyncExternalStore(controller.subscribe, controller.getSnapshot);
}

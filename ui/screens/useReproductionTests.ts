import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import type { AlertController } from "../alerting/alertController";
import { STARTUP_SCENARIO_NAMES, StartupScenarios } from "../scenarios/startupScenarios";
import { TohokuReproduction, type TohokuReproductionSnapshot } from "../scenarios/tohokuReproduction";
import type { EarthquakeFeed } from "../feeds/earthquakeFeed";
import type { AppSettings } from "../settings/settings";
import type { SettingsStore } from "../settings/store";
import { useStartupScenario, type StartupScenarioRunner } from "./useStartupScenario";

interface Selection {
  selectedId: string | null;
  select: (id: string | null) => void;
}

export interface ReproductionTests extends TohokuReproductionSnapshot {
  /** The drawer's 3.11 button. */
  toggleTohoku311Test: () => void;
  /**
   * The root's current selection, handed over on every render: the selection
   * is derived from the shown list, which the 3.11 test is part of.
   */
  followSelection: (selectedId: string | null, select: (id: string | null) => void) => void;
}

/**
 * The 3.11 reproduction and the startup scenarios, both owned by the root.
 * A settings republication (every edit) cancels a running scenario.
 */
export function useReproductionTests(
  owned: { feed: EarthquakeFeed; store: SettingsStore; alertController: AlertController },
  settings: AppSettings,
  startupScenario: Promise<string | null> | null,
): ReproductionTests {
  const { feed, store, alertController } = owned;
  const selection = useRef<Selection>({ selectedId: null, select: () => undefined });
  const [reproduction] = useState(
    () =>
      new TohokuReproduction({
        notificationSettings: () => store.settings.notifications,
        displayMode: () => store.settings.display.displayMode,
        selectedId: () => selection.current.selectedId,
        select: (id) => selection.current.select(id),
        firstFeedId: () => feed.getSnapshot().earthquakes[0]?.id ?? null,
      }),
  );
  const [scenarios] = useState(
    () =>
      new StartupScenarios({
        injectTestEarthquakeEvents: (records) => feed.injectTestEarthquakeEvents(records),
        injectTestP2PQuakeItems: (items) => feed.injectTestP2PQuakeItems(items),
        select: (id) => selection.current.select(id),
        history: () => alertController.history,
        settled: () => alertController.settled(),
        notificationSettings: () => store.settings.notifications,
      }),
  );
  const snapshot = useSyncExternalStore(reproduction.subscribe, reproduction.getSnapshot);

  useEffect(() => () => reproduction.dispose(), [reproduction]);
  // Runs its cleanup when the settings record is republished, and when the root goes away.
  useEffect(() => () => scenarios.cancel(), [scenarios, settings]);

  const [runners] = useState<Readonly<Record<string, StartupScenarioRunner>>>(() =>
    Object.fromEntries(
      STARTUP_SCENARIO_NAMES.map((name) => [
        name,
        () => {
          scenarios.start(name);
          return () => scenarios.cancel();
        },
      ]),
    ),
  );
  useStartupScenario(startupScenario, runners);

  return {
    ...snapshot,
    toggleTohoku311Test: reproduction.toggle,
    followSelection: (selectedId, select) => {
      selection.current = { selectedId, select };
    },
  };
}

import { useEffect, useSyncExternalStore } from "react";
import type { AlertController, AlertControllerSnapshot, AlertInputs } from "../alerting/alertController";

/**
 * Runs the alert controller while the root is mounted and hands it the
 * inputs whenever one of them changes; returns what it publishes (history,
 * last notification, error, delay) for the screens.
 */
export function useAlertController(controller: AlertController, inputs: AlertInputs): AlertControllerSnapshot {
  useEffect(
    function startAlertController() {
      controller.start();
      return function stopAlertController() {
        controller.stop();
      };
    },
    [controller],
  );

  const {
    earthquakes,
    tsunami,
    worldEarthquakes,
    dataMode,
    displayMode,
    dummyScenario,
    homeLocation,
    notificationSettings,
    onNotificationSettingsChange,
  } = inputs;
  useEffect(
    function evaluateAlerts() {
      controller.update({
        earthquakes,
        tsunami,
        worldEarthquakes,
        dataMode,
        displayMode,
        dummyScenario,
        homeLocation,
        notificationSettings,
        onNotificationSettingsChange,
      });
    },
    [
      controller,
      earthquakes,
      tsunami,
      worldEarthquakes,
      dataMode,
      displayMode,
      dummyScenario,
      homeLocation,
      notificationSettings,
      onNotificationSettingsChange,
    ],
  );

  return useSyncExternalStore(controller.subscribe, controller.getSnapshot);
}

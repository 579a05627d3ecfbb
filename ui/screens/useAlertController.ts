import { useEffect, useSyncExternalStore } from "react";
import type { AlertController, AlertControllerSnapshot, AlertInputs } from "../alerting/alertController";

/**
 * Runs the alert controller while the root is mounted and hands it the
 * current inputs; returns what it publishes (history, last notification,
 * error, delay) for the screens.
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

  // Every render hands the inputs over; the controller itself evaluates only when one of them changed.
  useEffect(function updateAlertInputs() {
    controller.update(inputs);
  });

  return useSyncExternalStore(controller.subscribe, controller.getSnapshot);
}

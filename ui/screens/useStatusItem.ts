import { useEffect, useState } from "react";
import { HostCommand, hasHostBridge, invokeHost } from "../bridge/host";
import { onStatusItemAction, onWindowHidden, updateStatusItem, type StatusItemView } from "../bridge/statusItem";
import { HIDDEN_NOTICE, statusItemView, type StatusItemInputs } from "./statusItemView";
import { writeDiagnostic } from "../logging/diagnosticLog";

const TAG = "[status-item]";

export interface StatusItemOwners {
  inputs: Omit<StatusItemInputs, "nowMs">;
  mute: () => void;
  unmute: () => void;
}

function warn(what: string, error: unknown): void {
  writeDiagnostic("warn", TAG, { message: what, error });
}

/**
 * Keeps the host's status item showing what the page decided, hands the
 * menu's mute entries to their owner, and answers the first hide of the
 * window with one notification saying where it went.
 */
export function useStatusItem({ inputs, mute, unmute }: StatusItemOwners): void {
  const [, setRefreshes] = useState(0);
  const { view, changesAtMs } = statusItemView({ ...inputs, nowMs: Date.now() });
  // Compared as text: a new object with the same content is not sent again.
  const viewText = JSON.stringify(view);

  useEffect(
    function sendStatusItem() {
      if (!hasHostBridge()) return;
      updateStatusItem(JSON.parse(viewText) as StatusItemView).catch((error: unknown) => warn("update", error));
    },
    [viewText],
  );

  useEffect(
    function refreshWhenStale() {
      if (changesAtMs === null) return;
      const timer = setTimeout(() => setRefreshes((n) => n + 1), Math.max(0, changesAtMs - Date.now()));
      return function cancelRefresh() {
        clearTimeout(timer);
      };
    },
    [changesAtMs],
  );

  useEffect(
    function listenToTheMenu() {
      return onStatusItemAction((action) => (action === "mute" ? mute() : unmute()));
    },
    [mute, unmute],
  );

  useEffect(function noticeTheFirstHide() {
    let told = false;
    return onWindowHidden(() => {
      if (told) return;
      told = true;
      invokeHost(HostCommand.notificationNotify, { ...HIDDEN_NOTICE, requireInteraction: false, eventId: null }).catch(
        (error: unknown) => warn("hidden notice", error),
      );
    });
  }, []);
}

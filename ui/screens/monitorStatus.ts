// The overall monitoring state shown in the header and the drawer, rolled up
// from the earthquake and tsunami feed statuses. The world feed does not take part.

import type {
  ConnectionStatus,
  EarthquakeFeedStatus,
  IsoInstant,
  MonitorStatus,
  TsunamiFeedStatus,
} from "../model/records";
import { DEMO_MONITOR_STATUS } from "../demo/demoData";

export const DEFAULT_STATUS_MESSAGE = "国内地震情報を監視中";

type RolledState = Extract<ConnectionStatus, "connecting" | "error" | "degraded" | "connected">;

function isSet(text: string | null | undefined): text is string {
  return typeof text === "string" && text !== "";
}

export function earthquakeConnectionState(
  status: Pick<EarthquakeFeedStatus, "isLoading" | "webSocketStatus" | "errorMessage">,
): RolledState {
  if (status.isLoading || status.webSocketStatus === "connecting" || status.webSocketStatus === "reconnecting") {
    return "connecting";
  }
  if (isSet(status.errorMessage)) return "error";
  if (status.webSocketStatus === "error") return "degraded";
  return "connected";
}

/** Without a tsunami feed status there is nothing to roll up; it reads as connected. */
export function tsunamiConnectionState(
  status: Pick<TsunamiFeedStatus, "isLoading" | "errorMessage"> | null,
): RolledState {
  if (!status) return "connected";
  if (status.isLoading) return "connecting";
  if (isSet(status.errorMessage)) return "error";
  return "connected";
}

/**
 * `pageStartedAt` is when this page started; live mode shows it as the start
 * time (the demo's fixed instant there would be an invented date), dummy mode
 * keeps the demo's.
 */
export function buildMonitorStatus(
  earthquake: EarthquakeFeedStatus,
  tsunami: TsunamiFeedStatus | null,
  pageStartedAt: IsoInstant = DEMO_MONITOR_STATUS.startedAt,
): MonitorStatus {
  const quakeState = earthquakeConnectionState(earthquake);
  const tsunamiState = tsunamiConnectionState(tsunami);
  let overall: RolledState = "connected";
  if (quakeState === "error" || tsunamiState === "error") overall = "error";
  else if (quakeState === "connecting" || tsunamiState === "connecting") overall = "connecting";
  else if (quakeState === "degraded") overall = "degraded";

  const message = [earthquake.errorMessage, earthquake.webSocketMessage, tsunami?.errorMessage].find(isSet);
  return {
    dataFetchStatus: overall,
    serverConnectionStatus: overall === "degraded" ? "connected" : overall,
    lastFetchedAt: earthquake.lastSuccessfulFetchedAt ?? earthquake.lastFetchedAt ?? DEMO_MONITOR_STATUS.lastFetchedAt,
    startedAt: earthquake.dataMode === "live" ? pageStartedAt : DEMO_MONITOR_STATUS.startedAt,
    version: DEMO_MONITOR_STATUS.version,
    message: message ?? DEFAULT_STATUS_MESSAGE,
  };
}

/** The header's one-word state. */
export function headerStatusText(status: ConnectionStatus): string {
  switch (status) {
    case "error":
    case "offline":
      return "接続エラー";
    case "connecting":
      return "接続中";
    case "degraded":
      return "要確認";
    default:
      return "監視中";
  }
}

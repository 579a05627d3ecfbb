// The tsunami feed's status record: what the feed stores, and the fields
// derived from it and the bulletin on every publication and clock tick. Pure:
// every instant comes in as an argument.

import { parseInstant, type TsunamiFeedStatus, type TsunamiStatus } from "../model/records";
import { DUMMY_SOURCE_LABEL, isStaleAt } from "./feedStatus";

export const TSUNAMI_LIVE_SOURCE_LABEL = "P2P地震情報 API（津波予報）";
export const TSUNAMI_FAILURE_MESSAGE = "津波情報取得失敗";

/** What the feed keeps; everything else in the status is derived. */
export type TsunamiFetchState = Pick<
  TsunamiFeedStatus,
  | "dataMode"
  | "displayedDataMode"
  | "dummyScenario"
  | "isLoading"
  | "errorMessage"
  | "lastFetchedAt"
  | "lastSuccessfulFetchedAt"
  | "nextRefreshAt"
>;

/** Whole seconds left until `instant`, rounded up and never below 0; null without one. */
export function secondsUntil(instant: string | null, nowMs: number): number | null {
  const dueMs = parseInstant(instant);
  return dueMs === null ? null : Math.max(0, Math.ceil((dueMs - nowMs) / 1000));
}

export function tsunamiFeedStatus(state: TsunamiFetchState, record: TsunamiStatus, nowMs: number): TsunamiFeedStatus {
  const live = state.dataMode === "live";
  return {
    ...state,
    sourceLabel: live ? TSUNAMI_LIVE_SOURCE_LABEL : DUMMY_SOURCE_LABEL,
    isStale: isStaleAt(state, nowMs),
    nextRefreshInSeconds: live ? secondsUntil(state.nextRefreshAt, nowMs) : null,
    displayedCount: record.targetAreas.length,
    activeGrade: record.grade,
    hasActiveTsunami: record.isActive,
  };
}

/**
 * Live mode with no successful fetch yet: nothing is known about the bulletin
 * in force. The record shown then is only the no-bulletin placeholder, so no
 * panel may present it as an all-clear.
 */
export function isTsunamiUnknown(
  status: Pick<TsunamiFeedStatus, "dataMode" | "lastSuccessfulFetchedAt"> | null | undefined,
): boolean {
  return status?.dataMode === "live" && status.lastSuccessfulFetchedAt === null;
}

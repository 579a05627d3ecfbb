// The world feed's status record: what the feed stores, and the fields
// derived from it and the list on every publication and clock tick. Pure:
// every instant comes in as an argument.

import { formatClockTime, formatMonthDay, formatMonthDayTime } from "../model/format";
import { parseInstant, utcStamp, type DataMode, type IsoInstant, type WorldFeedStatus } from "../model/records";
import { DUMMY_SOURCE_LABEL } from "./feedStatus";
import { secondsUntil } from "./tsunamiFeedStatus";

export const WORLD_LIVE_SOURCE_LABEL = "Source: USGS Real-time GeoJSON";
export const WORLD_NOTHING_FETCHED_LABEL = "Source: USGS (nothing fetched yet)";
export const WORLD_EMPTY_MESSAGE = "USGS GeoJSON Feedから表示可能なM4.5以上の地震が取得できませんでした";
export const WORLD_FAILURE_MESSAGE = "USGS海外地震情報の取得に失敗しました";
// @option a list whose last success is this old reads as stale.
export const WORLD_STALE_AFTER_MS = 900_000;

/** What the feed keeps; everything else in the status is derived. */
export interface WorldFetchState {
  dataMode: DataMode;
  sourceKind: WorldFeedStatus["sourceKind"];
  isLoading: boolean;
  errorMessage: string | null;
  lastFetchedAt: string | null;
  lastSuccessfulFetchedAt: string | null;
  nextRefreshAt: string | null;
}

/** "Source: USGS (last fetched 14:05)"; the date comes first when the list is from another day. */
export function worldLastFetchedLabel(fetchedAt: IsoInstant, nowMs: number): string {
  const today = formatMonthDay(fetchedAt) === formatMonthDay(utcStamp(nowMs));
  return `Source: USGS (last fetched ${today ? formatClockTime(fetchedAt) : formatMonthDayTime(fetchedAt)})`;
}

/**
 * What the list on screen is: the service's latest answer, the last list it
 * gave before the failures that followed, or nothing yet.
 */
export function worldSourceLabel(
  state: Pick<WorldFetchState, "dataMode" | "sourceKind" | "lastSuccessfulFetchedAt">,
  nowMs: number,
): string {
  if (state.dataMode === "dummy") return DUMMY_SOURCE_LABEL;
  if (state.lastSuccessfulFetchedAt === null) return WORLD_NOTHING_FETCHED_LABEL;
  if (state.sourceKind === "live") return WORLD_LIVE_SOURCE_LABEL;
  return worldLastFetchedLabel(state.lastSuccessfulFetchedAt, nowMs);
}

export function worldFeedStatus(state: WorldFetchState, displayedCount: number, nowMs: number): WorldFeedStatus {
  const live = state.dataMode === "live";
  const lastSuccessMs = parseInstant(state.lastSuccessfulFetchedAt);
  return {
    sourceKind: state.sourceKind,
    sourceLabel: worldSourceLabel(state, nowMs),
    isLoading: state.isLoading,
    isStale: live && (lastSuccessMs === null || nowMs - lastSuccessMs >= WORLD_STALE_AFTER_MS),
    errorMessage: state.errorMessage,
    lastFetchedAt: state.lastFetchedAt,
    lastSuccessfulFetchedAt: state.lastSuccessfulFetchedAt,
    nextRefreshAt: state.nextRefreshAt,
    nextRefreshInSeconds: live ? secondsUntil(state.nextRefreshAt, nowMs) : null,
    displayedCount,
  };
}

// What the overseas panel shows of the world feed. Pure.

import type { WorldEarthquake, WorldFeedStatus } from "../model/records";

export const WORLD_PANEL_MIN_MAGNITUDE = 6;

export const NO_SIGNIFICANT_WORLD_TEXT = "M6.0以上の海外地震はありません";
export const WORLD_UNAVAILABLE_TEXT = "海外地震情報を取得できません";
export const WORLD_WAITING_TEXT = "海外地震情報を取得中です";

/** The records of M6 or more, in the feed's order: the map and the table both show exactly these. */
export function significantWorldEarthquakes(events: readonly WorldEarthquake[]): WorldEarthquake[] {
  return events.filter((event) => event.magnitude >= WORLD_PANEL_MIN_MAGNITUDE);
}

/**
 * What an empty map and table say. Until the service has answered once,
 * an empty list knows nothing, so it must not read as a quiet world.
 */
export function worldEmptyText(
  status: Pick<WorldFeedStatus, "sourceKind" | "lastSuccessfulFetchedAt"> | null | undefined,
): string {
  if (!status || status.sourceKind === "dummy" || status.lastSuccessfulFetchedAt !== null) {
    return NO_SIGNIFICANT_WORLD_TEXT;
  }
  return status.sourceKind === "fallback" ? WORLD_UNAVAILABLE_TEXT : WORLD_WAITING_TEXT;
}

// Text pieces shared by the alert titles, bodies and keys. Keys must stay the
// same for the same announcement across evaluations, so every piece here is a
// plain function of the record.

import { MISSING_TEXT, formatMonthDayTime } from "../model/format";
import { parseInstant, type EarthquakeEvent, type IsoInstant, type TsunamiTargetArea } from "../model/records";

export const UNKNOWN_PLACE = "不明";

/** trackingKey, else eventId, else id — never the built key, which moves with the figures. */
export function alertTrackingKey(event: Pick<EarthquakeEvent, "trackingKey" | "eventId" | "id">): string {
  return event.trackingKey || event.eventId || event.id;
}

function nonBlankText(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed === "" ? null : trimmed;
}

/** The epicentre name, else the region, trimmed; "不明" when neither is given. */
export function pickPlaceName(event: Pick<EarthquakeEvent, "hypocenter">): string {
  return nonBlankText(event.hypocenter?.name) ?? nonBlankText(event.hypocenter?.region) ?? UNKNOWN_PLACE;
}

/** MM/DD HH:mm in the machine's zone; "---" for anything that does not parse. */
export function formatAlertTime(instant: IsoInstant | null | undefined): string {
  return parseInstant(instant) === null ? MISSING_TEXT : formatMonthDayTime(instant);
}

/** Shortest decimal form (5, 4.3, 0.97), as keys and texts write numbers. */
export function numberText(value: number): string {
  return Object.is(value, -0) ? "0" : String(value);
}

const SUMMARY_AREA_LIMIT = 4;

/** "対象地域：岩手県・宮城県・福島県・茨城県 他2地域"; "対象地域：不明" without a named area. */
export function tsunamiAreaSummary(areas: readonly TsunamiTargetArea[] | null | undefined): string {
  const names = (areas ?? []).map((area) => nonBlankText(area.areaName)).filter((name) => name !== null);
  if (names.length === 0) return `対象地域：${UNKNOWN_PLACE}`;
  const shown = names.slice(0, SUMMARY_AREA_LIMIT).join("・");
  const rest = names.length - SUMMARY_AREA_LIMIT;
  return rest > 0 ? `対象地域：${shown} 他${rest}地域` : `対象地域：${shown}`;
}

// Words the screens put where no area is named; never part of a key.
const AREA_PLACEHOLDERS: ReadonlySet<string> = new Set(["対象地域なし", "対象地域不明", UNKNOWN_PLACE]);

/** The named areas joined by "|", "none" when no real name is left. */
export function tsunamiAreaKey(areas: readonly TsunamiTargetArea[] | null | undefined): string {
  const names = (areas ?? [])
    .map((area) => nonBlankText(area.areaName))
    .filter((name): name is string => name !== null && !AREA_PLACEHOLDERS.has(name));
  return names.length === 0 ? "none" : names.join("|");
}

// Date, number and coordinate texts. Dates are shown in the computer's own
// time zone; every function returns a string for every input, "---" when
// the value is missing or cannot be shown as a date or a plain number.

import { parseInstant, type IsoInstant } from "./records";

export const MISSING_TEXT = "---";

/**
 * Rounds to `digits` decimals with an exact decimal half going up. Works on
 * the number's shortest decimal form, so 4.35 (stored as 4.34999…) gives 4.4
 * as a reader of "4.35" expects.
 */
export function roundHalfUp(value: number, digits = 0): number {
  // From 2^52 on a double holds no fraction, and shifting it could overflow to Infinity.
  if (!Number.isFinite(value) || Math.abs(value) >= 2 ** 52) return value;
  const [mantissa, exponent = "0"] = String(value).split("e");
  const shifted = Number(`${mantissa}e${Number(exponent) + digits}`);
  const [roundedMantissa, roundedExponent = "0"] = String(Math.round(shifted)).split("e");
  const result = Number(`${roundedMantissa}e${Number(roundedExponent) - digits}`);
  return Object.is(result, -0) ? 0 : result;
}

const pad2 = (value: number): string => String(value).padStart(2, "0");

interface LocalParts {
  year: string;
  month: string;
  day: string;
  hour: string;
  minute: string;
  second: string;
}

function localParts(instant: IsoInstant | null | undefined): LocalParts | null {
  const ms = parseInstant(instant);
  if (ms === null) return null;
  const date = new Date(ms);
  // YYYY has room for years 0 to 9999 only.
  if (date.getFullYear() < 0 || date.getFullYear() > 9999) return null;
  return {
    year: String(date.getFullYear()).padStart(4, "0"),
    month: pad2(date.getMonth() + 1),
    day: pad2(date.getDate()),
    hour: pad2(date.getHours()),
    minute: pad2(date.getMinutes()),
    second: pad2(date.getSeconds()),
  };
}

/** YYYY/MM/DD HH:mm:ss. */
export function formatDateTime(instant: IsoInstant | null | undefined): string {
  const parts = localParts(instant);
  if (!parts) return MISSING_TEXT;
  return `${parts.year}/${parts.month}/${parts.day} ${parts.hour}:${parts.minute}:${parts.second}`;
}

/** HH:mm. */
export function formatClockTime(instant: IsoInstant | null | undefined): string {
  const parts = localParts(instant);
  return parts ? `${parts.hour}:${parts.minute}` : MISSING_TEXT;
}

// An unreadable text is shown as "---" too: the service's own text never stands in for a date.

/** MM/DD HH:mm. */
export function formatMonthDayTime(instant: IsoInstant | null | undefined): string {
  const parts = localParts(instant);
  return parts ? `${parts.month}/${parts.day} ${parts.hour}:${parts.minute}` : MISSING_TEXT;
}

/** YYYY/MM/DD HH:mm. */
export function formatDateMinute(instant: IsoInstant | null | undefined): string {
  const parts = localParts(instant);
  return parts ? `${parts.year}/${parts.month}/${parts.day} ${parts.hour}:${parts.minute}` : MISSING_TEXT;
}

/** MM/DD. */
export function formatMonthDay(instant: IsoInstant | null | undefined): string {
  const parts = localParts(instant);
  return parts ? `${parts.month}/${parts.day}` : MISSING_TEXT;
}

const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

// From 1e21 on JavaScript prints numbers only in exponent form.
const PLAIN_NUMBER_LIMIT = 1e21;
const MAX_PLAIN_DECIMALS = 20;

/** A finite number that has a plain decimal form. */
const isPlainNumber = (value: unknown): value is number =>
  isFiniteNumber(value) && Math.abs(value) < PLAIN_NUMBER_LIMIT;

/**
 * The shortest decimal form without an exponent ("0.0000001" for 1e-7), or
 * null for a number that has none of a readable length.
 */
export function plainNumberText(value: number): string | null {
  if (!isPlainNumber(value)) return null;
  const text = String(Object.is(value, -0) ? 0 : value);
  const exponent = /^-?\d(?:\.(\d+))?e-(\d+)$/.exec(text);
  if (!exponent) return text;
  // Below 1e-6 String() switches to an exponent; toFixed then writes every digit
  // out, up to a length still worth reading.
  const decimals = Number(exponent[2]) + (exponent[1]?.length ?? 0);
  return decimals <= MAX_PLAIN_DECIMALS ? value.toFixed(decimals) : null;
}

/** M6.0, M4.3 (from 4.25). */
export function formatMagnitude(magnitude: number | null | undefined): string {
  return isPlainNumber(magnitude) ? `M${roundHalfUp(magnitude, 1).toFixed(1)}` : MISSING_TEXT;
}

/** The depth as held, no rounding: 10km, 0km, 42.5km. */
export function formatDepth(depthKm: number | null | undefined): string {
  const text = typeof depthKm === "number" ? plainNumberText(depthKm) : null;
  return text === null ? MISSING_TEXT : `${text}km`;
}

/** 45秒, 3分05秒; minutes are never folded into hours. */
export function formatElapsed(seconds: number): string {
  const whole = isFiniteNumber(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  const minutes = Math.floor(whole / 60);
  const rest = whole % 60;
  return minutes === 0 ? `${rest}秒` : `${minutes}分${pad2(rest)}秒`;
}

/** 350km below 1000 km, 1.23千km from there on (tested before rounding). */
export function formatDistance(distanceKm: number): string {
  if (!isPlainNumber(distanceKm)) return MISSING_TEXT;
  if (distanceKm >= 1000) return `${roundHalfUp(distanceKm / 1000, 2)}千km`;
  return `${roundHalfUp(distanceKm, 0)}km`;
}

/** What a coordinate label needs of an event's resolved point. */
export interface LabelledPoint {
  latitude: number;
  longitude: number;
  /** Estimated from the region name rather than given by the bulletin. */
  isEstimated: boolean;
  /** A last-resort point that says nothing about the event's place. */
  isFallback: boolean;
}

/**
 * 35.48°N*, 138.76°E*, 38.10°N; the star marks a point estimated from the
 * region name. "---" without a point or for a last-resort one.
 */
export function coordinateLabel(location: LabelledPoint | null, axis: "N" | "E"): string {
  if (!location || location.isFallback) return MISSING_TEXT;
  const value = axis === "N" ? location.latitude : location.longitude;
  return `${roundHalfUp(value, 2).toFixed(2)}°${axis}${location.isEstimated ? "*" : ""}`;
}

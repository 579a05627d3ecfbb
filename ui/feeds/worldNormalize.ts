// Turns the USGS real-time GeoJSON summary into WorldEarthquake records, and
// picks the newly appeared large one worth announcing. Pure.
//
// The feed comes straight from the network: every field is read defensively,
// a wrong type counts as missing, and nothing here may throw.

import type { IsoInstant, WorldEarthquake } from "../model/records";
import { cutText, MAX_SERVICE_COMMENT_LENGTH, MAX_SERVICE_NAME_LENGTH } from "./p2pquakeNormalize";

export const WORLD_MIN_MAGNITUDE = 4.5;
export const WORLD_SIGNIFICANT_MAGNITUDE = 6;
export const UNKNOWN_WORLD_PLACE = "Unknown location";

type LooseObject = Record<string, unknown>;

function asObject(value: unknown): LooseObject | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as LooseObject) : null;
}

function finiteNumber(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

/** A number within what an earthquake can have, else null. */
function numberWithin(value: unknown, min: number, max: number): number | null {
  const number = finiteNumber(value);
  return number !== null && number >= min && number <= max ? number : null;
}

/** Milliseconds since the epoch as a UTC instant; null unless a positive time a Date can hold. */
function epochInstant(value: unknown): IsoInstant | null {
  const ms = finiteNumber(value);
  if (ms === null || ms <= 0) return null;
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

function featureId(value: unknown): string | null {
  if (typeof value === "string") return value.trim() === "" ? null : cutText(value, MAX_SERVICE_NAME_LENGTH);
  // A number written without an exponent only: "1e+21" is no id.
  const number = finiteNumber(value);
  return number === null || !Number.isSafeInteger(number) ? null : String(number);
}

/** "Mindanao, Philippines" → "Philippines"; a place of one part names no country. */
export function countryOrRegionOf(place: string): string | null {
  const parts = place
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  return parts.length > 1 ? parts[parts.length - 1] : null;
}

function parseFeature(value: unknown): { record: WorldEarthquake; occurredMs: number } | null {
  const feature = asObject(value);
  const coordinates = asObject(feature?.geometry)?.coordinates;
  const properties = asObject(feature?.properties);
  if (!feature || !properties || !Array.isArray(coordinates) || coordinates.length < 2) return null;

  // Figures no earthquake has count as missing; depth above sea level is negative.
  const longitude = numberWithin(coordinates[0], -180, 180);
  const latitude = numberWithin(coordinates[1], -90, 90);
  const depth = numberWithin(coordinates[2], -1000, 1000);
  const magnitude = numberWithin(properties.mag, -10, 10);
  const occurredAt = epochInstant(properties.time);
  if (latitude === null || longitude === null || magnitude === null || occurredAt === null) return null;
  if (magnitude < WORLD_MIN_MAGNITUDE) return null;

  const placeText =
    typeof properties.place === "string" ? cutText(properties.place.trim(), MAX_SERVICE_NAME_LENGTH).trim() : "";
  const place = placeText === "" ? UNKNOWN_WORLD_PLACE : placeText;
  const eventId = featureId(feature.id);
  const url = properties.url;
  return {
    occurredMs: Date.parse(occurredAt),
    record: {
      id: `usgs-${eventId ?? `${occurredAt}-${latitude}-${longitude}-${magnitude}`}`,
      source: "usgs",
      eventId,
      occurredAt,
      place,
      countryOrRegion: countryOrRegionOf(place),
      magnitude,
      // Math.round takes halves toward positive infinity: 10.5 → 11, −1.5 → −1.
      depthKm: depth === null ? null : Math.round(depth),
      latitude,
      longitude,
      updatedAt: epochInstant(properties.updated) ?? occurredAt,
      // A longer address is no USGS page; cutting it would only make a broken link.
      officialUrl:
        typeof url === "string" && url.trim() !== "" && url.length <= MAX_SERVICE_COMMENT_LENGTH ? url : null,
    },
  };
}

/** The feed's usable earthquakes of M4.5 and above, newest first. A missing `features` counts as empty. */
export function parseUsgsFeed(feed: unknown): WorldEarthquake[] {
  const features = asObject(feed)?.features;
  if (!Array.isArray(features)) return [];
  return features
    .map(parseFeature)
    .filter((parsed) => parsed !== null)
    .sort((a, b) => b.occurredMs - a.occurredMs)
    .map((parsed) => parsed.record);
}

/** What identifies an earthquake across fetches: the feed's id, else the built one. */
export function worldIdentity(record: Pick<WorldEarthquake, "eventId" | "id">): string {
  return record.eventId ?? record.id;
}

/** The newest M6+ record none of the earlier fetches held, or null. */
export function findSignificantEvent(
  records: readonly WorldEarthquake[],
  seen: ReadonlySet<string>,
): WorldEarthquake | null {
  return (
    records.find((record) => record.magnitude >= WORLD_SIGNIFICANT_MAGNITUDE && !seen.has(worldIdentity(record))) ??
    null
  );
}

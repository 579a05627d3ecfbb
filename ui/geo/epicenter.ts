// One point per event: the bulletin's own coordinate when it is usable, else a
// point estimated from the region name. Also the one distance measure of the
// program.

import { BoundedSet } from "../model/boundedSet";
import { eventKey, hasHypocenterCoordinates, type EarthquakeEvent, type WorldEarthquake } from "../model/records";
import { writeDiagnostic } from "../logging/diagnosticLog";

/** Degrees north / east. */
export interface LatLng {
  latitude: number;
  longitude: number;
}

export type LocationSource = "hypocenter" | "epicenterDictionary" | "fallback";

export interface ResolvedLocation extends LatLng {
  /** The point is not the bulletin's own coordinate. */
  isEstimated: boolean;
  /** Last-resort point of an overseas event; never produced for Japan. */
  isFallback: boolean;
  label: string;
  source: LocationSource;
}

export interface EpicenterDictionaryEntry extends LatLng {
  keywords: readonly string[];
  label: string;
}

export const japanBounds = Object.freeze({ minLatitude: 20, maxLatitude: 46.5, minLongitude: 122, maxLongitude: 154 });

/** Edges count as inside; 0 never does (a zero is the service's "no value"). */
export function isJapanCoordinate(latitude: unknown, longitude: unknown): boolean {
  if (typeof latitude !== "number" || typeof longitude !== "number") return false;
  if (!Number.isFinite(latitude) || !Number.isFinite(longitude)) return false;
  if (latitude === 0 || longitude === 0) return false;
  return (
    latitude >= japanBounds.minLatitude &&
    latitude <= japanBounds.maxLatitude &&
    longitude >= japanBounds.minLongitude &&
    longitude <= japanBounds.maxLongitude
  );
}

/** A usable point anywhere on the globe; 0 is the service's "no value", never a place. */
function isGlobeCoordinate(latitude: number, longitude: number): boolean {
  return (
    Number.isFinite(latitude) &&
    Number.isFinite(longitude) &&
    latitude !== 0 &&
    longitude !== 0 &&
    Math.abs(latitude) <= 90 &&
    Math.abs(longitude) <= 180
  );
}

/**
 * A resolved point the map may frame: the JMA's own hypocentre wherever it
 * lies on the globe, anything estimated only inside Japan.
 */
export function isFocusablePoint(location: ResolvedLocation): boolean {
  return location.source === "hypocenter"
    ? isGlobeCoordinate(location.latitude, location.longitude)
    : isJapanCoordinate(location.latitude, location.longitude);
}

/**
 * The JMA gave this hypocentre (a JMA report or an EEW, or a peer record
 * fused with a report that placed it). Such a point is where the earthquake
 * was, even off Sakhalin or the Kurils; only estimates and hand-built records
 * are held to the bounds of Japan.
 */
function isJmaHypocenter(event: EarthquakeEvent): boolean {
  if (event.source !== "p2p_quake") return false;
  if (event.p2pCode === 551 || event.p2pCode === 556) return true;
  const reported = event.fusedJmaReport?.hypocenter;
  return (
    reported != null &&
    reported.latitude === event.hypocenter?.latitude &&
    reported.longitude === event.hypocenter?.longitude
  );
}

function entry(keywords: string[], latitude: number, longitude: number, label: string): EpicenterDictionaryEntry {
  return Object.freeze({ keywords: Object.freeze(keywords), latitude, longitude, label });
}

// Order matters: the first entry with a matching keyword wins.
export const japanEpicenterDictionary: readonly EpicenterDictionaryEntry[] = Object.freeze([
  entry(["山梨県東部・富士五湖"], 35.48, 138.76, "山梨県東部・富士五湖（座標推定）"),
  entry(["山梨県中・西部"], 35.72, 138.45, "山梨県中・西部（座標推定）"),
  entry(["富士五湖付近"], 35.48, 138.76, "富士五湖付近（座標推定）"),
  entry(["神奈川県西部"], 35.36, 139.05, "神奈川県西部（座標推定）"),
  entry(["静岡県東部"], 35.13, 138.86, "静岡県東部（座標推定）"),
  entry(["長野県中部"], 36.15, 138.05, "長野県中部（座標推定）"),
  entry(["東京都多摩西部"], 35.72, 139.16, "東京都多摩西部（座標推定）"),
  entry(["東京都多摩東部"], 35.68, 139.45, "東京都多摩東部（座標推定）"),
  entry(["相模湾"], 35.18, 139.35, "相模湾（座標推定）"),
  entry(["伊豆半島東方沖"], 34.95, 139.18, "伊豆半島東方沖（座標推定）"),
  entry(["福島県浜通り"], 37.08, 141.03, "福島県浜通り（座標推定）"),
  entry(["秋田県沿岸北部"], 40.08, 140.02, "秋田県沿岸北部（座標推定）"),
  entry(["長野県北部"], 36.75, 138.2, "長野県北部（座標推定）"),
  entry(["沖縄本島近海"], 26.45, 127.95, "沖縄本島近海（座標推定）"),
  entry(["奄美大島北西沖", "奄美大島"], 28.6, 128.7, "奄美大島北西沖"),
  entry(["トカラ列島近海", "トカラ列島"], 29.5, 129.8, "トカラ列島近海"),
  entry(["宮城県沖"], 38.3, 142.2, "宮城県沖"),
  entry(["千葉県東方沖"], 35.7, 141.2, "千葉県東方沖"),
  entry(["浦河沖"], 42.1, 142.8, "浦河沖"),
  entry(["茨城県沖"], 36.5, 141.2, "茨城県沖（座標推定）"),
  entry(["紀伊水道"], 33.8, 135.1, "紀伊水道（座標推定）"),
  entry(["日向灘"], 31.7, 132, "日向灘（座標推定）"),
  entry(["石川県能登"], 37.3, 136.8, "石川県能登地方（座標推定）"),
]);

export const worldEpicenterDictionary: readonly EpicenterDictionaryEntry[] = Object.freeze([
  entry(["Mindanao", "Philippines"], 7.2, 126.5, "Mindanao, Philippines"),
  entry(["Tonga"], -20.6, -175.1, "Tonga Islands"),
  entry(["Alaska"], 61.4, -150.2, "Alaska, USA"),
  entry(["New Zealand"], -42.1, 173.8, "New Zealand"),
  entry(["Indonesia"], -7.6, 111.7, "Indonesia"),
]);

export const fallbackLocation: Readonly<ResolvedLocation> = Object.freeze({
  latitude: 20,
  longitude: 140,
  isEstimated: true,
  isFallback: true,
  label: "太平洋周辺（座標推定）",
  source: "fallback",
});

const EARTH_RADIUS_KM = 6371;
/** A hypocenter this far from its region's dictionary point is worth a warning. */
const MISMATCH_WARNING_KM = 300;

const toRadians = (degrees: number): number => (degrees * Math.PI) / 180;

/** Great-circle distance in km on a sphere of radius 6371 km. */
export function haversineKm(from: LatLng, to: LatLng): number {
  const lat1 = toRadians(from.latitude);
  const lat2 = toRadians(to.latitude);
  const dLat = toRadians(to.latitude - from.latitude);
  const dLon = toRadians(to.longitude - from.longitude);
  const a = Math.sin(dLat / 2) ** 2 + Math.cos(lat1) * Math.cos(lat2) * Math.sin(dLon / 2) ** 2;
  // Rounding can push `a` a hair past 1 for antipodal points; sqrt(1 − a) would be NaN.
  const bounded = Math.min(1, Math.max(0, a));
  return EARTH_RADIUS_KM * 2 * Math.atan2(Math.sqrt(bounded), Math.sqrt(1 - bounded));
}

/** The fallback form of `eventKey`, even when the event has a tracking key or id. */
export function eventFallbackKey(event: Pick<EarthquakeEvent, "occurredAt" | "hypocenter" | "magnitude">): string {
  return eventKey({
    occurredAt: event.occurredAt,
    hypocenter: event.hypocenter,
    magnitude: event.magnitude,
    eventId: null,
  });
}

function searchDictionary(
  dictionary: readonly EpicenterDictionaryEntry[],
  searchText: string,
): EpicenterDictionaryEntry | undefined {
  const text = searchText.toLowerCase();
  return dictionary.find((candidate) => candidate.keywords.some((keyword) => text.includes(keyword.toLowerCase())));
}

function textOrEmpty(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function dictionaryLocation(entry: EpicenterDictionaryEntry): ResolvedLocation {
  return {
    latitude: entry.latitude,
    longitude: entry.longitude,
    isEstimated: true,
    isFallback: false,
    label: entry.label,
    source: "epicenterDictionary",
  };
}

// Resolution runs on every refresh for every list row, so each warning is
// printed once per event, and its details are built only when it is printed.
// The events a page still shows are far fewer than the keys it remembers.
const WARNED_KEYS_KEPT = 2000;
const warnedKeys = new BoundedSet<string>(WARNED_KEYS_KEPT);

function warnOnce(key: string, message: string, details: () => Record<string, unknown>): void {
  if (warnedKeys.has(key)) return;
  warnedKeys.add(key);
  writeDiagnostic("warn", message, details());
}

/** Point of a Japanese event, or null when neither coordinate nor name places it. */
export function resolveEpicenter(event: EarthquakeEvent): ResolvedLocation | null {
  const hypocenter = event.hypocenter ?? { name: "", region: null, latitude: null, longitude: null };
  const place = textOrEmpty(hypocenter.name);
  const match = searchDictionary(japanEpicenterDictionary, `${place} ${textOrEmpty(hypocenter.region)}`);
  const warningKey = (kind: string) => `${kind}:${event.eventId || eventFallbackKey(event)}`;
  const common = () => ({
    eventId: event.eventId ?? null,
    fallbackKey: eventFallbackKey(event),
    place,
    magnitude: event.magnitude ?? null,
    maxIntensity: event.maxIntensity,
  });

  if (hasHypocenterCoordinates(event)) {
    const latitude = hypocenter.latitude as number;
    const longitude = hypocenter.longitude as number;
    const usable = isJmaHypocenter(event)
      ? isGlobeCoordinate(latitude, longitude)
      : isJapanCoordinate(latitude, longitude);
    if (!usable) {
      warnOnce(warningKey("invalid-hypocenter"), "[earthquake-zoom] invalid hypocenter coordinate", () => ({
        source: "none",
        ...common(),
        latitude,
        longitude,
      }));
    } else {
      if (match) {
        const distanceKm = haversineKm({ latitude, longitude }, match);
        if (distanceKm >= MISMATCH_WARNING_KM) {
          warnOnce(warningKey("mismatch"), "[earthquake-zoom] hypocenter/dictionary coordinate mismatch", () => ({
            source: "hypocenter",
            ...common(),
            hypocenterLatitude: latitude,
            hypocenterLongitude: longitude,
            dictionaryLatitude: match.latitude,
            dictionaryLongitude: match.longitude,
            distanceKm: Math.round(distanceKm),
          }));
        }
      }
      return { latitude, longitude, isEstimated: false, isFallback: false, label: place, source: "hypocenter" };
    }
  }

  if (match) return dictionaryLocation(match);

  warnOnce(warningKey("unresolved"), "[earthquake-zoom] epicenter coordinate unresolved", () => ({
    source: "none",
    ...common(),
    hasHypocenterLatLng: hasHypocenterCoordinates(event),
  }));
  return null;
}

/** Point of an overseas event; always some point, the Pacific as last resort. */
export function resolveWorldEpicenter(event: WorldEarthquake): ResolvedLocation {
  const place = textOrEmpty(event.place);
  if (Number.isFinite(event.latitude) && Number.isFinite(event.longitude)) {
    return {
      latitude: event.latitude,
      longitude: event.longitude,
      isEstimated: false,
      isFallback: false,
      label: place,
      source: "hypocenter",
    };
  }
  const match = searchDictionary(worldEpicenterDictionary, `${place} ${textOrEmpty(event.countryOrRegion)}`);
  return match ? dictionaryLocation(match) : { ...fallbackLocation };
}

export interface MarkerPoint extends LatLng {
  label: string;
}

export function resolveMarkerLocation(marker: MarkerPoint): ResolvedLocation {
  return {
    latitude: marker.latitude,
    longitude: marker.longitude,
    isEstimated: false,
    isFallback: false,
    label: marker.label,
    source: "hypocenter",
  };
}

// Folds newly arrived earthquake records into the list on screen so that each
// event is listed once. Later and richer reports update earlier ones without
// losing what only the earlier ones knew, and the report number counts real
// content changes only. A pure function of its two inputs.

import {
  eventKey,
  isUnknownPlaceName,
  isUserquake,
  parseInstant,
  type EarthquakeEvent,
  type Hypocenter,
  type TsunamiGrade,
} from "../model/records";

// @option list cap: the list never holds more records than this.
export const EARTHQUAKE_LIST_CAP = 30;
// @option peer detection ↔ JMA report: the same shaking when this close.
export const USERQUAKE_TO_JMA_WINDOW_MS = 300_000;
// @option peer detection ↔ peer detection: the same detection when this close.
export const USERQUAKE_TO_USERQUAKE_WINDOW_MS = 120_000;

// ---------------------------------------------------------------------------
// Instants

/** Epoch ms of `announcedAt`, else `updatedAt`, else `occurredAt`; null when unreadable. */
function listInstantMs(event: EarthquakeEvent): number | null {
  return parseInstant(event.announcedAt ?? event.updatedAt ?? event.occurredAt);
}

function readableInstantsMs(event: EarthquakeEvent): number[] {
  return [event.occurredAt, event.announcedAt, event.updatedAt]
    .map(parseInstant)
    .filter((ms): ms is number => ms !== null);
}

/** Smallest gap between any instant of one record and any of the other; null when one has none. */
function closestInstantDistanceMs(a: EarthquakeEvent, b: EarthquakeEvent): number | null {
  const aMs = readableInstantsMs(a);
  const bMs = readableInstantsMs(b);
  if (aMs.length === 0 || bMs.length === 0) return null;
  let closest = Number.POSITIVE_INFINITY;
  for (const x of aMs) for (const y of bMs) closest = Math.min(closest, Math.abs(x - y));
  return closest;
}

function isWithin(a: EarthquakeEvent, b: EarthquakeEvent, windowMs: number): boolean {
  const distance = closestInstantDistanceMs(a, b);
  return distance !== null && distance <= windowMs;
}

// ---------------------------------------------------------------------------
// Pairwise tests

/** The peer network's detection and the JMA report of one earthquake. */
export function isSameShaking(a: EarthquakeEvent, b: EarthquakeEvent): boolean {
  const pairs = (isUserquake(a) && b.p2pCode === 551) || (isUserquake(b) && a.p2pCode === 551);
  // Test records are built by hand and must never absorb live reports.
  return pairs && a.source === "p2p_quake" && b.source === "p2p_quake" && isWithin(a, b, USERQUAKE_TO_JMA_WINDOW_MS);
}

/** Successive peer detections (and their evaluation) of one shaking. */
export function isSameDetection(a: EarthquakeEvent, b: EarthquakeEvent): boolean {
  if (!isUserquake(a) || !isUserquake(b)) return false;
  const aArea = a.p2pUserquakeAreaCode;
  const bArea = b.p2pUserquakeAreaCode;
  // A detection without an area may belong to any area's shaking.
  if (aArea != null && bArea != null && aArea !== bArea) return false;
  return isWithin(a, b, USERQUAKE_TO_USERQUAKE_WINDOW_MS);
}

// ---------------------------------------------------------------------------
// Ranking

function priority(event: EarthquakeEvent): number {
  const { alertKind, p2pCode } = event;
  if (alertKind === "earthquake_early_warning" || alertKind === "earthquake_early_warning_cancelled") return 60;
  if (alertKind === "earthquake_early_warning_detected") return 50;
  if (alertKind === "p2p_userquake_evaluation" || p2pCode === 9611) return 40;
  if (alertKind === "p2p_userquake_detected" || p2pCode === 561) return 30;
  if (event.feedDelivery === "websocket") return 20;
  return 10;
}

/** `arriving` replaces `entry` as the winner: higher priority, or equal and not older. */
function outranks(arriving: EarthquakeEvent, entry: EarthquakeEvent): boolean {
  const difference = priority(arriving) - priority(entry);
  if (difference !== 0) return difference > 0;
  const arrivingMs = listInstantMs(arriving);
  const entryMs = listInstantMs(entry);
  if (entryMs === null) return true;
  return arrivingMs !== null && arrivingMs >= entryMs;
}

// ---------------------------------------------------------------------------
// Combining

const WEAK_TSUNAMI_GRADES: ReadonlySet<TsunamiGrade> = new Set(["unknown", "none", "forecast"]);

function present<T>(value: T | null | undefined): value is T {
  return value !== null && value !== undefined;
}

function trimmedOrNull(value: string | null | undefined): string | null {
  const trimmed = typeof value === "string" ? value.trim() : "";
  return trimmed === "" ? null : trimmed;
}

/** A copy without the keys whose value is undefined, so they count as missing. */
function definedFields(event: EarthquakeEvent): Partial<EarthquakeEvent> {
  return Object.fromEntries(Object.entries(event).filter(([, value]) => value !== undefined));
}

function setOptional<K extends keyof EarthquakeEvent>(
  target: EarthquakeEvent,
  key: K,
  value: EarthquakeEvent[K] | undefined,
): void {
  if (value === undefined) delete target[key];
  else target[key] = value;
}

/** Valid report number of a record, else 1. */
function ownReportNumber(event: EarthquakeEvent): number {
  const n = event.reportNumber;
  return typeof n === "number" && Number.isFinite(n) && n >= 1 ? Math.floor(n) : 1;
}

function fillHypocenter(winner: Partial<Hypocenter> | undefined, loser: Partial<Hypocenter> | undefined): Hypocenter {
  const w = winner ?? {};
  const l = loser ?? {};
  const name = isUnknownPlaceName(w.name) && !isUnknownPlaceName(l.name) ? l.name : w.name;
  return {
    ...l,
    ...w,
    name: name as string,
    region: trimmedOrNull(w.region) ?? trimmedOrNull(l.region),
    latitude: w.latitude ?? l.latitude ?? null,
    longitude: w.longitude ?? l.longitude ?? null,
  };
}

/** The winner's fields over the loser's, taking from the loser what the winner lacks. */
function fillWinner(winner: EarthquakeEvent, loser: EarthquakeEvent): EarthquakeEvent {
  const winnerMs = listInstantMs(winner);
  const loserMs = listInstantMs(loser);
  const winnerIsNewer = loserMs === null || (winnerMs !== null && winnerMs >= loserMs);
  const merged: EarthquakeEvent = { ...definedFields(loser), ...definedFields(winner) } as EarthquakeEvent;
  merged.announcedAt = winner.announcedAt ?? loser.announcedAt ?? null;
  merged.updatedAt = winnerIsNewer ? winner.updatedAt : loser.updatedAt;
  merged.hypocenter = fillHypocenter(winner.hypocenter, loser.hypocenter);
  merged.magnitude = winner.magnitude ?? loser.magnitude ?? null;
  merged.depthKm = winner.depthKm ?? loser.depthKm ?? null;
  merged.maxIntensity =
    winner.maxIntensity === "unknown" && present(loser.maxIntensity) && loser.maxIntensity !== "unknown"
      ? loser.maxIntensity
      : winner.maxIntensity;
  merged.tsunamiStatus =
    WEAK_TSUNAMI_GRADES.has(winner.tsunamiStatus) &&
    present(loser.tsunamiStatus) &&
    !WEAK_TSUNAMI_GRADES.has(loser.tsunamiStatus)
      ? loser.tsunamiStatus
      : winner.tsunamiStatus;
  merged.tsunamiPossibility = winner.tsunamiPossibility ?? loser.tsunamiPossibility ?? null;
  merged.description = trimmedOrNull(winner.description) ?? trimmedOrNull(loser.description);
  setOptional(merged, "isFinal", winner.isFinal ?? loser.isFinal);
  return merged;
}

function signaturePart(value: unknown): string {
  return value === null || value === undefined ? "" : String(value);
}

/** What counts as report content; delivery stamps and metrics are left out on purpose. */
function contentSignature(event: EarthquakeEvent): string {
  const h: Partial<Hypocenter> = event.hypocenter ?? {};
  return [
    event.announcedAt,
    event.updatedAt,
    h.name,
    h.latitude,
    h.longitude,
    event.magnitude,
    event.depthKm,
    event.maxIntensity,
    event.tsunamiStatus,
    event.p2pCode,
    event.p2pUserquakeKind,
    event.p2pUserquakeCount,
    event.p2pUserquakeConfidence,
    event.alertKind,
    event.eewSerial,
    event.eewCancelled,
  ]
    .map(signaturePart)
    .join("|");
}

function renumbered(merged: EarthquakeEvent, entry: EarthquakeEvent): EarthquakeEvent {
  const previous = ownReportNumber(entry);
  // A serial jump (serial 5 after serial 2) shows as the serial.
  merged.reportNumber =
    contentSignature(merged) === contentSignature(entry)
      ? previous
      : Math.max(previous + 1, ownReportNumber(merged));
  setOptional(merged, "isFinal", merged.isFinal ?? entry.isFinal);
  return merged;
}

function combine(entry: EarthquakeEvent, arriving: EarthquakeEvent): EarthquakeEvent {
  if (entry.feedDelivery === "websocket" && arriving.feedDelivery === "history") {
    // The history never demotes what came live: it may only fill gaps.
    const merged = fillWinner(entry, arriving);
    merged.feedDelivery = "websocket";
    setOptional(merged, "receivedAt", entry.receivedAt);
    setOptional(merged, "stateUpdatedAt", entry.stateUpdatedAt);
    setOptional(merged, "realtimeMetrics", entry.realtimeMetrics);
    setOptional(merged, "trackingKey", entry.trackingKey ?? arriving.trackingKey);
    merged.reportNumber = ownReportNumber(entry);
    return merged;
  }
  if (outranks(arriving, entry)) return renumbered(fillWinner(arriving, entry), entry);
  return renumbered(fillWinner(entry, arriving), entry);
}

function withReportNumber(event: EarthquakeEvent): EarthquakeEvent {
  const reportNumber = ownReportNumber(event);
  return event.reportNumber === reportNumber ? event : { ...event, reportNumber };
}

// ---------------------------------------------------------------------------
// The merge

/**
 * The current list with the incoming records folded in: one record per event,
 * newest first by list instant, at most `EARTHQUAKE_LIST_CAP`. Neither input
 * is modified.
 */
export function mergeEarthquakeLists(
  current: readonly EarthquakeEvent[],
  incoming: readonly EarthquakeEvent[],
): EarthquakeEvent[] {
  const entries = new Map<string, EarthquakeEvent>();
  for (const record of [...current, ...incoming]) {
    let key: string | undefined;
    // The pairwise tests come first: a detection joins the report of its shaking
    // even though their keys differ.
    for (const [entryKey, entry] of entries) {
      if (isSameShaking(entry, record) || isSameDetection(entry, record)) {
        key = entryKey;
        break;
      }
    }
    key ??= eventKey(record);
    const entry = entries.get(key);
    entries.set(key, entry ? combine(entry, record) : withReportNumber(record));
  }
  return [...entries.values()]
    .map((event) => ({ event, order: listInstantMs(event) ?? Number.NEGATIVE_INFINITY }))
    .sort((a, b) => (a.order === b.order ? 0 : a.order < b.order ? 1 : -1))
    .slice(0, EARTHQUAKE_LIST_CAP)
    .map(({ event }) => event);
}

// Folds newly arrived earthquake records into the list on screen so that each
// event is listed once. Later and richer reports update earlier ones without
// losing what only the earlier ones knew, and the report number counts real
// content changes only. A pure function of its two inputs.

import { haversineKm, type LatLng } from "../geo/epicenter";
import {
  distinctIdentities,
  eventKey,
  isUnknownPlaceName,
  isUserquake,
  parseInstant,
  type EarthquakeEvent,
  type Hypocenter,
  type TsunamiGrade,
} from "../model/records";

// @option list cap: at most this many records besides bare peer records.
export const EARTHQUAKE_LIST_CAP = 30;
// Bare peer records get their own room, so a burst of detections never pushes
// a JMA report out of the list.
// @option bare peer records kept on top of the list cap.
export const PEER_RECORD_CAP = 5;
// @option peer detection ↔ JMA report: the same shaking when this close.
export const USERQUAKE_TO_JMA_WINDOW_MS = 300_000;
// @option peer detection ↔ peer detection: the same detection when this close.
export const USERQUAKE_TO_USERQUAKE_WINDOW_MS = 120_000;
// Peers report where many people feel shaking, so for a strong offshore quake
// the busiest area can be the populous Kanto plain far from the epicentre
// (Miyagi-oki to Tokyo is about 375 km); much farther than that, the shaking
// the peers felt was not this earthquake's.
// @option peer area ↔ JMA epicentre: never the same shaking when farther apart.
export const USERQUAKE_TO_JMA_MAX_KM = 400;
// The JMA moves an epicentre between reports by a few tens of km at most; two
// quakes of one origin minute farther apart are two earthquakes.
// @option JMA report ↔ JMA report of one origin minute: one earthquake when this close.
export const SAME_ORIGIN_REPORT_MAX_KM = 100;
// @option EEW ↔ JMA report of one origin instant: one earthquake when this close (early estimates stray).
export const EEW_TO_REPORT_MAX_KM = 300;

// ---------------------------------------------------------------------------
// Instants

/** Epoch ms of `announcedAt`, else `updatedAt`, else `occurredAt`; null when unreadable. */
function listInstantMs(event: EarthquakeEvent): number | null {
  return parseInstant(event.announcedAt ?? event.updatedAt ?? event.occurredAt);
}

/** Not older than `than` by list instant (an unreadable `than` counts as older). */
function isNotOlder(event: EarthquakeEvent, than: EarthquakeEvent): boolean {
  const eventMs = listInstantMs(event);
  const thanMs = listInstantMs(than);
  if (thanMs === null) return true;
  return eventMs !== null && eventMs >= thanMs;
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

/** Both origins are real and the same instant. */
function haveSameOrigin(a: EarthquakeEvent, b: EarthquakeEvent): boolean {
  const aMs = parseInstant(a.occurredAt);
  return aMs !== null && aMs === parseInstant(b.occurredAt);
}

// ---------------------------------------------------------------------------
// Kinds and places

function isEew(event: EarthquakeEvent): boolean {
  return event.alertKind === "earthquake_early_warning" || event.alertKind === "earthquake_early_warning_cancelled";
}

function isJmaReport(event: EarthquakeEvent): boolean {
  return event.p2pCode === 551;
}

/** A JMA report or EEW from the service: which earthquake it is about is decided by origin and place. */
function isServiceBulletin(event: EarthquakeEvent): boolean {
  return event.source === "p2p_quake" && (isJmaReport(event) || isEew(event));
}

/** The bulletin that says which earthquake a record is about: its own, or the JMA report a peer record was fused with. */
function earthquakeOf(event: EarthquakeEvent): EarthquakeEvent | null {
  if (isServiceBulletin(event)) return event;
  return event.fusedJmaReport ?? null;
}

/** A peer detection or evaluation not (yet) tied to a JMA earthquake; such records have a room of their own in the list. */
export function isBarePeerRecord(event: EarthquakeEvent): boolean {
  return isUserquake(event) && !event.fusedJmaReport;
}

function pointOf(hypocenter: Partial<Hypocenter> | null | undefined): LatLng | null {
  const latitude = hypocenter?.latitude;
  const longitude = hypocenter?.longitude;
  if (typeof latitude !== "number" || typeof longitude !== "number") return null;
  return Math.abs(latitude) <= 90 && Math.abs(longitude) <= 180 ? { latitude, longitude } : null;
}

/** The hypocentre a bulletin gives, or null while it places and names none. */
function knownHypocenter(event: EarthquakeEvent): Hypocenter | null {
  const hypocenter = event.hypocenter;
  if (!hypocenter) return null;
  return pointOf(hypocenter) || !isUnknownPlaceName(hypocenter.name) ? hypocenter : null;
}

/** Could be one place: close when both are placed, the same name when only named, anything when one is unknown. */
function couldBeOnePlace(a: Hypocenter | null, b: Hypocenter | null, maxKm: number): boolean {
  if (!a || !b) return true;
  const aPoint = pointOf(a);
  const bPoint = pointOf(b);
  if (aPoint && bPoint) return haversineKm(aPoint, bPoint) <= maxKm;
  if (!isUnknownPlaceName(a.name) && !isUnknownPlaceName(b.name)) return a.name.trim() === b.name.trim();
  return true;
}

// ---------------------------------------------------------------------------
// Pairwise tests

/**
 * Two bulletins about one earthquake. EEW serials share the warning's event id
 * whatever origin each estimates; otherwise the origin instant (minute
 * resolution for JMA reports) and the place must agree.
 */
function isSameEarthquake(a: EarthquakeEvent, b: EarthquakeEvent): boolean {
  if (isEew(a) && isEew(b) && a.eventId && b.eventId) return a.eventId === b.eventId;
  const maxKm = isEew(a) || isEew(b) ? EEW_TO_REPORT_MAX_KM : SAME_ORIGIN_REPORT_MAX_KM;
  return haveSameOrigin(a, b) && couldBeOnePlace(knownHypocenter(a), knownHypocenter(b), maxKm);
}

/** A bulletin joining the record of its earthquake (a peer record fused with one counts for JMA reports). */
function isSameBulletinEarthquake(entry: EarthquakeEvent, arriving: EarthquakeEvent): boolean {
  if (entry.source !== "p2p_quake" || arriving.source !== "p2p_quake") return false;
  // A fused peer record joins later JMA reports of its earthquake only; EEWs never fuse with peers.
  const a = isServiceBulletin(entry) ? entry : isJmaReport(arriving) ? entry.fusedJmaReport : undefined;
  const b = isServiceBulletin(arriving) ? arriving : isJmaReport(entry) ? arriving.fusedJmaReport : undefined;
  return a !== undefined && b !== undefined && isSameEarthquake(a, b);
}

/** Records tied to two different earthquakes never join, whatever else they share. */
function areDifferentEarthquakes(a: EarthquakeEvent, b: EarthquakeEvent): boolean {
  const aQuake = earthquakeOf(a);
  const bQuake = earthquakeOf(b);
  return aQuake !== null && bQuake !== null && !isSameEarthquake(aQuake, bQuake);
}

/**
 * A bare peer record and the JMA report of the shaking it felt: close in time,
 * the report has a real origin, and the epicentre is not far from the area.
 */
function isSameShaking(a: EarthquakeEvent, b: EarthquakeEvent): boolean {
  const peer = isBarePeerRecord(a) ? a : isBarePeerRecord(b) ? b : null;
  const report = peer === a ? b : a;
  if (!peer || !isJmaReport(report) || parseInstant(report.occurredAt) === null) return false;
  // Test records are built by hand and must never absorb live reports.
  if (peer.source !== "p2p_quake" || report.source !== "p2p_quake") return false;
  const peerPoint = pointOf(peer.hypocenter);
  const epicentre = pointOf(report.hypocenter);
  if (peerPoint && epicentre && haversineKm(peerPoint, epicentre) > USERQUAKE_TO_JMA_MAX_KM) return false;
  return isWithin(peer, report, USERQUAKE_TO_JMA_WINDOW_MS);
}

/** Successive peer detections (and their evaluation) of one shaking. */
function isSameDetection(a: EarthquakeEvent, b: EarthquakeEvent): boolean {
  if (!isUserquake(a) || !isUserquake(b) || areDifferentEarthquakes(a, b)) return false;
  const aArea = a.p2pUserquakeAreaCode;
  const bArea = b.p2pUserquakeAreaCode;
  // A detection without an area may belong to any area's shaking.
  if (aArea != null && bArea != null && aArea !== bArea) return false;
  return isWithin(a, b, USERQUAKE_TO_USERQUAKE_WINDOW_MS);
}

/** The same key, except for bulletins, whose earthquake only origin and place decide. */
function isSameKey(entry: EarthquakeEvent, arriving: EarthquakeEvent): boolean {
  if (isServiceBulletin(entry) && isServiceBulletin(arriving)) return false;
  return !areDifferentEarthquakes(entry, arriving) && eventKey(entry) === eventKey(arriving);
}

/**
 * The entry an arriving record joins, or -1. A bulletin first looks for its
 * earthquake; a peer record for its detection, then for the report of its
 * shaking (the closest in time); only then do keys decide.
 */
function entryToJoin(entries: readonly EarthquakeEvent[], arriving: EarthquakeEvent): number {
  const byEarthquake = entries.findIndex((entry) => isSameBulletinEarthquake(entry, arriving));
  if (byEarthquake >= 0) return byEarthquake;
  const byDetection = entries.findIndex((entry) => isSameDetection(entry, arriving));
  if (byDetection >= 0) return byDetection;
  let byShaking = -1;
  let closest = Number.POSITIVE_INFINITY;
  entries.forEach((entry, index) => {
    if (!isSameShaking(entry, arriving)) return;
    const distance = closestInstantDistanceMs(entry, arriving) ?? Number.POSITIVE_INFINITY;
    if (byShaking < 0 || distance < closest) {
      byShaking = index;
      closest = distance;
    }
  });
  if (byShaking >= 0) return byShaking;
  return entries.findIndex((entry) => isSameKey(entry, arriving));
}

// ---------------------------------------------------------------------------
// Ranking

// The path a report came by does not rank it: a later report wins however it came.
function priority(event: EarthquakeEvent): number {
  const { alertKind, p2pCode } = event;
  if (isEew(event)) return 60;
  if (alertKind === "earthquake_early_warning_detected") return 50;
  if (alertKind === "p2p_userquake_evaluation" || p2pCode === 9611) return 40;
  if (alertKind === "p2p_userquake_detected" || p2pCode === 561) return 30;
  return 10;
}

/** `arriving` replaces `entry` as the winner: higher priority, or equal and not older. */
function outranks(arriving: EarthquakeEvent, entry: EarthquakeEvent): boolean {
  const difference = priority(arriving) - priority(entry);
  if (difference !== 0) return difference > 0;
  return isNotOlder(arriving, entry);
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

function laterInstant(a: string | null, b: string | null): string | null {
  const aMs = parseInstant(a);
  const bMs = parseInstant(b);
  if (aMs === null) return bMs === null ? (a ?? b) : b;
  return bMs !== null && bMs > aMs ? b : a;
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
  const merged: EarthquakeEvent = { ...definedFields(loser), ...definedFields(winner) } as EarthquakeEvent;
  merged.occurredAt = winner.occurredAt ?? loser.occurredAt ?? null;
  merged.announcedAt = winner.announcedAt ?? loser.announcedAt ?? null;
  // An update instant never moves back.
  merged.updatedAt = laterInstant(winner.updatedAt, loser.updatedAt) ?? winner.updatedAt;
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

/** Records of one kind: the outranking one's fields, filled from the other. */
function fillByRank(entry: EarthquakeEvent, arriving: EarthquakeEvent): EarthquakeEvent {
  return outranks(arriving, entry) ? fillWinner(arriving, entry) : fillWinner(entry, arriving);
}

/**
 * A peer record and the JMA report of its earthquake. The peer record stays
 * what it is, but where and when the earthquake happened, and how strong it
 * was, are the JMA's: the area the peers reported from is only a guess.
 */
function fuseWithReport(entry: EarthquakeEvent, arriving: EarthquakeEvent): EarthquakeEvent {
  const peers = [entry, arriving].filter(isUserquake);
  const peer = peers.length === 2 ? fillByRank(peers[0], peers[1]) : peers[0];
  const reports = [entry, arriving]
    .map((record) => (isJmaReport(record) ? record : record.fusedJmaReport))
    .filter((record): record is EarthquakeEvent => record !== undefined);
  const report =
    reports.length === 2 && isSameEarthquake(reports[0], reports[1]) ? combine(reports[0], reports[1]) : reports[0];
  const merged = fillWinner(peer, report);
  const jmaHypocenter = knownHypocenter(report);
  merged.occurredAt = report.occurredAt ?? merged.occurredAt;
  merged.hypocenter = jmaHypocenter ? { ...jmaHypocenter } : { ...peer.hypocenter };
  merged.magnitude = report.magnitude ?? null;
  merged.depthKm = report.depthKm ?? null;
  merged.maxIntensity = report.maxIntensity === "unknown" ? peer.maxIntensity : report.maxIntensity;
  merged.tsunamiStatus = report.tsunamiStatus;
  merged.tsunamiPossibility = report.tsunamiPossibility;
  merged.fusedJmaReport = report;
  return merged;
}

function isFusion(entry: EarthquakeEvent, arriving: EarthquakeEvent): boolean {
  const peerSide = isUserquake(entry) || isUserquake(arriving);
  const reportSide = [entry, arriving].some((record) => isJmaReport(record) || record.fusedJmaReport !== undefined);
  return peerSide && reportSide;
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

/** Fields that say how and when a record arrived, not what it reports. */
export const DELIVERY_STAMPS = [
  "feedDelivery",
  "receivedAt",
  "normalizedAt",
  "stateUpdatedAt",
  "realtimeMetrics",
] as const;
const DELIVERY_STAMP_SET: ReadonlySet<string> = new Set(DELIVERY_STAMPS);

/** Key-order independent text of a value, for comparing records. */
function canonical(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonical).join(",")}]`;
  if (typeof value === "object" && value !== null) {
    const entries = Object.entries(value)
      .filter(([, inner]) => inner !== undefined)
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([key, inner]) => `${JSON.stringify(key)}:${canonical(inner)}`).join(",")}}`;
  }
  return JSON.stringify(value) ?? "undefined";
}

/** Equal in everything but the delivery stamps. */
function hasSameContent(a: EarthquakeEvent, b: EarthquakeEvent): boolean {
  const content = (event: EarthquakeEvent) =>
    canonical(Object.fromEntries(Object.entries(event).filter(([key]) => !DELIVERY_STAMP_SET.has(key))));
  return content(a) === content(b);
}

/**
 * Once the socket has delivered an event it stays a socket event (delay figures
 * and notification rules depend on it); until then it keeps the path of its
 * first arrival. A refill that read an EEW from the history a moment before its
 * socket frame came must not leave it a history record, which is never
 * announced. Receipt stamps follow the newest report that came by the kept
 * path, and the socket's own when it takes over.
 */
function keepDelivery(merged: EarthquakeEvent, entry: EarthquakeEvent, arriving: EarthquakeEvent): void {
  const upgrade = entry.feedDelivery !== "websocket" && arriving.feedDelivery === "websocket";
  const path = upgrade ? "websocket" : (entry.feedDelivery ?? arriving.feedDelivery);
  const stampsFrom = upgrade || (arriving.feedDelivery === path && isNotOlder(arriving, entry)) ? arriving : entry;
  for (const stamp of DELIVERY_STAMPS) setOptional(merged, stamp, stampsFrom[stamp] as never);
  setOptional(merged, "feedDelivery", path);
}

function renumbered(merged: EarthquakeEvent, entry: EarthquakeEvent, arriving: EarthquakeEvent): EarthquakeEvent {
  const previous = ownReportNumber(entry);
  const unchanged = contentSignature(merged) === contentSignature(entry);
  // An earlier EEW serial arriving late is already counted by the later serial's number.
  const lateSerial = entry.eewSerial != null && !isNotOlder(arriving, entry);
  // A serial jump (serial 5 after serial 2) shows as the serial.
  merged.reportNumber = unchanged || lateSerial ? previous : Math.max(previous + 1, ownReportNumber(merged));
  setOptional(merged, "isFinal", merged.isFinal ?? entry.isFinal);
  return merged;
}

/** The entry with an arriving record of the same event folded in; the entry itself when nothing changes. */
function combine(entry: EarthquakeEvent, arriving: EarthquakeEvent): EarthquakeEvent {
  const merged = isFusion(entry, arriving) ? fuseWithReport(entry, arriving) : fillByRank(entry, arriving);
  // Successive bulletins of one earthquake keep the key of the first, so the event keeps one identity.
  if (isServiceBulletin(entry) && isServiceBulletin(arriving)) {
    setOptional(merged, "trackingKey", entry.trackingKey ?? arriving.trackingKey);
  }
  keepDelivery(merged, entry, arriving);
  renumbered(merged, entry, arriving);
  // A duplicate, or an older report with nothing new, changes nothing at all (unless the socket takes it over).
  return hasSameContent(merged, entry) && merged.feedDelivery === entry.feedDelivery ? entry : merged;
}

function withReportNumber(event: EarthquakeEvent): EarthquakeEvent {
  const reportNumber = ownReportNumber(event);
  return event.reportNumber === reportNumber ? event : { ...event, reportNumber };
}

// ---------------------------------------------------------------------------
// The merge

/** Notifiable peer records first, then evaluations, then the newest: what a user would miss most. */
function peerKeepOrder(a: EarthquakeEvent, b: EarthquakeEvent): number {
  const weight = (event: EarthquakeEvent) =>
    (event.p2pUserquakeNotifiable ? 2 : 0) +
    (event.p2pUserquakeKind === "evaluation" || event.p2pCode === 9611 ? 1 : 0);
  return weight(b) - weight(a);
}

/**
 * The current list with the incoming records folded in: one record per event,
 * newest first by list instant, at most `EARTHQUAKE_LIST_CAP` records plus at
 * most `PEER_RECORD_CAP` bare peer records, no two sharing an id or a
 * tracking key. Neither input is modified.
 */
export function mergeEarthquakeLists(
  current: readonly EarthquakeEvent[],
  incoming: readonly EarthquakeEvent[],
): EarthquakeEvent[] {
  const entries: EarthquakeEvent[] = [];
  for (const record of [...current, ...incoming]) {
    const index = entryToJoin(entries, record);
    if (index >= 0) entries[index] = combine(entries[index], record);
    else entries.push(withReportNumber(record));
  }
  // Records already listed keep their identity; a newcomer that repeats one is told apart.
  const newestFirst = distinctIdentities(entries)
    .map((event) => ({ event, order: listInstantMs(event) ?? Number.NEGATIVE_INFINITY }))
    .sort((a, b) => (a.order === b.order ? 0 : a.order < b.order ? 1 : -1))
    .map(({ event }) => event);
  const kept = new Set([
    ...newestFirst.filter((event) => !isBarePeerRecord(event)).slice(0, EARTHQUAKE_LIST_CAP),
    ...newestFirst.filter(isBarePeerRecord).sort(peerKeepOrder).slice(0, PEER_RECORD_CAP),
  ]);
  return newestFirst.filter((event) => kept.has(event));
}

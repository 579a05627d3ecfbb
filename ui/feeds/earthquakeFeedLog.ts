// What the earthquake path writes about itself: the raw-code records copied
// from each socket item, the feed's analysis of it, and the summaries of each
// delivery's stages, all handed to the realtime log sink as plain records.

import {
  eventKey,
  hasHypocenterCoordinates,
  isUserquake,
  type EarthquakeEvent,
  type IsoInstant,
} from "../model/records";
import {
  writeEarthquakeFeedRecord,
  writeRawCodeRecord,
  writeRealtimeRecord,
  type RealtimeLogRecord,
} from "../logging/realtimeLog";
import { isSupportedEarthquakeCode, topAreaConfidence, type P2PQuakeItem } from "./p2pquakeNormalize";
import type { Delivery, DeliveryStage } from "./feedStatus";

// ---------------------------------------------------------------------------
// Raw-code records: copied from the item as received, before normalisation.

type Loose = Record<string, unknown>;

function field(value: unknown, key: string): unknown {
  return value !== null && typeof value === "object" ? (value as Loose)[key] : undefined;
}

function orNull(value: unknown): unknown {
  return value === undefined ? null : value;
}

function firstPresent(...values: unknown[]): unknown {
  for (const value of values) {
    if (value !== undefined && value !== null) return value;
  }
  return null;
}

function rawEventType(item: Loose): unknown {
  const fromItem = firstPresent(item.type, field(item.issue, "type"));
  if (fromItem !== null) return fromItem;
  if (item.code === 9611) return "UserquakeEvaluation";
  if (item.code === 561) return "Userquake";
  return null;
}

/** The fields every raw-code record starts with, up to and including `passedToNormalizer`. */
export function rawCodeFields(item: P2PQuakeItem, receivedAt: IsoInstant): RealtimeLogRecord {
  const raw = item as unknown as Loose;
  const issue = raw.issue;
  const earthquake = raw.earthquake;
  const hypocenter = field(earthquake, "hypocenter");
  const top = topAreaConfidence(item);
  return {
    stage: "p2pquake-ws-raw-code",
    receivedAt,
    code: orNull(raw.code),
    id: orNull(raw.id),
    time: orNull(raw.time),
    eventTime: firstPresent(raw.started_at, field(earthquake, "time"), field(earthquake, "originTime"), raw.time),
    issueType: orNull(field(issue, "type")),
    issueSource: orNull(field(issue, "source")),
    issueTime: orNull(field(issue, "time")),
    issueEventId: orNull(field(issue, "eventId")),
    issueSerial: orNull(field(issue, "serial")),
    earthquakeTime: firstPresent(field(earthquake, "time"), field(earthquake, "originTime")),
    rawEventType: rawEventType(raw),
    rawTitle: firstPresent(field(raw.comments, "freeFormComment"), raw.type),
    rawName: orNull(field(hypocenter, "name")),
    rawArea: firstPresent(raw.area, top.code),
    rawCount: firstPresent(raw.count, top.count),
    rawConfidence: firstPresent(raw.confidence, top.confidence),
    rawConfidenceDisplay: orNull(top.display),
    hypocenterName: orNull(field(hypocenter, "name")),
    maxScale: orNull(field(earthquake, "maxScale")),
    domesticTsunami: orNull(field(earthquake, "domesticTsunami")),
    passedToNormalizer: true,
  };
}

/** The transport's record: written for every socket item before it is handed on. */
export function rawCodeRecord(item: P2PQuakeItem, receivedAt: IsoInstant): RealtimeLogRecord {
  return {
    ...rawCodeFields(item, receivedAt),
    notificationCandidate: null,
    droppedReason: null,
    rawKeys: Object.keys(item),
  };
}

const KNOWN_CODES: ReadonlySet<unknown> = new Set([551, 552, 554, 555, 556, 561, 9611]);
const CANDIDATE_KINDS: ReadonlySet<unknown> = new Set([
  "earthquake_early_warning",
  "earthquake_early_warning_detected",
  "earthquake_early_warning_cancelled",
  "normal_earthquake_information",
]);

function candidateSuppressedReason(produced: readonly EarthquakeEvent[]): string | null {
  const userquake = produced.find(isUserquake);
  if (!userquake || userquake.p2pUserquakeNotifiable === true) return null;
  return userquake.p2pCode === 561
    ? "single-userquake-detected-without-analysis-threshold"
    : "userquake-evaluation-below-count-or-confidence-threshold";
}

function droppedReason(item: Loose, produced: readonly EarthquakeEvent[]): string | null {
  if (produced.length > 0) return null;
  const code = item.code;
  if (code === 551 && (item.earthquake === undefined || item.earthquake === null)) {
    return "jma-quake-without-earthquake-body";
  }
  if (code === 551 && field(item.issue, "type") === "Foreign") return "foreign-jma-quake";
  if (code === 552 || code === 555) return "non-earthquake-feed-code";
  if (!isSupportedEarthquakeCode(code)) return "unsupported-code";
  return "normalizer-returned-empty";
}

/**
 * The feed's analysis of one raw item; `produced` are the records of the whole
 * delivery the item belonged to.
 */
export function rawCodeAnalysisRecord(
  item: P2PQuakeItem,
  receivedAt: IsoInstant,
  normalizedAt: IsoInstant,
  produced: readonly EarthquakeEvent[],
): RealtimeLogRecord {
  const raw = item as unknown as Loose;
  return {
    ...rawCodeFields(item, receivedAt),
    normalizedAt,
    normalizedCount: produced.length,
    notificationCandidate: produced.some(
      (event) => CANDIDATE_KINDS.has(event.alertKind) || (isUserquake(event) && event.p2pUserquakeNotifiable === true),
    ),
    candidateSuppressedReason: candidateSuppressedReason(produced),
    droppedReason: droppedReason(raw, produced),
    unsupportedReason: KNOWN_CODES.has(raw.code) ? null : "unknown-code",
    rawKeys: Object.keys(item),
  };
}

// ---------------------------------------------------------------------------
// Event summaries for "[earthquake-feed]" and "[realtime]".

export function eventSummary(event: EarthquakeEvent): RealtimeLogRecord {
  const metrics = event.realtimeMetrics;
  return {
    eventId: event.eventId ?? null,
    trackingKey: event.trackingKey ?? null,
    fallbackKey: eventKey(event),
    place: event.hypocenter?.name ?? null,
    magnitude: event.magnitude ?? null,
    maxIntensity: event.maxIntensity,
    p2pCode: event.p2pCode ?? null,
    alertKind: event.alertKind ?? null,
    occurredAt: event.occurredAt ?? null,
    announcedAt: event.announcedAt ?? null,
    updatedAt: event.updatedAt ?? null,
    hasHypocenterLatLng: hasHypocenterCoordinates(event),
    feedDelivery: event.feedDelivery ?? null,
    receivedAt: event.receivedAt ?? null,
    normalizedAt: event.normalizedAt ?? null,
    stateUpdatedAt: event.stateUpdatedAt ?? null,
    externalDelayMs: metrics?.externalDelayMs ?? null,
    announceToReceiveDelayMs: metrics?.announceToReceiveDelayMs ?? null,
    stateDelayMs: metrics?.stateDelayMs ?? null,
    detailDelayMs: metrics?.detailDelayMs ?? null,
    mapDelayMs: metrics?.mapDelayMs ?? null,
    notificationDelayMs: metrics?.notificationDelayMs ?? null,
  };
}

export type EarthquakeFeedStage = "http-history-fetched" | "websocket-received" | "test-injected" | "state-reflected";

/** The feed's record of a delivery's stage; diagnostic log only, never the hook. */
function writeDeliveryRecord(
  stage: EarthquakeFeedStage,
  timestamp: IsoInstant,
  delivery: readonly EarthquakeEvent[],
): void {
  writeEarthquakeFeedRecord("info", {
    stage,
    timestamp,
    count: delivery.length,
    latestEvent: delivery.length > 0 ? eventSummary(delivery[0]) : null,
  });
}

export type RealtimeStage = "realtime-ws-received" | "realtime-normalized" | "realtime-state-reflected";

/** "[realtime]" record of a delivery; written only when it holds a record. */
function writeRealtimeStage(stage: RealtimeStage, timestamp: IsoInstant, delivery: readonly EarthquakeEvent[]): void {
  if (delivery.length === 0) return;
  writeRealtimeRecord({ stage, timestamp, ...eventSummary(delivery[0]) });
}

const ARRIVAL_STAGE: Record<Delivery["source"], EarthquakeFeedStage> = {
  history: "http-history-fetched",
  websocket: "websocket-received",
  test: "test-injected",
};

/**
 * The earthquake feed's one diagnostic observer: what each stage of a
 * delivery's road writes. History deliveries never reach the realtime records.
 */
export function logEarthquakeFeedStage(stage: DeliveryStage, delivery: Delivery, at: IsoInstant): void {
  const live = delivery.source !== "history";
  const { records } = delivery;
  switch (stage) {
    case "arrived":
      if (live) {
        const normalizedAt = delivery.stamp.normalizedAt ?? at;
        for (const item of delivery.items ?? [])
          writeRawCodeRecord(rawCodeAnalysisRecord(item, at, normalizedAt, records));
      }
      writeDeliveryRecord(ARRIVAL_STAGE[delivery.source], at, records);
      if (live) writeRealtimeStage("realtime-ws-received", at, records);
      return;
    case "normalized":
      if (live) writeRealtimeStage("realtime-normalized", at, records);
      return;
    case "reflected":
      writeDeliveryRecord("state-reflected", at, records);
      if (live) writeRealtimeStage("realtime-state-reflected", at, records);
      return;
  }
}

/** The feed gave up on a socket that stayed silent too long. */
export function logSilentSocket(at: IsoInstant, silentMs: number): void {
  writeEarthquakeFeedRecord("warn", { stage: "socket-silent", timestamp: at, silentMs });
}

// How long a socket-delivered earthquake took to reach the detail panel and
// the map. Printed for every such record; written to the test log only for
// the realtime-route marker event, so ordinary runs never touch the log file.

import type { ResolvedLocation } from "../geo/epicenter";
import { writeDiagnostic } from "../logging/diagnosticLog";
import { REALTIME_TAG } from "../logging/realtimeLog";
import { instantDifferenceMs, utcStamp, type EarthquakeEvent } from "../model/records";
import { writeTestLogRecord } from "../logging/testLog";

export type RealtimeReflectionStage = "realtime-detail-reflected" | "realtime-map-reflected";

export const REALTIME_ROUTE_MARKER = "test-realtime-route-followup";

export type RealtimeMetricsRecord = Record<string, unknown> & { stage: RealtimeReflectionStage };

export function isRealtimeMeasured(event: EarthquakeEvent | null | undefined): event is EarthquakeEvent {
  return event?.feedDelivery === "websocket";
}

export function buildRealtimeMetricsRecord(
  stage: RealtimeReflectionStage,
  event: EarthquakeEvent,
  placement: ResolvedLocation | null,
  nowMs: number = Date.now(),
): RealtimeMetricsRecord {
  const now = utcStamp(nowMs);
  const isDetail = stage === "realtime-detail-reflected";
  const receivedAt = event.receivedAt ?? null;
  const record: RealtimeMetricsRecord = {
    stage,
    eventId: event.eventId,
    trackingKey: event.trackingKey ?? null,
    hypocenterName: event.hypocenter?.name ?? null,
    magnitude: event.magnitude,
    maxIntensity: event.maxIntensity,
    feedDelivery: event.feedDelivery ?? null,
    occurredAt: event.occurredAt,
    announcedAt: event.announcedAt,
    updatedAt: event.updatedAt,
    receivedAt,
    stateUpdatedAt: event.stateUpdatedAt ?? null,
    detailUpdatedAt: isDetail ? now : null,
    mapUpdatedAt: isDetail ? null : now,
    externalDelayMs: instantDifferenceMs(receivedAt, event.occurredAt),
    announceToReceiveDelayMs: instantDifferenceMs(receivedAt, event.announcedAt),
    stateDelayMs: instantDifferenceMs(event.stateUpdatedAt, receivedAt),
    detailDelayMs: isDetail ? instantDifferenceMs(now, receivedAt) : null,
    mapDelayMs: isDetail ? null : instantDifferenceMs(now, receivedAt),
  };
  if (!isDetail) {
    record.hasCoordinates = placement !== null && !placement.isFallback;
    record.coordinateSource = placement?.source ?? "none";
    record.latitude = placement?.latitude ?? null;
    record.longitude = placement?.longitude ?? null;
  }
  return record;
}

export function isRealtimeRouteMarker(event: Pick<EarthquakeEvent, "trackingKey" | "eventId">): boolean {
  return event.trackingKey === REALTIME_ROUTE_MARKER || event.eventId === REALTIME_ROUTE_MARKER;
}

export function reportRealtimeMetrics(record: RealtimeMetricsRecord, event: EarthquakeEvent): void {
  writeDiagnostic("info", REALTIME_TAG, record);
  if (isRealtimeRouteMarker(event)) writeTestLogRecord({ scenario: "realtime-route", step: record.stage, ...record });
}

/** What makes the detail panel show a different report. */
export function detailReflectionSignature(event: EarthquakeEvent): string {
  return JSON.stringify([
    event.eventId,
    event.id,
    event.reportNumber ?? null,
    event.stateUpdatedAt ?? null,
    event.updatedAt,
  ]);
}

/** What makes the map show a different report or point. */
export function mapReflectionSignature(event: EarthquakeEvent, placement: ResolvedLocation | null): string {
  return JSON.stringify([
    detailReflectionSignature(event),
    placement?.isFallback ?? null,
    placement?.latitude ?? null,
    placement?.longitude ?? null,
    placement?.source ?? null,
  ]);
}

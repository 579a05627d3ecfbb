// What the alert controller compares between evaluations and what it writes
// about each one: record keys, freshness, the reasons an update is important
// enough to announce again, and the judgment, dispatch and follow-up records.
// Pure.

import { resolveEpicenter } from "../geo/epicenter";
import type { HomeLocation } from "../geo/home";
import { estimateVibration } from "../geo/vibration";
import {
  eventKey,
  hasHypocenterCoordinates,
  instantDifferenceMs,
  intensityRank,
  isUnknownPlaceName,
  parseInstant,
  type EarthquakeEvent,
  type EewArea,
  type IsoInstant,
  type TsunamiStatus,
  type WorldEarthquake,
} from "../model/records";
import type { DisplayMode, NotificationSettings } from "../settings/settings";
import { ALERT_THRESHOLDS } from "./alertRules";
import type { NotificationCandidate } from "./notificationCandidate";
import { explainSoundSelection } from "./notificationSound";
import type { PlaybackResult } from "./playbackResult";

/** A domestic earthquake is announced only this soon after its origin. */
export const DOMESTIC_FRESHNESS_MS = 900_000;
/** An overseas earthquake is announced only this soon after its origin. */
export const WORLD_FRESHNESS_MS = 3_600_000;

// ---------------------------------------------------------------------------
// Keys

export const domesticKey = (event: EarthquakeEvent): string => eventKey(event);

export function overseasKey(world: WorldEarthquake): string {
  return world.eventId || [world.occurredAt, world.place, world.magnitude].join(":");
}

export function bulletinKey(tsunami: TsunamiStatus): string {
  return [tsunami.id, tsunami.grade, tsunami.announcedAt].join(":");
}

/** The key under which the character voice tracks an earthquake across its reports. */
export function voiceKey(event: EarthquakeEvent): string {
  return event.trackingKey || event.eventId || event.id || eventKey(event);
}

export function isWebSocketDelivered(event: EarthquakeEvent | null | undefined): boolean {
  return event?.feedDelivery === "websocket";
}

export function isEarthquakeEarlyWarning(event: EarthquakeEvent): boolean {
  return event.p2pCode === 554 || event.p2pCode === 556 || isEewAlertKind(event);
}

export function isEewAlertKind(event: EarthquakeEvent): boolean {
  return typeof event.alertKind === "string" && event.alertKind.startsWith("earthquake_early_warning");
}

/** Fresh when the origin parses and lies at most `limitMs` in the past (a future one counts). */
export function isFresh(occurredAt: IsoInstant | null | undefined, nowMs: number, limitMs: number): boolean {
  const at = parseInstant(occurredAt);
  return at !== null && nowMs - at <= limitMs;
}

// ---------------------------------------------------------------------------
// Important updates

export type ImportantUpdateReason =
  | "websocket-upgrade"
  | "alert-kind-updated"
  | "eew-serial-updated"
  | "max-intensity-up"
  | "magnitude-up"
  | "p2p-userquake-threshold-crossed"
  | "eew-areas-updated"
  | "home-estimated-gal-threshold-crossed"
  | "hypocenter-name-resolved"
  | "hypocenter-coordinate-resolved"
  | "tsunami-status-updated";

function eewAreaSignature(areas: readonly EewArea[] | undefined): string {
  return (areas ?? [])
    .map((area) => [area.pref, area.name, area.scaleFrom, area.scaleTo, area.kindCode ?? ""].join(":"))
    .join("|");
}

function homeGal(event: EarthquakeEvent, home: HomeLocation): number {
  if (!Number.isFinite(event.magnitude)) return 0;
  return estimateVibration(event, resolveEpicenter(event), home)?.estimatedGal ?? 0;
}

const magnitudeOrZero = (event: EarthquakeEvent) =>
  typeof event.magnitude === "number" && Number.isFinite(event.magnitude) ? event.magnitude : 0;

const UNSETTLED_TSUNAMI: ReadonlySet<string> = new Set(["none", "forecast", "unknown"]);

/** The first way `current` says more than `previous` did, or null when it says nothing new that matters. */
export function importantUpdateReason(
  previous: EarthquakeEvent,
  current: EarthquakeEvent,
  home: HomeLocation | null | undefined,
): ImportantUpdateReason | null {
  if (!isWebSocketDelivered(previous) && isWebSocketDelivered(current)) return "websocket-upgrade";
  if (previous.alertKind !== current.alertKind) return "alert-kind-updated";
  if (previous.eewSerial !== current.eewSerial) return "eew-serial-updated";
  if (intensityRank(current.maxIntensity) > intensityRank(previous.maxIntensity)) return "max-intensity-up";
  if (magnitudeOrZero(current) > magnitudeOrZero(previous)) return "magnitude-up";
  if (previous.p2pUserquakeNotifiable !== true && current.p2pUserquakeNotifiable === true) {
    return "p2p-userquake-threshold-crossed";
  }
  if (eewAreaSignature(previous.eewAreas) !== eewAreaSignature(current.eewAreas)) return "eew-areas-updated";
  if (home) {
    const floor = ALERT_THRESHOLDS.homeEstimatedGal;
    if (homeGal(previous, home) < floor && homeGal(current, home) >= floor) {
      return "home-estimated-gal-threshold-crossed";
    }
  }
  if (isUnknownPlaceName(previous.hypocenter?.name) && !isUnknownPlaceName(current.hypocenter?.name)) {
    return "hypocenter-name-resolved";
  }
  if (!hasHypocenterCoordinates(previous) && hasHypocenterCoordinates(current)) return "hypocenter-coordinate-resolved";
  if (UNSETTLED_TSUNAMI.has(previous.tsunamiStatus) && !UNSETTLED_TSUNAMI.has(current.tsunamiStatus)) {
    return "tsunami-status-updated";
  }
  return null;
}

// ---------------------------------------------------------------------------
// Records

export type JudgmentStage = "initial-baseline" | "dispatch" | "no-dispatch" | "disabled";
export type LogRecord = Record<string, unknown>;

export interface JudgmentInput {
  stage: JudgmentStage;
  now: IsoInstant;
  baseline: { domestic: boolean; tsunami: boolean; world: boolean };
  newDomesticCount: number;
  importantUpdates: readonly { id: string; reason: ImportantUpdateReason }[];
  webSocketNewDomesticCount: number;
  candidates: readonly NotificationCandidate[];
  /** The candidates the record is about: the dispatched ones, or all of them. */
  concerned: readonly NotificationCandidate[];
  newest: EarthquakeEvent | null;
  tsunami: TsunamiStatus | null;
  settings: NotificationSettings;
  displayMode: DisplayMode;
}

/** How long the record has been on its way to this point, and how long it was on its way to us. */
function delays(newest: EarthquakeEvent | null, now: IsoInstant) {
  if (!newest) return { notificationDelayMs: null, externalDelayMs: null };
  return {
    notificationDelayMs: instantDifferenceMs(now, newest.receivedAt),
    externalDelayMs:
      newest.realtimeMetrics?.externalDelayMs ?? instantDifferenceMs(newest.receivedAt, newest.occurredAt),
  };
}

function notificationSummary(
  candidate: NotificationCandidate,
  tsunami: TsunamiStatus | null,
  settings: NotificationSettings,
  displayMode: DisplayMode,
): LogRecord {
  const isTsunami = candidate.type === "tsunami";
  const { selectedSound, selectedCharacterVoice, reason } = explainSoundSelection(candidate, settings, displayMode);
  return {
    notificationKind: candidate.type,
    eventId: candidate.relatedEventId,
    source: candidate.source,
    tsunamiLevel: candidate.soundTarget.tsunamiGrade ?? null,
    tsunamiIsActive: isTsunami ? (tsunami?.isActive ?? false) : null,
    tsunamiIsCleared: isTsunami ? tsunami?.grade === "cleared" : null,
    selectedSound,
    selectedCharacterVoice,
    reason,
  };
}

const NOTIFICATIONS_IN_JUDGMENT = 4;

export function judgmentRecord(input: JudgmentInput): LogRecord {
  const { stage, newest, candidates } = input;
  const dropped =
    candidates.length === 0
      ? "no-notification-candidate"
      : stage === "no-dispatch"
        ? "candidate-filtered-before-dispatch"
        : null;
  const dedupeReason =
    stage === "no-dispatch"
      ? "not-new-important-or-dedupe-filtered"
      : stage === "disabled"
        ? "notifications-disabled"
        : null;
  return {
    stage,
    checkedAt: input.now,
    notificationEvaluatedAt: input.now,
    domesticBaseline: input.baseline.domestic,
    tsunamiBaseline: input.baseline.tsunami,
    worldBaseline: input.baseline.world,
    newDomesticCount: input.newDomesticCount,
    importantDomesticUpdateCount: input.importantUpdates.length,
    importantDomesticUpdateReasons: input.importantUpdates,
    webSocketNewDomesticCount: input.webSocketNewDomesticCount,
    candidateCount: candidates.length,
    dispatchedCount: stage === "dispatch" ? input.concerned.length : 0,
    eventId: newest?.eventId ?? null,
    trackingKey: newest?.trackingKey ?? null,
    fallbackKey: newest ? eventKey(newest) : null,
    place: newest?.hypocenter?.name ?? null,
    magnitude: newest?.magnitude ?? null,
    maxIntensity: newest?.maxIntensity ?? null,
    code: newest?.p2pCode ?? null,
    alertKind: newest?.alertKind ?? null,
    hasHypocenterLatLng: newest ? hasHypocenterCoordinates(newest) : false,
    feedDelivery: newest?.feedDelivery ?? null,
    receivedAt: newest?.receivedAt ?? null,
    stateUpdatedAt: newest?.stateUpdatedAt ?? null,
    ...delays(newest, input.now),
    droppedReason: dropped,
    unsupportedReason: null,
    dedupeReason,
    notifications: input.concerned
      .slice(0, NOTIFICATIONS_IN_JUDGMENT)
      .map((candidate) => notificationSummary(candidate, input.tsunami, input.settings, input.displayMode)),
  };
}

/** The realtime log's copy of a judgment about a WebSocket-delivered record. */
export function realtimeJudgmentRecord(judgment: LogRecord): LogRecord {
  return { ...judgment, stage: "realtime-notification-evaluated", judgmentStage: judgment.stage };
}

export function dispatchRecord(candidate: NotificationCandidate, newest: EarthquakeEvent, now: IsoInstant): LogRecord {
  return {
    stage: "realtime-notification-dispatched",
    notificationKind: candidate.type,
    eventId: candidate.relatedEventId,
    trackingKey: newest.trackingKey ?? null,
    code: newest.p2pCode ?? null,
    alertKind: newest.alertKind ?? null,
    hypocenterName: newest.hypocenter?.name ?? null,
    magnitude: newest.magnitude ?? null,
    maxIntensity: newest.maxIntensity,
    feedDelivery: newest.feedDelivery ?? null,
    occurredAt: newest.occurredAt ?? null,
    announcedAt: newest.announcedAt ?? null,
    updatedAt: newest.updatedAt ?? null,
    receivedAt: newest.receivedAt ?? null,
    stateUpdatedAt: newest.stateUpdatedAt ?? null,
    normalizedAt: newest.normalizedAt ?? null,
    notificationDispatchedAt: now,
    ...delays(newest, now),
    droppedReason: null,
    unsupportedReason: null,
    dedupeReason: null,
    dedupeKey: candidate.dedupeKey,
  };
}

export function followupRecord(
  candidate: NotificationCandidate,
  record: EarthquakeEvent,
  followupKey: string,
  regionName: string,
): LogRecord {
  return {
    stage: "character-region-followup-voice-dispatched",
    notificationKind: candidate.type,
    eventId: candidate.relatedEventId,
    trackingKey: record.trackingKey ?? null,
    dedupeKey: followupKey,
    normalDispatchSeparated: true,
    popupStatus: "not-dispatched",
    seStatus: "not-dispatched",
    historyStatus: "not-appended",
    code: record.p2pCode ?? null,
    alertKind: record.alertKind ?? null,
    hypocenterName: record.hypocenter?.name ?? null,
    characterVoiceRegionName: regionName,
    maxIntensity: record.maxIntensity,
    soundStatus: "queued",
  };
}

export function followupResultRecord(followup: LogRecord, result: PlaybackResult): LogRecord {
  return {
    ...followup,
    stage: "character-region-followup-voice-result",
    soundStatus: result.status,
    soundErrorMessage: result.errorMessage,
  };
}

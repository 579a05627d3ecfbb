// What deserves an announcement, and what it says and sounds like. Pure
// functions of the feeds' current values, the settings and the home point:
// they do not know what was announced before (the controller does).

import { resolveEpicenter } from "../geo/epicenter";
import type { HomeLocation } from "../geo/home";
import {
  estimateVibration,
  estimatedGalText,
  vibrationLevelText,
  vibrationSeverity,
  vibrationSoundLabel,
  type VibrationEstimate,
} from "../geo/vibration";
import { roundHalfUp, formatDepth, formatMagnitude } from "../model/format";
import { intensityLabel, tsunamiGradeLabel } from "../model/labels";
import {
  compareIntensity,
  isActiveTsunamiGrade,
  isUserquake,
  type EarthquakeEvent,
  type IntensityLevel,
  type Severity,
  type TsunamiGrade,
  type TsunamiStatus,
  type WorldEarthquake,
} from "../model/records";
import { tsunamiEscalation, type TsunamiCoastChange } from "../model/tsunamiChanges";
import type { NotificationSettings } from "../settings/settings";
import {
  UNKNOWN_PLACE,
  alertTrackingKey,
  formatAlertTime,
  numberText,
  pickPlaceName,
  tsunamiAreaKey,
  tsunamiAreaSummary,
} from "./alertTexts";
import type { CharacterVoiceEarthquakeKind, NotificationCandidate } from "./notificationCandidate";

/** Fixed floors of the rules; the settings can only raise the overseas one. */
export const ALERT_THRESHOLDS = Object.freeze({
  domesticIntensity: "2",
  domesticMagnitude: 4,
  homeEstimatedGal: 80,
  strongIntensity: "4",
  worldMagnitude: 6,
  vibrationLevel: 1000,
});

const atLeast = (level: IntensityLevel, floor: IntensityLevel): boolean => compareIntensity(level, floor) >= 0;

const finiteOr = (value: number | null | undefined, fallback: number): number =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;

function isCancelledEew(event: EarthquakeEvent): boolean {
  return event.alertKind === "earthquake_early_warning_cancelled" || event.eewCancelled === true;
}

function isActiveEew(event: EarthquakeEvent): boolean {
  return event.alertKind === "earthquake_early_warning" && event.eewCancelled !== true;
}

/**
 * The instant a candidate shows. A cancellation or a report without a real
 * origin has none; its issue time is then the best the user can be told.
 */
function shownInstant(event: EarthquakeEvent): string {
  return event.occurredAt ?? event.announcedAt ?? event.updatedAt;
}

/** When and from which record a candidate about a domestic record speaks. */
function aboutEvent(event: EarthquakeEvent): Pick<NotificationCandidate, "occurredAt" | "source" | "relatedEventId"> {
  return { occurredAt: shownInstant(event), source: event.source, relatedEventId: event.id };
}

// Without a magnitude there is no estimate; skip placing the event (and its
// "unresolved" log line) on every evaluation.
function homeEstimate(event: EarthquakeEvent, home: HomeLocation | null | undefined): VibrationEstimate | null {
  if (!home || !Number.isFinite(event.magnitude)) return null;
  return estimateVibration(event, resolveEpicenter(event), home);
}

// ---------------------------------------------------------------------------
// Domestic earthquakes

function earthquakeSeverity(intensity: IntensityLevel): Severity {
  if (atLeast(intensity, "6-")) return "critical";
  if (atLeast(intensity, "5-")) return "danger";
  return "warning";
}

function earthquakeSpeech(
  event: EarthquakeEvent,
  place: string,
  activeEew: boolean,
  magnitudeText: string,
  depthText: string,
): string {
  const opening = activeEew ? "緊急地震速報。" : "緊急地震情報。";
  const tsunami = event.tsunamiStatus === "none" ? "" : `津波情報は${tsunamiGradeLabel(event.tsunamiStatus)}です。`;
  return `${opening}震源は${place}。${magnitudeText}。最大${intensityLabel(event.maxIntensity)}。深さ${depthText}。${tsunami}`;
}

function cancelledEewCandidate(event: EarthquakeEvent): NotificationCandidate {
  return {
    id: `notify-earthquake-cancelled-${event.id}`,
    dedupeKey: `earthquake-eew-cancelled:${alertTrackingKey(event)}:${event.eewSerial || "serial-unknown"}`,
    type: "earthquake",
    severity: "info",
    soundTarget: { severity: "info", intensity: null, tsunamiGrade: null },
    soundPolicy: "silent",
    speechText: null,
    title: "Tremora：緊急地震速報取消",
    body: `${pickPlaceName(event)} の緊急地震速報は取り消されました。\n${formatAlertTime(shownInstant(event))}`,
    ...aboutEvent(event),
  };
}

/**
 * A fused record as the JMA report it holds. The merge already gave it the
 * report's place, origin, magnitude and intensity; the kind is still the
 * peers'. It keeps its own id and tracking key, so it is the list's record.
 */
function asItsReport(event: EarthquakeEvent): EarthquakeEvent {
  const report = event.fusedJmaReport as EarthquakeEvent;
  return {
    ...event,
    fusedJmaReport: undefined,
    alertKind: report.alertKind,
    p2pCode: report.p2pCode,
    eewCancelled: report.eewCancelled,
    eewSerial: report.eewSerial,
    p2pUserquakeNotifiable: undefined,
  };
}

/** A domestic report, EEW or cancellation; user-quakes go to their own rule. */
export function buildEarthquakeCandidate(
  event: EarthquakeEvent | null | undefined,
  settings: NotificationSettings,
  home: HomeLocation | null | undefined,
): NotificationCandidate | null {
  if (!event) return null;
  // A peer record that a JMA report joined speaks as the report: its kind, strength and alarm.
  if (event.fusedJmaReport) return buildEarthquakeCandidate(asItsReport(event), settings, home);
  if (isUserquake(event)) return buildUserquakeCandidate(event, settings);
  // A withdrawn warning is always worth a quiet correction.
  if (isCancelledEew(event)) return cancelledEewCandidate(event);

  const intensity = event.maxIntensity;
  const estimate = homeEstimate(event, home);
  const significant =
    atLeast(intensity, ALERT_THRESHOLDS.domesticIntensity) ||
    finiteOr(event.magnitude, 0) >= ALERT_THRESHOLDS.domesticMagnitude ||
    (estimate?.estimatedGal ?? 0) >= ALERT_THRESHOLDS.homeEstimatedGal;
  const activeEew = isActiveEew(event);
  const strong = atLeast(intensity, ALERT_THRESHOLDS.strongIntensity);
  const wanted = settings.notifyEarthquakeIntensity && significant;
  const urgent =
    (strong || activeEew) && (settings.earthquakeEarlyWarningSoundEnabled || settings.earthquakeSpeechEnabled);
  if (!wanted && !urgent) return null;

  const severity = earthquakeSeverity(intensity);
  const optedOut =
    (severity === "danger" || severity === "critical") &&
    !settings.notifyStrongEarthquake &&
    atLeast(intensity, settings.strongEarthquakeThreshold) &&
    !urgent;
  if (optedOut) return null;

  const place = pickPlaceName(event);
  const trackingKey = alertTrackingKey(event);
  const magnitudeText = formatMagnitude(event.magnitude);
  const depthText = formatDepth(event.depthKm);
  const magnitudeKey = Number.isFinite(event.magnitude) ? numberText(event.magnitude as number) : "m-unknown";
  const voiceKind: CharacterVoiceEarthquakeKind = activeEew ? "eew" : strong ? "strong" : "normal";
  return {
    id: `notify-earthquake-${event.id}`,
    // One key for every update of an EEW: the JMA's own event id, which stays when a later serial
    // revises the origin (the tracking key would not, on a page that never saw the first serial);
    // a report's key moves with its content.
    dedupeKey: activeEew
      ? `earthquake-eew:${event.eventId || trackingKey}`
      : `earthquake:${trackingKey}:${event.occurredAt ?? "time-unknown"}:${place}:${magnitudeKey}:${intensity}`,
    type: "earthquake",
    severity,
    soundTarget: { severity, intensity, tsunamiGrade: null },
    soundPolicy: strong || activeEew ? "earthquake_early_warning" : "normal",
    speechText: strong || activeEew ? earthquakeSpeech(event, place, activeEew, magnitudeText, depthText) : null,
    characterVoiceRegionName: place,
    characterVoiceEarthquakeKind: voiceKind,
    title: "Tremora：国内地震",
    body:
      `${place} ${magnitudeText} 最大${intensityLabel(intensity)}\n` +
      `${formatAlertTime(shownInstant(event))} / 深さ${depthText}`,
    ...aboutEvent(event),
  };
}

// The detection names no place when its area is unknown.
const PLACELESS_USERQUAKE_NAMES: ReadonlySet<string> = new Set([UNKNOWN_PLACE, "P2P地震感知"]);

/** Shaking reported by the service's peers, once it passes the service's threshold. */
export function buildUserquakeCandidate(
  event: EarthquakeEvent | null | undefined,
  settings: NotificationSettings,
): NotificationCandidate | null {
  if (!event || !settings.notifyEarthquakeIntensity || event.p2pUserquakeNotifiable !== true) return null;
  const place = pickPlaceName(event);
  const known = !PLACELESS_USERQUAKE_NAMES.has(place);
  const speechText = known
    ? `P2P地震感知速報。${place}付近で揺れの報告があります。画面を確認してください。`
    : "P2P地震感知速報。揺れの報告を検知しました。画面を確認してください。";
  const { p2pUserquakeCount: count, p2pUserquakeConfidence: confidence } = event;
  const details = [
    formatAlertTime(shownInstant(event)),
    typeof count === "number" ? `件数 ${numberText(count)}` : null,
    typeof confidence === "number" ? `信頼度 ${numberText(confidence)}` : null,
  ].filter((part) => part !== null);
  return {
    id: `notify-p2p-userquake-${event.id}`,
    // Keyed on the detection's own area: a JMA report joining the record renames its place,
    // and the same shaking must not be announced again for it.
    dedupeKey: `p2p-userquake:${alertTrackingKey(event)}:${event.p2pUserquakeAreaDisplay?.trim() || place}`,
    type: "earthquake",
    severity: "warning",
    soundTarget: { severity: "warning", intensity: null, tsunamiGrade: null },
    soundPolicy: "normal",
    speechText,
    characterVoiceRegionName: known ? place : null,
    characterVoiceEarthquakeKind: "normal",
    title: event.alertKind === "p2p_userquake_evaluation" ? "Tremora：P2P地震感知 解析結果" : "Tremora：P2P揺れ検知",
    body: `${speechText}\n${details.join(" / ")}`,
    ...aboutEvent(event),
  };
}

// ---------------------------------------------------------------------------
// Tsunami

const TSUNAMI_SEVERITY: Readonly<Partial<Record<TsunamiGrade, Severity>>> = {
  major_tsunami_warning: "critical",
  tsunami_warning: "danger",
  tsunami_advisory: "warning",
};

const CHANGES_SHOWN = 3;

/** "宮城県 津波警報（津波注意報から引き上げ）、福島県 津波注意報（追加）": what a later bulletin raised. */
function tsunamiChangesText(changes: readonly TsunamiCoastChange[], grade: TsunamiGrade): string {
  if (changes.length === 0) return `${tsunamiGradeLabel(grade)}に引き上げ`;
  const shown = changes
    .slice(0, CHANGES_SHOWN)
    .map(
      ({ areaName, from, to }) =>
        `${areaName} ${tsunamiGradeLabel(to)}（${from === "none" ? "追加" : `${tsunamiGradeLabel(from)}から引き上げ`}）`,
    )
    .join("、");
  const rest = changes.length - CHANGES_SHOWN;
  return rest > 0 ? `${shown} 他${rest}地域` : shown;
}

function tsunamiGradeWanted(grade: TsunamiGrade, settings: NotificationSettings): boolean {
  const notify = grade === "tsunami_advisory" ? settings.notifyTsunami : settings.notifyMajorTsunami;
  return notify || settings.tsunamiAlertSoundEnabled;
}

/** A bulletin in force; its end is shown by the screens, never announced. */
export function buildTsunamiCandidate(
  tsunami: TsunamiStatus | null | undefined,
  settings: NotificationSettings,
  previous: TsunamiStatus | null = null,
): NotificationCandidate | null {
  if (!tsunami || tsunami.isActive !== true || !isActiveTsunamiGrade(tsunami.grade)) return null;
  const { grade } = tsunami;
  if (!tsunamiGradeWanted(grade, settings)) return null;
  const severity = TSUNAMI_SEVERITY[grade] ?? "warning";
  const escalation = tsunamiEscalation(previous, tsunami);
  const opening =
    escalation?.followsActive === true
      ? `津波警報・注意報が更新されました。${tsunamiChangesText(escalation.changes, grade)}。詳細を確認してください。`
      : "津波警報・注意報が発表されています。詳細を確認してください。";
  return {
    id: `notify-tsunami-${tsunami.id}`,
    dedupeKey: `tsunami:${tsunami.id}:${grade}:${tsunamiAreaKey(tsunami.targetAreas)}`,
    type: "tsunami",
    severity,
    soundTarget: { severity, intensity: null, tsunamiGrade: grade },
    soundPolicy: "tsunami_forced",
    speechText: null,
    title: "Tremora：津波情報",
    body: `${opening}\n${tsunamiAreaSummary(tsunami.targetAreas)}`,
    occurredAt: tsunami.announcedAt,
    source: tsunami.source,
    relatedEventId: tsunami.id,
  };
}

// ---------------------------------------------------------------------------
// Overseas

function worldSeverity(magnitude: number): Severity {
  if (magnitude >= 8) return "critical";
  if (magnitude >= 7) return "danger";
  return "warning";
}

/** A USGS earthquake at or above the overseas floor. */
export function buildWorldEarthquakeCandidate(
  world: WorldEarthquake | null | undefined,
  settings: NotificationSettings,
): NotificationCandidate | null {
  if (!world || world.source !== "usgs" || !world.eventId || !settings.notifyWorldEarthquake) return null;
  const floor = Math.max(finiteOr(settings.worldMagnitudeThreshold, 0), ALERT_THRESHOLDS.worldMagnitude);
  if (!(finiteOr(world.magnitude, Number.NaN) >= floor)) return null;
  const severity = worldSeverity(world.magnitude);
  return {
    id: `notify-world-${world.id}`,
    dedupeKey: `world:usgs:${world.eventId}`,
    type: "world_earthquake",
    severity,
    soundTarget: { severity, intensity: null, tsunamiGrade: null },
    speechText: null,
    title: "Tremora：海外地震",
    body:
      `${formatMagnitude(world.magnitude)} / ${world.place} / 深さ${formatDepth(world.depthKm)}\n` +
      `発生時刻：${formatAlertTime(world.occurredAt)}`,
    occurredAt: world.occurredAt,
    source: world.source,
    relatedEventId: world.id,
  };
}

// ---------------------------------------------------------------------------
// Shaking at home

/** Strong shaking estimated at the user's home point. */
export function buildVibrationCandidate(
  event: EarthquakeEvent | null | undefined,
  settings: NotificationSettings,
  home: HomeLocation | null | undefined,
): NotificationCandidate | null {
  // A withdrawn warning shook nothing: no forced alarm for it.
  if (!event || !home || isUserquake(event) || isCancelledEew(event)) return null;
  const estimate = homeEstimate(event, home);
  if (!estimate || estimate.vibrationLevel < ALERT_THRESHOLDS.vibrationLevel) return null;
  const level = estimate.vibrationLevel;
  const severity = vibrationSeverity(level);
  const soundLabel = settings.vibrationAlertSoundEnabled ? vibrationSoundLabel(level) : "OFF";
  return {
    id: `notify-vibration-${event.id}`,
    dedupeKey: `vibration:${alertTrackingKey(event)}:${event.occurredAt ?? "time-unknown"}:${home.id}:${estimate.label}`,
    type: "vibration",
    severity,
    soundTarget: { severity, intensity: null, tsunamiGrade: null, vibrationLevel: level },
    soundPolicy: "vibration_forced",
    speechText: null,
    title: `Vibration Alert: ${estimate.label}`,
    body:
      `${vibrationLevelText(estimate)}. ${estimatedGalText(estimate)}. ` +
      `Distance from Home: ${roundHalfUp(estimate.distanceKm, 0)} km. Home: ${home.label}. Sound: ${soundLabel}`,
    ...aboutEvent(event),
  };
}

// ---------------------------------------------------------------------------
// Assembly

/**
 * At most four candidates, in delivery order: the tsunami bulletin, the
 * newest domestic record, the shaking it causes at home, the first overseas
 * earthquake of M6 or more. With the previous bulletin given, a bulletin that
 * raises it says what it raised.
 */
export function buildNotificationCandidates(
  earthquakes: readonly EarthquakeEvent[],
  tsunami: TsunamiStatus | null | undefined,
  worldEarthquakes: readonly WorldEarthquake[],
  settings: NotificationSettings,
  home: HomeLocation | null | undefined,
  previousTsunami: TsunamiStatus | null = null,
): NotificationCandidate[] {
  const newest = earthquakes[0];
  // Only the first M6 record is looked at, even when it then fails a higher threshold.
  const world = worldEarthquakes.find((quake) => finiteOr(quake.magnitude, 0) >= ALERT_THRESHOLDS.worldMagnitude);
  return [
    buildTsunamiCandidate(tsunami, settings, previousTsunami),
    buildEarthquakeCandidate(newest, settings, home),
    buildVibrationCandidate(newest, settings, home),
    buildWorldEarthquakeCandidate(world, settings),
  ].filter((candidate) => candidate !== null);
}

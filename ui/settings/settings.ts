// The settings record and its one normalisation step. Everything that enters
// the system, from storage or from an edit, passes `normalizeSettings`, so the
// rest of the page can rely on a complete, valid record.

import type { HomeLocation } from "../geo/home";
import { INTENSITY_LEVELS, type IntensityLevel } from "../model/records";

export const SETTINGS_VERSION = 3;

export const NOTIFICATION_SOUNDS = [
  "default",
  "earthquake_early_warning",
  "earthquake_early_warning_alert",
  "intensity_4",
  "tsunami_advisory",
  "tsunami_warning",
  "major_tsunami_warning",
  "simple",
  "silent",
] as const;
export type NotificationSound = (typeof NOTIFICATION_SOUNDS)[number];

export const DISPLAY_MODES = ["normal", "character"] as const;
export type DisplayMode = (typeof DISPLAY_MODES)[number];

export const CHARACTER_STYLES = ["sakura", "black"] as const;
export type CharacterStyle = (typeof CHARACTER_STYLES)[number];

export interface NotificationSettings {
  notificationsEnabled: boolean;
  notifyEarthquakeIntensity: boolean;
  earthquakeIntensityThreshold: IntensityLevel;
  notifyStrongEarthquake: boolean;
  strongEarthquakeThreshold: IntensityLevel;
  notifyTsunami: boolean;
  notifyMajorTsunami: boolean;
  notifyWorldEarthquake: boolean;
  /** 0–10, not rounded. */
  worldMagnitudeThreshold: number;
  soundEnabled: boolean;
  vibrationAlertSoundEnabled: boolean;
  tsunamiAlertSoundEnabled: boolean;
  earthquakeEarlyWarningSoundEnabled: boolean;
  earthquakeSpeechEnabled: boolean;
  characterVoiceEnabled: boolean;
  selectedNotificationSound: NotificationSound;
  /** Integer 0–100. */
  soundVolumePercent: number;
  popupEnabled: boolean;
  /** Integer 1–180. */
  dedupeMinutes: number;
}

export interface DisplaySettings {
  displayMode: DisplayMode;
  characterStyle: CharacterStyle;
  showPWaveCircle: boolean;
  showSWaveCircle: boolean;
  homeLocation: HomeLocation | null;
  /** Closing the window hides it while the desktop shows status items (else it quits). */
  hideOnClose: boolean;
}

export interface AppSettings {
  version: number;
  notifications: NotificationSettings;
  display: DisplaySettings;
}

// Key order here is the JSON key order of the stored record.
const DEFAULT_NOTIFICATIONS: Readonly<NotificationSettings> = Object.freeze({
  notificationsEnabled: true,
  notifyEarthquakeIntensity: true,
  earthquakeIntensityThreshold: "2",
  notifyStrongEarthquake: true,
  strongEarthquakeThreshold: "5-",
  notifyTsunami: true,
  notifyMajorTsunami: true,
  notifyWorldEarthquake: true,
  worldMagnitudeThreshold: 6,
  soundEnabled: true,
  vibrationAlertSoundEnabled: true,
  tsunamiAlertSoundEnabled: true,
  earthquakeEarlyWarningSoundEnabled: true,
  earthquakeSpeechEnabled: true,
  characterVoiceEnabled: true,
  selectedNotificationSound: "default",
  soundVolumePercent: 80,
  popupEnabled: true,
  dedupeMinutes: 10,
});

const DEFAULT_DISPLAY: Readonly<DisplaySettings> = Object.freeze({
  displayMode: "normal",
  characterStyle: "sakura",
  showPWaveCircle: true,
  showSWaveCircle: true,
  homeLocation: null,
  hideOnClose: true,
});

export function defaultNotificationSettings(): NotificationSettings {
  return { ...DEFAULT_NOTIFICATIONS };
}

export function defaultDisplaySettings(): DisplaySettings {
  return { ...DEFAULT_DISPLAY };
}

export function defaultSettings(): AppSettings {
  return { version: SETTINGS_VERSION, notifications: defaultNotificationSettings(), display: defaultDisplaySettings() };
}

// ---------------------------------------------------------------------------
// Field rules

type Fields = object;
const NO_FIELDS: Fields = Object.freeze({});

/** Non-objects, arrays and anything that throws on inspection read as empty. */
function readFields(value: unknown): Fields {
  try {
    return typeof value === "object" && value !== null && !Array.isArray(value) ? value : NO_FIELDS;
  } catch {
    return NO_FIELDS;
  }
}

/**
 * Own data only: inherited keys (a polluted prototype, "__proto__" given as
 * JSON) never count, and a field whose read throws counts as missing.
 */
function field(fields: Fields, key: string): unknown {
  try {
    return Object.prototype.hasOwnProperty.call(fields, key) ? (fields as Record<string, unknown>)[key] : undefined;
  } catch {
    return undefined;
  }
}

function booleanOr(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

function finiteOrNull(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

const clamp = (value: number, min: number, max: number): number => Math.min(max, Math.max(min, value));

/** Halves go upward; the inputs here are plain settings values, not decimals to preserve. */
const roundHalfUp = (value: number): number => Math.floor(value + 0.5);

function clampedNumber(value: unknown, min: number, max: number, fallback: number): number {
  const number = finiteOrNull(value);
  return number === null ? fallback : clamp(number, min, max);
}

function clampedInteger(value: unknown, min: number, max: number, fallback: number): number {
  const number = finiteOrNull(value);
  return number === null ? fallback : roundHalfUp(clamp(number, min, max));
}

/** Stored version: a finite number, else 0; kept within 0–3 and rounded. */
function storedVersion(value: unknown): number {
  return roundHalfUp(clamp(finiteOrNull(value) ?? 0, 0, SETTINGS_VERSION));
}

// Before version 2 the volume default was 35; such a record still holding it
// never chose it, so it takes today's default.
const OLD_DEFAULT_VOLUME = 35;
const MIGRATION_VERSION = 2;

function volumePercent(value: unknown, version: number): number {
  if (version < MIGRATION_VERSION && value === OLD_DEFAULT_VOLUME) return DEFAULT_NOTIFICATIONS.soundVolumePercent;
  return clampedInteger(value, 0, 100, DEFAULT_NOTIFICATIONS.soundVolumePercent);
}

function trimmedText(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed === "" ? null : trimmed;
}

function inRange(value: number | null, limit: number): value is number {
  return value !== null && value >= -limit && value <= limit;
}

/**
 * The stored point only when it lies on the globe, as the form would have
 * built it: a corrupt coordinate would stop the map from drawing anything.
 */
export function normalizeHomeLocation(value: unknown): HomeLocation | null {
  const fields = readFields(value);
  if (fields === NO_FIELDS) return null;
  const latitude = finiteOrNull(field(fields, "latitude"));
  const longitude = finiteOrNull(field(fields, "longitude"));
  if (!inRange(latitude, 90) || !inRange(longitude, 180)) return null;
  return {
    id: trimmedText(field(fields, "id")) ?? "home",
    label: trimmedText(field(fields, "label")) ?? "Home",
    address: trimmedText(field(fields, "address")),
    latitude,
    longitude,
  };
}

function normalizeNotifications(value: unknown, version: number): NotificationSettings {
  const f = readFields(value);
  const d = DEFAULT_NOTIFICATIONS;
  const bool = (key: keyof NotificationSettings & string, fallback: boolean) => booleanOr(field(f, key), fallback);
  return {
    notificationsEnabled: bool("notificationsEnabled", d.notificationsEnabled),
    notifyEarthquakeIntensity: bool("notifyEarthquakeIntensity", d.notifyEarthquakeIntensity),
    earthquakeIntensityThreshold: oneOf(
      field(f, "earthquakeIntensityThreshold"),
      INTENSITY_LEVELS,
      d.earthquakeIntensityThreshold,
    ),
    notifyStrongEarthquake: bool("notifyStrongEarthquake", d.notifyStrongEarthquake),
    strongEarthquakeThreshold: oneOf(
      field(f, "strongEarthquakeThreshold"),
      INTENSITY_LEVELS,
      d.strongEarthquakeThreshold,
    ),
    notifyTsunami: bool("notifyTsunami", d.notifyTsunami),
    notifyMajorTsunami: bool("notifyMajorTsunami", d.notifyMajorTsunami),
    notifyWorldEarthquake: bool("notifyWorldEarthquake", d.notifyWorldEarthquake),
    worldMagnitudeThreshold: clampedNumber(field(f, "worldMagnitudeThreshold"), 0, 10, d.worldMagnitudeThreshold),
    soundEnabled: bool("soundEnabled", d.soundEnabled),
    vibrationAlertSoundEnabled: bool("vibrationAlertSoundEnabled", d.vibrationAlertSoundEnabled),
    tsunamiAlertSoundEnabled: bool("tsunamiAlertSoundEnabled", d.tsunamiAlertSoundEnabled),
    earthquakeEarlyWarningSoundEnabled: bool(
      "earthquakeEarlyWarningSoundEnabled",
      d.earthquakeEarlyWarningSoundEnabled,
    ),
    earthquakeSpeechEnabled: bool("earthquakeSpeechEnabled", d.earthquakeSpeechEnabled),
    characterVoiceEnabled: bool("characterVoiceEnabled", d.characterVoiceEnabled),
    selectedNotificationSound: oneOf(
      field(f, "selectedNotificationSound"),
      NOTIFICATION_SOUNDS,
      d.selectedNotificationSound,
    ),
    soundVolumePercent: volumePercent(field(f, "soundVolumePercent"), version),
    popupEnabled: bool("popupEnabled", d.popupEnabled),
    dedupeMinutes: clampedInteger(field(f, "dedupeMinutes"), 1, 180, d.dedupeMinutes),
  };
}

function normalizeDisplay(value: unknown): DisplaySettings {
  const f = readFields(value);
  const d = DEFAULT_DISPLAY;
  return {
    displayMode: oneOf(field(f, "displayMode"), DISPLAY_MODES, d.displayMode),
    characterStyle: oneOf(field(f, "characterStyle"), CHARACTER_STYLES, d.characterStyle),
    showPWaveCircle: booleanOr(field(f, "showPWaveCircle"), d.showPWaveCircle),
    showSWaveCircle: booleanOr(field(f, "showSWaveCircle"), d.showSWaveCircle),
    homeLocation: normalizeHomeLocation(field(f, "homeLocation")),
    hideOnClose: booleanOr(field(f, "hideOnClose"), d.hideOnClose),
  };
}

/**
 * A complete, valid record from any value; never throws. Non-objects count as
 * empty, unknown fields are dropped, and the old-volume migration applies to
 * records below version 2 (edits always carry version 3).
 */
export function normalizeSettings(value: unknown): AppSettings {
  const fields = readFields(value);
  const version = storedVersion(field(fields, "version"));
  return {
    version: SETTINGS_VERSION,
    notifications: normalizeNotifications(field(fields, "notifications"), version),
    display: normalizeDisplay(field(fields, "display")),
  };
}

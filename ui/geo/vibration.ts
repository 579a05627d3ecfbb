// Shaking estimated at the home point: a simple distance-attenuation model,
// good enough to rank events, not a seismological prediction.

import type { EarthquakeEvent, Severity } from "../model/records";
import { haversineKm, type ResolvedLocation } from "./epicenter";
import type { HomeLocation } from "./home";

export interface VibrationEstimate {
  /** Whole number, 0 to 5000. */
  vibrationLevel: number;
  label: VibrationLevelName;
  /** Whole gal. */
  estimatedGal: number;
  /** Great-circle km from home to the epicenter point. */
  distanceKm: number;
  /** Hypocentral km used by the formula, at least 10. */
  effectiveDistanceKm: number;
  home: HomeLocation;
}

export type VibrationLevelName = "Emergency" | "Huge" | "Large" | "Moderate" | "Normal";

// @option defaultDepthKm: Number = 10 — depth assumed when the event has none.
const DEFAULT_DEPTH_KM = 10;
// @option minimumDistanceKm: Number = 10 — keeps the level finite at the epicenter.
const MINIMUM_DISTANCE_KM = 10;
// @option referenceDistanceKm: Number = 80 — where the attenuation is 1.
const REFERENCE_DISTANCE_KM = 80;
const DISTANCE_EXPONENT = 1.25;
const MAGNITUDE_FACTOR = 260;
const LEVEL_CAP = 5000;
const GAL_DIVISOR = 5;
const GAL_CAP = 2000;

interface LevelRow {
  minimum: number;
  name: VibrationLevelName;
  severity: Severity;
  soundLabel: string;
}

// First row from the top whose minimum the level reaches.
const LEVEL_TABLE: readonly LevelRow[] = [
  { minimum: 3000, name: "Emergency", severity: "critical", soundLabel: "Forced Critical Alert" },
  { minimum: 2500, name: "Huge", severity: "critical", soundLabel: "Forced Critical Alert" },
  { minimum: 2000, name: "Large", severity: "danger", soundLabel: "Forced Danger Alert" },
  { minimum: 1000, name: "Moderate", severity: "warning", soundLabel: "Forced Warning Alert" },
  { minimum: Number.NEGATIVE_INFINITY, name: "Normal", severity: "info", soundLabel: "No Alert" },
];

function levelRow(level: number): LevelRow {
  return LEVEL_TABLE.find((row) => level >= row.minimum) ?? LEVEL_TABLE[LEVEL_TABLE.length - 1];
}

export function vibrationLevelName(level: number): VibrationLevelName {
  return levelRow(level).name;
}

export function vibrationSeverity(level: number): Severity {
  return levelRow(level).severity;
}

export function vibrationSoundLabel(level: number): string {
  return levelRow(level).soundLabel;
}

export function estimateVibration(
  event: Pick<EarthquakeEvent, "magnitude" | "depthKm"> | null | undefined,
  location: ResolvedLocation | null | undefined,
  home: HomeLocation | null | undefined,
): VibrationEstimate | null {
  if (!event || !location || !home || location.isFallback) return null;
  const magnitude = event.magnitude;
  if (typeof magnitude !== "number" || !Number.isFinite(magnitude)) return null;

  const distanceKm = haversineKm(home, location);
  if (!Number.isFinite(distanceKm)) return null;
  const depth = typeof event.depthKm === "number" && Number.isFinite(event.depthKm) ? event.depthKm : DEFAULT_DEPTH_KM;
  const depthKm = Math.max(0, depth);
  const effectiveDistanceKm = Math.max(MINIMUM_DISTANCE_KM, Math.sqrt(distanceKm ** 2 + depthKm ** 2));
  const attenuation = (REFERENCE_DISTANCE_KM / effectiveDistanceKm) ** DISTANCE_EXPONENT;
  const vibrationLevel = Math.min(LEVEL_CAP, Math.max(0, Math.round(magnitude * MAGNITUDE_FACTOR * attenuation)));
  const estimatedGal = Math.min(GAL_CAP, Math.round(vibrationLevel / GAL_DIVISOR));

  return {
    vibrationLevel,
    label: vibrationLevelName(vibrationLevel),
    estimatedGal,
    distanceKm,
    effectiveDistanceKm,
    home,
  };
}

export function vibrationLevelText(estimate: VibrationEstimate | null | undefined): string {
  return estimate
    ? `Vibration Level: ${estimate.vibrationLevel} / ${estimate.label}`
    : "Vibration Level: Not available";
}

export function estimatedGalText(estimate: VibrationEstimate | null | undefined): string {
  return estimate ? `Estimated Gal: ${estimate.estimatedGal} gal` : "Estimated Gal: Not available";
}

// Expanding P- and S-wave fronts around the epicenter of a strong earthquake,
// at fixed speeds, for a few minutes after the origin.

import { intensityRank, parseInstant, type EarthquakeEvent } from "../model/records";

export interface WaveRadii {
  /** Whole seconds since the wave origin, at least 0. */
  elapsedSeconds: number;
  displayDurationSeconds: number;
  pWaveRadiusKm: number;
  sWaveRadiusKm: number;
  isExpired: boolean;
}

// @option pWaveSpeedKmPerSecond: Number = 7
export const P_WAVE_SPEED_KM_PER_SECOND = 7;
// @option sWaveSpeedKmPerSecond: Number = 4
export const S_WAVE_SPEED_KM_PER_SECOND = 4;

const MINUTE_MS = 60_000;
const MIN_WINDOW_MS = MINUTE_MS;
const MAX_WINDOW_MS = 5 * MINUTE_MS;

type WaveEvent = Pick<EarthquakeEvent, "maxIntensity" | "magnitude" | "kind" | "occurredAt" | "waveOriginAt">;

function finiteMagnitude(event: WaveEvent): number | null {
  return typeof event.magnitude === "number" && Number.isFinite(event.magnitude) ? event.magnitude : null;
}

function intensityWindowMs(event: WaveEvent): number {
  switch (event.maxIntensity) {
    case "3":
    case "4":
      return 2 * MINUTE_MS;
    case "5-":
    case "5+":
      return 3 * MINUTE_MS;
    case "6-":
    case "6+":
    case "7":
      return 3.5 * MINUTE_MS;
    default:
      return 0;
  }
}

function magnitudeWindowMs(magnitude: number | null): number {
  if (magnitude === null) return 0;
  if (magnitude >= 9) return 5 * MINUTE_MS;
  if (magnitude >= 8) return 4 * MINUTE_MS;
  if (magnitude >= 7) return 3 * MINUTE_MS;
  return 0;
}

function testWindowMs(event: WaveEvent, magnitude: number | null): number {
  return event.kind === "test" && magnitude !== null && magnitude >= 9 ? 5 * MINUTE_MS : 0;
}

function qualifiesForWaves(event: WaveEvent, magnitude: number | null): boolean {
  const rank = intensityRank(event.maxIntensity);
  // Weak shaking never gets circles, whatever the magnitude says.
  if (rank >= 0 && rank <= 2) return false;
  if (rank >= 3) return true;
  return magnitude !== null && magnitude >= 7;
}

/** Display window in ms; 0 when the event gets no circles. */
export function waveDisplayDuration(event: WaveEvent | null | undefined): number {
  if (!event) return 0;
  const magnitude = finiteMagnitude(event);
  if (!qualifiesForWaves(event, magnitude)) return 0;
  const longest = Math.max(intensityWindowMs(event), magnitudeWindowMs(magnitude), testWindowMs(event, magnitude));
  if (longest === 0) return 0;
  return Math.min(MAX_WINDOW_MS, Math.max(MIN_WINDOW_MS, longest));
}

/** Radii at `nowMs` (epoch ms), or null when the event gets no circles or has no usable origin. */
export function computeWaveRadii(event: WaveEvent | null | undefined, nowMs: number = Date.now()): WaveRadii | null {
  const windowMs = waveDisplayDuration(event);
  if (!event || windowMs === 0) return null;
  // Test events start the fronts at injection while showing a historic time.
  const origin = parseInstant(event.waveOriginAt ?? event.occurredAt);
  if (origin === null) return null;
  const elapsedSeconds = Math.max(0, Math.floor((nowMs - origin) / 1000));
  const displayDurationSeconds = Math.floor(windowMs / 1000);
  return {
    elapsedSeconds,
    displayDurationSeconds,
    pWaveRadiusKm: elapsedSeconds * P_WAVE_SPEED_KM_PER_SECOND,
    sWaveRadiusKm: elapsedSeconds * S_WAVE_SPEED_KM_PER_SECOND,
    isExpired: elapsedSeconds >= displayDurationSeconds,
  };
}

// Which wave circles are drawn, and how they look.

import type { PathOptions } from "leaflet";
import type { ResolvedLocation } from "../geo/epicenter";
import type { WaveRadii } from "../geo/waves";
import type { DisplaySettings } from "../settings/settings";

// @option pWavePathOptions: stroke #57c7ff dashed "7 5", faint fill.
export const P_WAVE_PATH_OPTIONS: Readonly<PathOptions> = Object.freeze({
  color: "#57c7ff",
  dashArray: "7 5",
  opacity: 0.52,
  weight: 1.5,
  fillColor: "#57c7ff",
  fillOpacity: 0.012,
});

// @option sWavePathOptions: stroke #ff9b42 dashed "5 4", fill #ff7038.
export const S_WAVE_PATH_OPTIONS: Readonly<PathOptions> = Object.freeze({
  color: "#ff9b42",
  dashArray: "5 4",
  opacity: 0.58,
  weight: 1.7,
  fillColor: "#ff7038",
  fillOpacity: 0.016,
});

export interface WaveCircleVisibility {
  p: boolean;
  s: boolean;
}

type CircleSettings = Pick<DisplaySettings, "showPWaveCircle" | "showSWaveCircle">;

export function waveCircleVisibility(
  location: Pick<ResolvedLocation, "isFallback"> | null,
  radii: Pick<WaveRadii, "isExpired"> | null,
  settings: CircleSettings,
): WaveCircleVisibility {
  const drawable = location !== null && !location.isFallback && radii !== null && !radii.isExpired;
  return { p: drawable && settings.showPWaveCircle, s: drawable && settings.showSWaveCircle };
}

/** The one-second clock runs only while some circle is on screen. */
export function isWaveClockLive(
  location: Pick<ResolvedLocation, "isFallback"> | null,
  radii: Pick<WaveRadii, "isExpired"> | null,
  settings: CircleSettings,
): boolean {
  const visibility = waveCircleVisibility(location, radii, settings);
  return visibility.p || visibility.s;
}

/** Leaflet takes circle radii in metres. */
export function kmToMetres(km: number): number {
  return km * 1000;
}

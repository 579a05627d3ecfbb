import { useEffect, useState } from "react";
import { usePageVisible } from "../components/usePageVisible";
import type { ResolvedLocation } from "../geo/epicenter";
import { computeWaveRadii } from "../geo/waves";
import type { EarthquakeEvent } from "../model/records";
import type { DisplaySettings } from "../settings/settings";
import type { EpochMs } from "./mapFocus";
import { isWaveClockLive } from "./waveLayers";

// @option waveTickMs: Number = 1000
const WAVE_TICK_MS = 1000;

/**
 * "Now" for the wave circles: refreshed when the focus, its point or a circle
 * setting changes, and every second while a circle is on screen and the page
 * is visible. The timer stops at the first tick that finds the fronts expired.
 */
export function useWaveClock(
  event: EarthquakeEvent | null,
  location: ResolvedLocation | null,
  settings: Pick<DisplaySettings, "showPWaveCircle" | "showSWaveCircle">,
): EpochMs {
  const [nowMs, setNowMs] = useState<EpochMs>(() => Date.now());
  const { showPWaveCircle, showSWaveCircle } = settings;
  const latitude = location?.latitude;
  const longitude = location?.longitude;
  const isFallback = location?.isFallback;
  const visible = usePageVisible();

  useEffect(
    function runWaveClock() {
      const circleSettings = { showPWaveCircle, showSWaveCircle };
      const point = latitude === undefined || longitude === undefined ? null : { isFallback: isFallback === true };
      const startedAt = Date.now();
      setNowMs(startedAt);
      if (!visible || !isWaveClockLive(point, computeWaveRadii(event, startedAt), circleSettings)) return undefined;
      const timer = setInterval(function tickWaveClock() {
        const now = Date.now();
        setNowMs(now);
        const radii = computeWaveRadii(event, now);
        if (!radii || radii.isExpired) clearInterval(timer);
      }, WAVE_TICK_MS);
      return function stopWaveClock() {
        clearInterval(timer);
      };
    },
    [event, latitude, longitude, isFallback, showPWaveCircle, showSWaveCircle, visible],
  );
  return nowMs;
}

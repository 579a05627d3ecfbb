import { useEffect, useState } from "react";
import { usePageVisible } from "../components/usePageVisible";
import type { IsoInstant } from "../model/records";
import { freshUntilMs } from "./markerFreshness";

/**
 * Whether a marker for a record updated at `updatedAt` pulses now: while it is
 * fresh and the page is on screen. One timer ends the freshness; nothing ticks.
 */
export function useMarkerPulse(updatedAt: IsoInstant | null | undefined): boolean {
  const visible = usePageVisible();
  const [freshUntil, setFreshUntil] = useState(() => freshUntilMs(updatedAt, Date.now()));

  useEffect(
    function endFreshnessOnTime() {
      const until = freshUntilMs(updatedAt, Date.now());
      setFreshUntil(until);
      if (until === null) return undefined;
      const timer = setTimeout(() => setFreshUntil(null), until - Date.now());
      return function cancelFreshnessTimer() {
        clearTimeout(timer);
      };
    },
    [updatedAt],
  );

  return visible && freshUntil !== null;
}

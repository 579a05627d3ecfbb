import { useEffect, useRef } from "react";
import type { ResolvedLocation } from "../geo/epicenter";
import type { EarthquakeEvent } from "../model/records";
import {
  buildRealtimeMetricsRecord,
  detailReflectionSignature,
  isRealtimeMeasured,
  mapReflectionSignature,
  reportRealtimeMetrics,
} from "./realtimeMetrics";

/**
 * Reports when a socket-delivered earthquake has reached the detail panel and
 * the map. Effects run after the commit, so "now" is when the screen shows it.
 */
export function useRealtimeMetrics(selected: EarthquakeEvent | null, placement: ResolvedLocation | null): void {
  const detailSignature = useRef<string | null>(null);
  const mapSignature = useRef<string | null>(null);

  useEffect(
    function reportReflections() {
      if (!isRealtimeMeasured(selected)) {
        detailSignature.current = null;
        mapSignature.current = null;
        return;
      }
      const now = Date.now();
      const detail = detailReflectionSignature(selected);
      if (detail !== detailSignature.current) {
        detailSignature.current = detail;
        reportRealtimeMetrics(
          buildRealtimeMetricsRecord("realtime-detail-reflected", selected, placement, now),
          selected,
        );
      }
      const map = mapReflectionSignature(selected, placement);
      if (map !== mapSignature.current) {
        mapSignature.current = map;
        reportRealtimeMetrics(buildRealtimeMetricsRecord("realtime-map-reflected", selected, placement, now), selected);
      }
    },
    [selected, placement],
  );
}

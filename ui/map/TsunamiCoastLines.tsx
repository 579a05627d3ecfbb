// The warned coasts on the Japanese map, with their legend and the note shown
// when the 3.11 reproduction has no coastline to draw from.

import { useEffect, useMemo, useRef } from "react";
import { useMap } from "react-leaflet";
import type { TsunamiStatus } from "../model/records";
import {
  COAST_LINE_LEGEND,
  COAST_LINE_LEGEND_LABEL,
  COASTLINE_UNAVAILABLE_NOTE,
  sameCoastLines,
  tsunamiCoastLines,
  type CoastLine,
  type CoastlineCollection,
} from "./coastLines";
import { createCoastLineLayer } from "./coastLineLayers";

/**
 * The lines of the bulletin, recomputed (the reproduction clips the whole
 * coastline) only when the bulletin or the coastline changes, and kept as the
 * same list while a republished bulletin draws the same lines.
 */
export function useTsunamiCoastLines(
  tsunami: TsunamiStatus | null,
  collection: CoastlineCollection | null,
  isReproduction: boolean,
): readonly CoastLine[] {
  const computed = useMemo(
    () => tsunamiCoastLines(tsunami, collection, isReproduction),
    [tsunami, collection, isReproduction],
  );
  const shown = useRef<readonly CoastLine[]>(computed);
  if (shown.current !== computed && !sameCoastLines(shown.current, computed)) shown.current = computed;
  return shown.current;
}

/** Drop inside the MapContainer; the lines go into Leaflet's overlayPane. */
export function TsunamiCoastLineLayer({ lines }: { lines: readonly CoastLine[] }) {
  const map = useMap();
  useEffect(
    function addCoastLines() {
      if (lines.length === 0) return undefined;
      const layer = createCoastLineLayer(lines).addTo(map);
      return function removeCoastLines() {
        layer.remove();
      };
    },
    [map, lines],
  );
  return null;
}

export function CoastLineLegend() {
  return (
    <div className="map-overlay coast-line-legend" role="group" aria-label={COAST_LINE_LEGEND_LABEL}>
      {COAST_LINE_LEGEND.map((row) => (
        <div key={row.grade} className="coast-line-legend__row">
          <span className="coast-line-legend__bar" style={{ background: row.color }} aria-hidden="true" />
          {row.label}
        </div>
      ))}
    </div>
  );
}

export function CoastlineUnavailableNote() {
  return (
    <p className="map-overlay coastline-unavailable-note" role="note">
      {COASTLINE_UNAVAILABLE_NOTE}
    </p>
  );
}

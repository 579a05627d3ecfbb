// Leaflet measures its container only when asked. The map's cell changes size
// with the window and the assist column, so every change is passed on, plus
// once shortly after creation, when the grid has settled.

import { useEffect } from "react";
import type { Map as LeafletMap } from "leaflet";
import { useMap } from "react-leaflet";

// @option settleRemeasureMs: Number = 250
const SETTLE_REMEASURE_MS = 250;

export function useMapResizeWatch(map: LeafletMap): void {
  useEffect(
    function watchMapContainerSize() {
      const remeasure = () => map.invalidateSize();
      const observer = typeof ResizeObserver === "function" ? new ResizeObserver(remeasure) : null;
      observer?.observe(map.getContainer());
      const settleTimer = setTimeout(remeasure, SETTLE_REMEASURE_MS);
      return function stopWatchingMapContainerSize() {
        observer?.disconnect();
        clearTimeout(settleTimer);
      };
    },
    [map],
  );
}

/** Drop inside a MapContainer. */
export function MapResizeWatcher(): null {
  useMapResizeWatch(useMap());
  return null;
}

import type { Map as LeafletMap } from "leaflet";
import { useEffect, useState } from "react";
import { useMap } from "react-leaflet";
import { focusKey, MapFocusController, type FocusableMap, type FocusTarget } from "./mapFocus";

/** The Leaflet map as the controller sees it. */
function focusableMap(map: LeafletMap): FocusableMap {
  return {
    fitBounds: (bounds, options) => map.fitBounds(bounds, options),
    setView: (center, zoom, options) => map.setView(center, zoom, options),
    on: (type, handler) => map.on(type, handler),
    off: (type, handler) => map.off(type, handler),
    // Leaflet has no public flag for a running zoom animation.
    isZoomAnimating: () => (map as unknown as { _animatingZoom?: boolean })._animatingZoom === true,
  };
}

/** Moves the map to each new focus; drop inside the Japanese MapContainer. */
export function JapanMapFocus(target: FocusTarget): null {
  const map = useMap();
  // One controller per map for the life of the panel: its memory (last key,
  // suppression deadline) is state, not a cache React may drop. The map of a
  // MapContainer never changes.
  const [controller] = useState(() => new MapFocusController(focusableMap(map)));

  useEffect(
    function startFocusController() {
      controller.start();
      return function stopFocusController() {
        controller.stop();
      };
    },
    [controller],
  );

  const key = focusKey(target);
  useEffect(
    function applyFocus() {
      controller.focus(target);
    },
    // Only a new key is a new focus; the target of this render matches it.
    [controller, key],
  );
  return null;
}

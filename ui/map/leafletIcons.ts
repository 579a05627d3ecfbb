// Leaflet icons from icon descriptions. Icons are shared per description:
// handing a marker the same icon object again leaves its DOM alone, so a
// re-render never restarts the pulse animation.

import { divIcon, type DivIcon } from "leaflet";
import type { MarkerIconSpec } from "./markerIcons";

const iconCache = new Map<string, DivIcon>();

export function leafletIcon(spec: MarkerIconSpec): DivIcon {
  const cacheKey = JSON.stringify(spec);
  let icon = iconCache.get(cacheKey);
  if (!icon) {
    icon = divIcon({
      className: spec.containerClassName,
      html: spec.html,
      iconSize: [...spec.iconSize],
      iconAnchor: [...spec.iconAnchor],
      popupAnchor: [...spec.popupAnchor],
    });
    iconCache.set(cacheKey, icon);
  }
  return icon;
}

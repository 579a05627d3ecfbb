// Leaflet icons from icon descriptions. Icons are shared per description:
// handing a marker the same icon object again leaves its DOM alone, so a
// re-render never restarts the pulse animation.

import { divIcon, type DivIcon } from "leaflet";
import { BoundedMap } from "../model/boundedSet";
import type { MarkerIconDescription } from "./markerIcons";

// Least recently used go first: markers on the map ask for theirs at every
// render, and a page that runs for weeks sees new events without end.
const ICONS_KEPT = 500;
const iconCache = new BoundedMap<string, DivIcon>(ICONS_KEPT);

export function leafletIcon(description: MarkerIconDescription): DivIcon {
  const cacheKey = JSON.stringify(description);
  const cached = iconCache.use(cacheKey);
  if (cached) return cached;
  const icon = divIcon({
    className: description.containerClassName,
    html: description.html,
    iconSize: [...description.iconSize],
    iconAnchor: [...description.iconAnchor],
    popupAnchor: [...description.popupAnchor],
  });
  iconCache.set(cacheKey, icon);
  return icon;
}

// How the coastline base layer and the tsunami coast lines look on the map,
// and the Leaflet layers that draw them.

import { layerGroup, polyline, type LatLngTuple, type LayerGroup, type PathOptions } from "leaflet";
import type { CharacterStyle } from "../settings/settings";
import {
  COAST_LINE_OPACITY,
  COAST_LINE_OUTLINE_COLOR,
  COAST_LINE_OUTLINE_EXTRA_WEIGHT,
  COAST_LINE_OUTLINE_OPACITY,
  coastLineColor,
  coastLineWeight,
  lineStringCoordinates,
  type CoastLine,
  type CoastlineCollection,
} from "./coastLines";
import { escapeHtml } from "./escapeHtml";

// @option coastlineBaseStyle: a 1 px line, no fill, quiet against each style's dark frame.
// Sakura's frame stays dark (#17161a) under its light tiles, so its line is a soft pink.
export const COASTLINE_BASE_PATH_OPTIONS: Readonly<Record<CharacterStyle, Readonly<PathOptions>>> = Object.freeze({
  sakura: Object.freeze({ color: "#d98aa8", weight: 1, opacity: 0.75, fill: false }),
  black: Object.freeze({ color: "#7f95ab", weight: 1, opacity: 0.7, fill: false }),
});

/** Every LineString of the collection as one multi-part polyline's latitude, longitude rings. */
export function coastlineBaseLatLngs(collection: CoastlineCollection): LatLngTuple[][] {
  const rings: LatLngTuple[][] = [];
  for (const feature of collection.features) {
    const coordinates = lineStringCoordinates(feature);
    if (!coordinates || coordinates.length < 2) continue;
    rings.push(coordinates.map((coordinate) => [coordinate[1], coordinate[0]]));
  }
  return rings;
}

const ROUND: Pick<PathOptions, "lineCap" | "lineJoin"> = { lineCap: "round", lineJoin: "round" };

export function coastLineOutlineOptions(line: CoastLine): PathOptions {
  return {
    ...ROUND,
    color: COAST_LINE_OUTLINE_COLOR,
    opacity: COAST_LINE_OUTLINE_OPACITY,
    weight: coastLineWeight(line.grade) + COAST_LINE_OUTLINE_EXTRA_WEIGHT,
    // The outline only frames the line; the pointer belongs to the coloured line above it.
    interactive: false,
  };
}

export function coastLinePathOptions(line: CoastLine): PathOptions {
  return {
    ...ROUND,
    color: coastLineColor(line.grade),
    opacity: COAST_LINE_OPACITY,
    weight: coastLineWeight(line.grade),
    className: `tsunami-coast-line tsunami-coast-line--${line.grade}`,
  };
}

/**
 * All outlines first, then all coloured lines, each pass in list order
 * (highest grade first), so where lines cross the lower grade lies on top.
 */
export function createCoastLineLayer(lines: readonly CoastLine[]): LayerGroup {
  const group = layerGroup();
  for (const line of lines) {
    polyline(line.positions.slice(), coastLineOutlineOptions(line)).addTo(group);
  }
  for (const line of lines) {
    // Leaflet puts a tooltip string in as markup.
    polyline(line.positions.slice(), coastLinePathOptions(line))
      .bindTooltip(escapeHtml(line.tooltip), { sticky: true, className: "tsunami-coast-tooltip" })
      .addTo(group);
  }
  return group;
}

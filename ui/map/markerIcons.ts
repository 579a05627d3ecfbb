// Marker icon descriptions: class names, inner markup, size and anchors. Plain
// data, so it can be tested without Leaflet; leafletIcons.ts turns a
// description into a Leaflet icon.

import type { IntensityLevel } from "../model/records";
import { escapeHtml } from "./escapeHtml";

/** Screen pixels, [x, y]. */
export type PixelPoint = readonly [x: number, y: number];

export interface MarkerIconDescription {
  /** Class of Leaflet's icon container (transparent, borderless). */
  containerClassName: "quake-leaflet-icon" | "home-leaflet-icon";
  html: string;
  iconSize: PixelPoint;
  /** Icons are anchored at their centre. */
  iconAnchor: PixelPoint;
  popupAnchor: PixelPoint;
}

export type IntensityMarkerClass =
  "intensity7" | "intensity6" | "intensity5" | "intensity4" | "intensity3" | "intensity1";

/** Marker colour class of an event's maximum intensity; weak and unknown share the blue. */
export function intensityMarkerClass(level: IntensityLevel): IntensityMarkerClass {
  switch (level) {
    case "7":
      return "intensity7";
    case "6+":
    case "6-":
      return "intensity6";
    case "5+":
    case "5-":
      return "intensity5";
    case "4":
      return "intensity4";
    case "3":
      return "intensity3";
    default:
      return "intensity1";
  }
}

export type WorldMagnitudeClass = "mag-7" | "mag-6" | "mag-5" | "mag-4" | "mag-3";

export interface WorldMagnitudeStyle {
  className: WorldMagnitudeClass;
  sizePx: number;
}

// @option worldMarkerSizes: first row whose floor the magnitude reaches.
const WORLD_MAGNITUDE_STYLES: readonly (WorldMagnitudeStyle & { minMagnitude: number })[] = [
  { minMagnitude: 7, className: "mag-7", sizePx: 34 },
  { minMagnitude: 6, className: "mag-6", sizePx: 30 },
  { minMagnitude: 5, className: "mag-5", sizePx: 25 },
  { minMagnitude: 4, className: "mag-4", sizePx: 21 },
];
const SMALLEST_WORLD_STYLE: WorldMagnitudeStyle = { className: "mag-3", sizePx: 17 };

/** Class and size of an overseas marker; a magnitude that is not a number draws the smallest. */
export function worldMagnitudeStyle(magnitude: number): WorldMagnitudeStyle {
  const row = Number.isFinite(magnitude)
    ? WORLD_MAGNITUDE_STYLES.find((style) => magnitude >= style.minMagnitude)
    : undefined;
  return row ? { className: row.className, sizePx: row.sizePx } : SMALLEST_WORLD_STYLE;
}

function classAttribute(classes: readonly (string | false | null | undefined)[]): string {
  return escapeHtml(classes.filter(Boolean).join(" "));
}

function element(tag: string, classes: readonly (string | false | null | undefined)[], content = ""): string {
  return `<${tag} class="${classAttribute(classes)}">${content}</${tag}>`;
}

function centred(
  size: number,
  popupOffsetY: number,
): Pick<MarkerIconDescription, "iconSize" | "iconAnchor" | "popupAnchor"> {
  return { iconSize: [size, size], iconAnchor: [size / 2, size / 2], popupAnchor: [0, popupOffsetY] };
}

// @option earthquakeIconSize: Number = 34
const EARTHQUAKE_ICON_SIZE = 34;
// @option referenceIconSize: Number = 16
const REFERENCE_ICON_SIZE = 16;
// @option homeIconSize: Number = 24
const HOME_ICON_SIZE = 24;

export interface EarthquakeIconInput {
  maxIntensity: IntensityLevel;
  isSelected: boolean;
  isEstimated: boolean;
  /** The ring pulses only while the event is fresh; otherwise it is drawn still. */
  isPulsing: boolean;
}

export function describeEarthquakeIcon({
  maxIntensity,
  isSelected,
  isEstimated,
  isPulsing,
}: EarthquakeIconInput): MarkerIconDescription {
  const classes = [
    "quake-map-marker",
    `quake-map-marker--${intensityMarkerClass(maxIntensity)}`,
    isSelected && "is-selected",
    isEstimated && "is-estimated",
    isPulsing && "is-pulsing",
  ];
  return {
    containerClassName: "quake-leaflet-icon",
    html: element("div", classes, element("span", ["quake-ring"]) + element("span", ["quake-core"])),
    ...centred(EARTHQUAKE_ICON_SIZE, -14),
  };
}

export function describeReferenceIcon(): MarkerIconDescription {
  return {
    containerClassName: "quake-leaflet-icon",
    html: element("div", ["quake-map-marker", "quake-map-marker--context"], element("span", ["quake-core"])),
    ...centred(REFERENCE_ICON_SIZE, -8),
  };
}

export function describeHomeIcon(): MarkerIconDescription {
  return {
    containerClassName: "home-leaflet-icon",
    html: element("div", ["home-map-marker"], element("span", ["home-map-marker__core"], "H")),
    ...centred(HOME_ICON_SIZE, -10),
  };
}

export interface WorldIconInput {
  magnitude: number;
  isEstimated: boolean;
  isPulsing: boolean;
}

export function describeWorldIcon({ magnitude, isEstimated, isPulsing }: WorldIconInput): MarkerIconDescription {
  const style = worldMagnitudeStyle(magnitude);
  const classes = [
    "world-map-marker",
    `world-map-marker--${style.className}`,
    isEstimated && "is-estimated",
    isPulsing && "is-pulsing",
  ];
  return {
    containerClassName: "quake-leaflet-icon",
    html: element("div", classes, element("span", ["world-ring"]) + element("span", ["world-core"])),
    ...centred(style.sizePx, -style.sizePx / 2),
  };
}

/** Larger overseas quakes lie on top. */
export function worldMarkerZIndexOffset(magnitude: number): number {
  return Number.isFinite(magnitude) ? Math.round(magnitude * 50) : 0;
}

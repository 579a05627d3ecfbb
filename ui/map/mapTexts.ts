// Texts of the map's popups and overlays, as lists of lines. Components only
// lay the lines out; React escapes them, so service text stays text.

import type { ResolvedLocation } from "../geo/epicenter";
import type { HomeLocation } from "../geo/home";
import type { VibrationEstimate } from "../geo/vibration";
import type { WaveRadii } from "../geo/waves";
import {
  formatClockTime,
  formatDateTime,
  formatDepth,
  formatDistance,
  formatElapsed,
  formatMagnitude,
  formatMonthDay,
} from "../model/format";
import { alertKindLabel, intensityLabel } from "../model/labels";
import type { EarthquakeEvent, WorldEarthquake } from "../model/records";

export interface TextLine {
  text: string;
  strong?: boolean;
  className?: string;
}

export const ESTIMATED_POINT_TEXT = "座標推定";
export const NO_FOCUS_EVENT_TEXT = "表示できる震源情報がありません";
export const NOT_AVAILABLE_TEXT = "Not available";

type Located = Pick<ResolvedLocation, "isEstimated" | "isFallback"> | null | undefined;

function occurredText(event: Pick<EarthquakeEvent, "displayOccurredAt" | "occurredAt">): string {
  return formatDateTime(event.displayOccurredAt ?? event.occurredAt);
}

function magnitudeDepthText(event: Pick<EarthquakeEvent, "magnitude" | "depthKm">): string {
  return `${formatMagnitude(event.magnitude)} / 深さ${formatDepth(event.depthKm)}`;
}

function placeName(event: Pick<EarthquakeEvent, "hypocenter">): string {
  return event.hypocenter?.name ?? "";
}

export function earthquakePopupLines(event: EarthquakeEvent, location: Located): TextLine[] {
  const lines: TextLine[] = [
    { text: placeName(event), strong: true },
    { text: occurredText(event) },
    { text: magnitudeDepthText(event) },
    { text: intensityLabel(event.maxIntensity) },
  ];
  if (location?.isEstimated) lines.push({ text: ESTIMATED_POINT_TEXT, className: "coordinate-note" });
  return lines;
}

/** The callout in the map's lower right corner; shown even for an event without a location. */
export function calloutLines(event: EarthquakeEvent | null, location: Located): TextLine[] {
  if (!event) return [{ text: NO_FOCUS_EVENT_TEXT }];
  const code = typeof event.p2pCode === "number" ? ` / code ${event.p2pCode}` : "";
  const region = event.hypocenter?.region ? `（${event.hypocenter.region}）` : "";
  const lines: TextLine[] = [
    { text: placeName(event), strong: true },
    { text: `${alertKindLabel(event)}${code}` },
    { text: occurredText(event) },
  ];
  if (event.kind === "test") lines.push({ text: "テスト / P波S波は現在時刻基準" });
  lines.push({ text: magnitudeDepthText(event) }, { text: `${intensityLabel(event.maxIntensity)}${region}` });
  if (location?.isEstimated) lines.push({ text: ESTIMATED_POINT_TEXT, className: "coordinate-note" });
  return lines;
}

function vibrationLines(estimate: VibrationEstimate | null | undefined): TextLine[] {
  return [
    { text: `Vibration: ${estimate ? estimate.label : NOT_AVAILABLE_TEXT}` },
    { text: `Gal: ${estimate ? estimate.estimatedGal : NOT_AVAILABLE_TEXT}` },
  ];
}

export function homePopupLines(
  home: Pick<HomeLocation, "label">,
  estimate: VibrationEstimate | null | undefined,
): TextLine[] {
  return [{ text: "Home", strong: true }, { text: home.label }, ...vibrationLines(estimate)];
}

export function homeOverlayLines(estimate: VibrationEstimate | null | undefined): TextLine[] {
  return [{ text: "Home", strong: true }, ...vibrationLines(estimate)];
}

/** The lines of an overseas popup above its detail link. */
export function worldPopupLines(quake: WorldEarthquake): TextLine[] {
  return [
    { text: quake.place, strong: true },
    { text: `${formatMonthDay(quake.occurredAt)} ${formatClockTime(quake.occurredAt)}` },
    { text: magnitudeDepthText(quake) },
    { text: quake.source === "usgs" ? "USGS real data" : "dummy" },
  ];
}

/** The feed's own event page, when it is a web page: no other scheme reaches a link. */
export function worldDetailUrl(quake: Pick<WorldEarthquake, "officialUrl">): string | null {
  const url = quake.officialUrl;
  return typeof url === "string" && /^https?:\/\//i.test(url.trim()) ? url.trim() : null;
}

export function referencePopupLines(marker: { label: string }): TextLine[] {
  return [{ text: marker.label, strong: true }, { text: "参考マーカー" }];
}

/** Figures of the wave overlay; they stay at the last refresh while no clock runs. */
export function waveOverlayLines(radii: WaveRadii | null, location: Located): string[] {
  if (!radii) return ["表示対象なし"];
  const lines = [`経過 ${formatElapsed(radii.elapsedSeconds)}`];
  if (radii.isExpired) {
    lines.push("表示時間経過のため非表示");
  } else {
    lines.push(
      `表示 ${formatElapsed(radii.displayDurationSeconds)}`,
      `P ${formatDistance(radii.pWaveRadiusKm)} / S ${formatDistance(radii.sWaveRadiusKm)}`,
    );
  }
  if (location?.isFallback) lines.push("座標不明");
  else if (location?.isEstimated) lines.push(ESTIMATED_POINT_TEXT);
  return lines;
}

export interface LegendRow {
  label: string;
  className: string;
}

// The legend's own colour set (map.css); it differs from the marker colours.
export const INTENSITY_LEGEND_ROWS: readonly LegendRow[] = [
  { label: "7", className: "intensity-7" },
  { label: "6強", className: "intensity-6p" },
  { label: "6弱", className: "intensity-6m" },
  { label: "5強", className: "intensity-5p" },
  { label: "5弱", className: "intensity-5m" },
  { label: "4", className: "intensity-4" },
  { label: "3", className: "intensity-3" },
  { label: "2", className: "intensity-2" },
  { label: "1", className: "intensity-1" },
  { label: "0", className: "intensity-0" },
];

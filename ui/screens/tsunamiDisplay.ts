// What the ticker, the tsunami panel and the tsunami detail window show,
// worked out from their inputs. Pure: the components only draw the results.

import { formatDateTime, formatDepth, formatMagnitude } from "../model/format";
import { intensityLabel, tsunamiActionText, tsunamiHeadlineText, tsunamiStateLabel } from "../model/labels";
import {
  isActiveTsunamiGrade,
  type EarthquakeEvent,
  type TsunamiFeedStatus,
  type TsunamiGrade,
  type TsunamiStatus,
  type WorldEarthquake,
} from "../model/records";
import { isTsunamiUnknown } from "../feeds/tsunamiFeedStatus";
import { NO_TSUNAMI_ID } from "../feeds/tsunamiNormalize";

// Every Unicode white-space character: JavaScript's \s plus U+0085, which it leaves out.
const WHITE_SPACE = /[\s\u0085]/gu;
const IDEOGRAPHIC_SPACE = "\u3000";

// ---------------------------------------------------------------------------
// Ticker

// @option longer texts (in UTF-16 code units) scroll; shorter ones stand still.
export const TICKER_STATIC_MAX_LENGTH = 32;
// @option areas named before "ほか N地域".
const TICKER_AREA_NAMES = 5;

export const TICKER_IDLE_TEXT = "現在、発表中の津波警報・注意報はありません";
export const TICKER_TSUNAMI_UNAVAILABLE_TEXT = "津波情報を取得できません　最新の公式情報を確認してください";

export interface TickerInputs {
  tsunami: TsunamiStatus | null;
  /** Newest first. */
  earthquakes: readonly EarthquakeEvent[];
  worldEarthquake: WorldEarthquake | null;
  clearedTsunami: TsunamiStatus | null;
  /** Live and never fetched successfully: the bulletin in force is not known. */
  tsunamiUnavailable?: boolean;
}

export function tickerAreaSummary(tsunami: Pick<TsunamiStatus, "targetAreas">): string {
  const areas = tsunami.targetAreas ?? [];
  if (areas.length === 0) return "対象地域なし";
  const named = areas
    .slice(0, TICKER_AREA_NAMES)
    .map((area) => area.areaName)
    .join("・");
  const rest = areas.length - TICKER_AREA_NAMES;
  return rest > 0 ? `${named} ほか${rest}地域` : named;
}

/** The single most urgent item: an issued bulletin, a clearance, an overseas quake, the newest earthquake. */
export function breakingTickerText({
  tsunami,
  earthquakes,
  worldEarthquake,
  clearedTsunami,
  tsunamiUnavailable = false,
}: TickerInputs): string {
  if (tsunami && isActiveTsunamiGrade(tsunami.grade)) {
    const headline = tsunami.headline.replace(WHITE_SPACE, "");
    return `${headline}！対象地域：${tickerAreaSummary(tsunami)}${IDEOGRAPHIC_SPACE}${tsunami.actionMessage}`;
  }
  if (clearedTsunami) {
    return `津波注意報・警報解除：${tickerAreaSummary(clearedTsunami)}${IDEOGRAPHIC_SPACE}最新の公式情報を確認してください`;
  }
  if (worldEarthquake) {
    const { place, magnitude, depthKm } = worldEarthquake;
    return `海外地震情報：${place} ${formatMagnitude(magnitude)} 深さ${formatDepth(depthKm)} / USGS`;
  }
  const latest = earthquakes[0];
  if (latest) {
    const kind = latest.alertKind?.startsWith("p2p_userquake") ? "P2P地震感知速報" : "地震情報";
    return `${kind}：${latest.hypocenter?.name} ${formatMagnitude(latest.magnitude)} 最大${intensityLabel(latest.maxIntensity)}`;
  }
  // "Nothing in force" is only said when it is known.
  return tsunamiUnavailable ? TICKER_TSUNAMI_UNAVAILABLE_TEXT : TICKER_IDLE_TEXT;
}

export function isTickerAnimated(text: string): boolean {
  return text.length > TICKER_STATIC_MAX_LENGTH;
}

// ---------------------------------------------------------------------------
// Tsunami panel

export interface TsunamiPanelView {
  /** The grade the panel is coloured by. */
  grade: TsunamiGrade;
  issued: boolean;
  symbol: "i" | "!";
  headline: string;
  /** The badge beside the headline; none while the bulletin is unknown. */
  stateLabel: string | null;
  action: string;
  notice: { text: string; isError: boolean } | null;
  footer: string;
  /** Nothing was fetched yet: the record shown is a placeholder, not an all-clear. */
  unavailable: boolean;
}

export const TSUNAMI_STALE_TEXT = "津波情報が古い可能性があります";
export const TSUNAMI_UNAVAILABLE_HEADLINE = "津波情報を取得できません";
export const TSUNAMI_LOADING_HEADLINE = "津波情報を取得しています";
const UNAVAILABLE_ACTION = "気象庁・自治体等の公式情報を確認してください";
const LOADING_ACTION = "取得が終わるまで、発表状況は表示されません";

type PanelStatus = Pick<
  TsunamiFeedStatus,
  "errorMessage" | "isStale" | "dataMode" | "lastFetchedAt" | "lastSuccessfulFetchedAt"
>;

function lastAttemptText(status: PanelStatus): string {
  return `最終取得試行 ${formatDateTime(status.lastFetchedAt)}`;
}

export function tsunamiPanelView(tsunami: TsunamiStatus, status: PanelStatus | null): TsunamiPanelView {
  const error = status?.errorMessage ? status.errorMessage : null;
  // Only the feed's placeholder is unknown; a test bulletin shown meanwhile is drawn as it is.
  if (status && isTsunamiUnknown(status) && tsunami.id === NO_TSUNAMI_ID) {
    return {
      grade: "none",
      issued: false,
      symbol: "i",
      headline: error ? TSUNAMI_UNAVAILABLE_HEADLINE : TSUNAMI_LOADING_HEADLINE,
      stateLabel: null,
      action: error ? UNAVAILABLE_ACTION : LOADING_ACTION,
      notice: error ? { text: error, isError: true } : null,
      footer: status.lastFetchedAt ? lastAttemptText(status) : "取得待ち",
      unavailable: true,
    };
  }
  const issued = isActiveTsunamiGrade(tsunami.grade);
  const quiet = tsunami.grade === "none" || tsunami.grade === "cleared";
  let notice: TsunamiPanelView["notice"] = null;
  if (error) notice = { text: `${error}（${lastAttemptText(status!)}）`, isError: true };
  else if (status?.isStale) notice = { text: TSUNAMI_STALE_TEXT, isError: false };
  return {
    grade: tsunami.grade,
    issued,
    symbol: quiet ? "i" : "!",
    headline: tsunamiHeadlineText(tsunami),
    stateLabel: tsunamiStateLabel(tsunami),
    action: tsunamiActionText(tsunami),
    notice,
    footer: `発表 ${formatDateTime(tsunami.announcedAt)}${status?.dataMode === "dummy" ? " / Dummy mode" : ""}`,
    unavailable: false,
  };
}

// ---------------------------------------------------------------------------
// Detail window: area anchors and markers

export interface TsunamiAreaAnchor {
  latitude: number;
  longitude: number;
  /** Metres. */
  radiusM: number;
}

const ANCHOR_ROWS: readonly { words: readonly string[]; anchor: TsunamiAreaAnchor }[] = [
  { words: ["北海道"], anchor: { latitude: 42.7, longitude: 143.4, radiusM: 85_000 } },
  { words: ["東北", "宮城", "福島", "岩手"], anchor: { latitude: 38.2, longitude: 141.6, radiusM: 82_000 } },
  { words: ["関東", "千葉", "茨城"], anchor: { latitude: 35.6, longitude: 140.9, radiusM: 76_000 } },
  { words: ["伊豆", "静岡", "東海"], anchor: { latitude: 34.7, longitude: 138.7, radiusM: 72_000 } },
  { words: ["近畿", "和歌山", "大阪"], anchor: { latitude: 33.8, longitude: 135.3, radiusM: 72_000 } },
  { words: ["四国"], anchor: { latitude: 33.5, longitude: 134.2, radiusM: 70_000 } },
  { words: ["九州", "宮崎", "鹿児島"], anchor: { latitude: 31.7, longitude: 131.2, radiusM: 84_000 } },
  { words: ["奄美"], anchor: { latitude: 28.1, longitude: 129.4, radiusM: 64_000 } },
  { words: ["トカラ"], anchor: { latitude: 29.4, longitude: 129.6, radiusM: 52_000 } },
  { words: ["沖縄", "先島"], anchor: { latitude: 25.8, longitude: 127.6, radiusM: 78_000 } },
  { words: ["日本海"], anchor: { latitude: 38.4, longitude: 136.8, radiusM: 86_000 } },
];
const CATCH_ALL_ANCHOR: TsunamiAreaAnchor = { latitude: 36.5, longitude: 139.2, radiusM: 65_000 };
const UNPLACEABLE_NAMES: ReadonlySet<string> = new Set(["", "不明", "対象地域なし", "対象地域不明"]);

/** The first row whose words the name contains; placeholder names have none. */
export function tsunamiAreaAnchor(areaName: string | null | undefined): TsunamiAreaAnchor | null {
  const name = typeof areaName === "string" ? areaName.replace(WHITE_SPACE, "") : "";
  if (UNPLACEABLE_NAMES.has(name)) return null;
  return ANCHOR_ROWS.find((row) => row.words.some((word) => name.includes(word)))?.anchor ?? CATCH_ALL_ANCHOR;
}

export const TSUNAMI_AREA_COLORS = Object.freeze({
  tsunami_advisory: "#ffd447",
  tsunami_warning: "#ff3333",
  major_tsunami_warning: "#8b1cf6",
  other: "#7b8794",
});

export function tsunamiAreaColor(grade: TsunamiGrade): string {
  if (grade === "tsunami_advisory" || grade === "tsunami_warning" || grade === "major_tsunami_warning") {
    return TSUNAMI_AREA_COLORS[grade];
  }
  return TSUNAMI_AREA_COLORS.other;
}

// @option an anchor's metres per screen pixel, and the pixel radius bounds.
const METRES_PER_PIXEL = 4_200;
const MIN_MARKER_PX = 10;
const MAX_MARKER_PX = 26;

export function anchorPixelRadius(radiusM: number): number {
  return Math.min(MAX_MARKER_PX, Math.max(MIN_MARKER_PX, radiusM / METRES_PER_PIXEL));
}

export interface TsunamiAreaMarker {
  id: string;
  label: string;
  latitude: number;
  longitude: number;
  radiusM: number;
  grade: TsunamiGrade;
}

/** One marker per target area that has an anchor, in the bulletin's order. */
export function tsunamiAreaMarkers(tsunami: Pick<TsunamiStatus, "targetAreas">): TsunamiAreaMarker[] {
  return (tsunami.targetAreas ?? []).flatMap((area, index) => {
    const anchor = tsunamiAreaAnchor(area.areaName);
    if (!anchor) return [];
    return [{ id: `${area.areaName}-${index}`, label: area.areaName, ...anchor, grade: area.grade }];
  });
}

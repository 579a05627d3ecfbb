// The warned coasts of a tsunami bulletin as lines to draw. Live and demo
// bulletins are matched by area name against a small table of hand-drawn coast
// segments; the 3.11 reproduction is drawn from the packaged GSI coastline,
// clipped to the areas that were warned on 11 March 2011.

import { tsunamiGradeLabel } from "../model/labels";
import { isActiveTsunamiGrade, tsunamiAlertRank, type TsunamiGrade, type TsunamiStatus } from "../model/records";

/** Degrees of latitude or longitude. */
export type Degrees = number;
/** Latitude, longitude — the order the map engine takes. */
export type LatLngPair = [latitude: Degrees, longitude: Degrees];

/** The grades that draw a line: advisory, warning, major warning. */
export type IssuedTsunamiGrade = "tsunami_advisory" | "tsunami_warning" | "major_tsunami_warning";

export function isIssuedTsunamiGrade(grade: TsunamiGrade | null | undefined): grade is IssuedTsunamiGrade {
  return isActiveTsunamiGrade(grade);
}

export interface CoastLine {
  /** Unique within one list. */
  id: string;
  label: string;
  grade: IssuedTsunamiGrade;
  /** At least two points. */
  positions: readonly LatLngPair[];
  tooltip: string;
}

/** The packaged coastline as the page reads it: GeoJSON, longitude first. */
export interface CoastlineFeature {
  type: string;
  geometry: { type: string; coordinates: unknown } | null;
}

export interface CoastlineCollection {
  type: "FeatureCollection";
  features: readonly CoastlineFeature[];
}

/** Enough shape to walk the features; each feature's geometry is checked as it is used. */
export function isCoastlineCollection(value: unknown): value is CoastlineCollection {
  if (typeof value !== "object" || value === null) return false;
  const record = value as Record<string, unknown>;
  return record.type === "FeatureCollection" && Array.isArray(record.features);
}

/** The coordinates of a LineString feature, or null for anything else. */
export function lineStringCoordinates(feature: CoastlineFeature): readonly (readonly number[])[] | null {
  const geometry = feature?.geometry;
  if (!geometry || geometry.type !== "LineString" || !Array.isArray(geometry.coordinates)) return null;
  return geometry.coordinates as readonly (readonly number[])[];
}

// ---------------------------------------------------------------------------
// Line styles
// ---------------------------------------------------------------------------

const COAST_LINE_STYLES: Readonly<Record<IssuedTsunamiGrade, { color: string; weight: number }>> = {
  major_tsunami_warning: { color: "#b000b8", weight: 6 },
  tsunami_warning: { color: "#ff2b2b", weight: 4.8 },
  tsunami_advisory: { color: "#ffd400", weight: 4.4 },
};

export function coastLineColor(grade: IssuedTsunamiGrade): string {
  return COAST_LINE_STYLES[grade].color;
}

/** Pixels. */
export function coastLineWeight(grade: IssuedTsunamiGrade): number {
  return COAST_LINE_STYLES[grade].weight;
}

// @option outlineExtraWeight: Number = 4 — the dark outline shows 2 px on each side of the line.
export const COAST_LINE_OUTLINE_EXTRA_WEIGHT = 4;
export const COAST_LINE_OUTLINE_COLOR = "rgba(0, 0, 0, 0.78)";
export const COAST_LINE_OUTLINE_OPACITY = 0.82;
export const COAST_LINE_OPACITY = 0.98;

/** Legend rows, mildest first. */
export const COAST_LINE_LEGEND: readonly { grade: IssuedTsunamiGrade; label: string; color: string }[] = (
  ["tsunami_advisory", "tsunami_warning", "major_tsunami_warning"] as const
).map((grade) => ({ grade, label: tsunamiGradeLabel(grade), color: coastLineColor(grade) }));

export const COAST_LINE_LEGEND_LABEL = "津波沿岸ライン凡例";
export const COASTLINE_UNAVAILABLE_NOTE = "津波ラインデータを読み込めません。津波ラインのみ非表示です。";

// ---------------------------------------------------------------------------
// Hand-drawn coast segments
// ---------------------------------------------------------------------------

export interface CoastSegment {
  id: string;
  label: string;
  /** A cleaned area name containing any of these selects the segment. */
  keywords: readonly string[];
  /** Drawn when no area of a bulletin matches any segment. */
  wideView: boolean;
  polyline: readonly LatLngPair[];
}

/** Latitude, longitude, latitude, longitude… as pairs. */
function path(flat: readonly number[]): readonly LatLngPair[] {
  const pairs: LatLngPair[] = [];
  for (let i = 0; i + 1 < flat.length; i += 2) pairs.push([flat[i], flat[i + 1]]);
  return pairs;
}

/** Most segments end where the next begins. */
export const tsunamiCoastSegments: readonly CoastSegment[] = [
  {
    id: "hokkaido-east-pacific",
    label: "北海道太平洋側東部",
    keywords: ["北海道太平洋側東部", "釧路", "根室", "十勝"],
    wideView: false,
    polyline: path([
      42.22, 143.18, 42.25, 143.31, 42.33, 143.46, 42.45, 143.6, 42.56, 143.72, 42.66, 143.86, 42.76, 144.02, 42.86,
      144.18, 42.92, 144.34, 42.98, 144.5, 43.04, 144.66, 43.12, 144.84, 43.22, 145.02, 43.3, 145.2, 43.36, 145.38,
      43.39, 145.56, 43.38, 145.74, 43.32, 145.88, 43.22, 145.96, 43.12, 145.98,
    ]),
  },
  {
    id: "hokkaido-south-pacific",
    label: "北海道太平洋側西部",
    keywords: ["北海道太平洋側西部", "北海道", "胆振", "日高", "渡島"],
    wideView: true,
    polyline: path([
      41.68, 140.66, 41.74, 140.82, 41.82, 140.98, 41.94, 141.14, 42.05, 141.3, 42.14, 141.48, 42.2, 141.66, 42.22,
      141.86, 42.2, 142.05, 42.22, 142.24, 42.27, 142.42, 42.29, 142.62, 42.25, 142.82, 42.2, 143, 42.22, 143.18,
    ]),
  },
  {
    id: "aomori-pacific",
    label: "青森県太平洋側",
    keywords: ["青森県太平洋側", "青森", "八戸", "三八上北"],
    wideView: false,
    polyline: path([
      41.5, 141.1, 41.45, 141.18, 41.39, 141.27, 41.31, 141.35, 41.22, 141.42, 41.12, 141.46, 41.01, 141.45, 40.9,
      141.43, 40.78, 141.43, 40.66, 141.45, 40.56, 141.49, 40.48, 141.56, 40.43, 141.64,
    ]),
  },
  {
    id: "iwate",
    label: "岩手県沿岸",
    keywords: ["岩手", "岩手県"],
    wideView: true,
    polyline: path([
      40.43, 141.7, 40.36, 141.75, 40.29, 141.78, 40.22, 141.82, 40.14, 141.87, 40.06, 141.91, 39.98, 141.93, 39.9,
      141.96, 39.82, 142.01, 39.74, 142.05, 39.66, 142.05, 39.58, 142.03, 39.5, 142, 39.43, 141.98, 39.35, 141.98,
      39.27, 141.96, 39.2, 141.93, 39.12, 141.92, 39.04, 141.9, 38.97, 141.87, 38.91, 141.82, 38.86, 141.75,
    ]),
  },
  {
    id: "miyagi",
    label: "宮城県沿岸",
    keywords: ["宮城", "宮城県"],
    wideView: true,
    polyline: path([
      38.86, 141.75, 38.8, 141.66, 38.73, 141.59, 38.66, 141.55, 38.59, 141.53, 38.52, 141.51, 38.45, 141.5, 38.38,
      141.48, 38.32, 141.44, 38.27, 141.39, 38.21, 141.34, 38.15, 141.29, 38.1, 141.24, 38.05, 141.18, 37.99, 141.12,
      37.94, 141.06, 37.88, 141.02, 37.82, 140.99,
    ]),
  },
  {
    id: "fukushima",
    label: "福島県沿岸",
    keywords: ["福島", "福島県"],
    wideView: true,
    polyline: path([
      37.82, 140.99, 37.73, 141.01, 37.64, 141.03, 37.55, 141.03, 37.46, 141.03, 37.37, 141.02, 37.28, 141.01, 37.19,
      141, 37.1, 140.99, 37.01, 140.98, 36.92, 140.96, 36.84, 140.92, 36.76, 140.86,
    ]),
  },
  {
    id: "ibaraki",
    label: "茨城県沿岸",
    keywords: ["茨城", "茨城県"],
    wideView: true,
    polyline: path([
      36.76, 140.86, 36.68, 140.82, 36.6, 140.77, 36.52, 140.72, 36.44, 140.68, 36.36, 140.64, 36.28, 140.61, 36.2,
      140.6, 36.12, 140.61, 36.04, 140.64, 35.96, 140.68, 35.88, 140.74, 35.8, 140.82, 35.74, 140.88,
    ]),
  },
  {
    id: "chiba-pacific",
    label: "千葉県太平洋側",
    keywords: ["千葉県太平洋側", "千葉", "九十九里", "房総"],
    wideView: true,
    polyline: path([
      35.74, 140.88, 35.66, 140.82, 35.58, 140.74, 35.5, 140.64, 35.42, 140.54, 35.34, 140.46, 35.26, 140.4, 35.18,
      140.37, 35.1, 140.35, 35.02, 140.31, 34.96, 140.22, 34.92, 140.12, 34.91, 140.02, 34.94, 139.94,
    ]),
  },
  {
    id: "tokyo-sagami",
    label: "東京湾・相模湾周辺",
    keywords: ["東京湾", "相模湾", "神奈川", "東京"],
    wideView: true,
    polyline: path([
      35.58, 140.04, 35.5, 139.96, 35.41, 139.9, 35.33, 139.83, 35.25, 139.74, 35.18, 139.65, 35.15, 139.54, 35.17,
      139.42, 35.23, 139.3, 35.27, 139.18, 35.22, 139.07, 35.13, 139.02, 35.06, 139.08,
    ]),
  },
  {
    id: "izu-islands",
    label: "伊豆諸島方面",
    keywords: ["伊豆諸島", "伊豆"],
    wideView: false,
    polyline: path([
      34.75, 139.38, 34.6, 139.34, 34.45, 139.3, 34.28, 139.18, 34.08, 139.15, 33.88, 139.13, 33.68, 139.1, 33.48,
      139.05, 33.28, 139.04, 33.08, 139.1, 32.86, 139.35, 32.64, 139.55, 32.46, 139.72,
    ]),
  },
  {
    id: "shizuoka",
    label: "静岡県沿岸",
    keywords: ["静岡", "静岡県", "東海"],
    wideView: true,
    polyline: path([
      35.04, 139.1, 34.96, 139.02, 34.88, 138.93, 34.8, 138.84, 34.74, 138.72, 34.7, 138.59, 34.67, 138.45, 34.66,
      138.31, 34.66, 138.18, 34.66, 138.04, 34.65, 137.9, 34.61, 137.76,
    ]),
  },
  {
    id: "aichi-open-sea",
    label: "愛知県外海側",
    keywords: ["愛知", "愛知県", "渥美", "外海"],
    wideView: true,
    polyline: path([
      34.61, 137.2, 34.58, 137.05, 34.57, 136.9, 34.58, 136.75, 34.62, 136.6, 34.66, 136.45, 34.69, 136.3, 34.7, 136.18,
      34.66, 136.08, 34.58, 136.02,
    ]),
  },
  {
    id: "mie",
    label: "三重県沿岸",
    keywords: ["三重", "三重県", "伊勢湾"],
    wideView: true,
    polyline: path([
      34.92, 136.86, 34.82, 136.88, 34.72, 136.86, 34.62, 136.82, 34.52, 136.77, 34.42, 136.7, 34.32, 136.65, 34.22,
      136.61, 34.12, 136.56, 34.02, 136.45, 33.92, 136.32, 33.82, 136.16,
    ]),
  },
  {
    id: "wakayama",
    label: "和歌山県沿岸",
    keywords: ["和歌山", "和歌山県", "近畿"],
    wideView: true,
    polyline: path([
      34.25, 135.08, 34.17, 135.05, 34.08, 135.06, 33.99, 135.12, 33.91, 135.2, 33.83, 135.3, 33.75, 135.4, 33.67,
      135.52, 33.59, 135.64, 33.51, 135.74, 33.45, 135.84,
    ]),
  },
  {
    id: "tokushima",
    label: "徳島県沿岸",
    keywords: ["徳島", "徳島県"],
    wideView: true,
    polyline: path([
      34.22, 134.6, 34.13, 134.66, 34.03, 134.7, 33.94, 134.72, 33.85, 134.72, 33.76, 134.7, 33.68, 134.68, 33.6,
      134.64, 33.52, 134.58, 33.46, 134.48,
    ]),
  },
  {
    id: "kochi",
    label: "高知県沿岸",
    keywords: ["高知", "高知県", "四国"],
    wideView: true,
    polyline: path([
      33.24, 132.55, 33.16, 132.68, 33.1, 132.82, 33.05, 132.98, 33.06, 133.14, 33.1, 133.3, 33.16, 133.46, 33.22,
      133.62, 33.25, 133.78, 33.28, 133.96, 33.32, 134.14, 33.38, 134.3,
    ]),
  },
  {
    id: "miyazaki",
    label: "宮崎県沿岸",
    keywords: ["宮崎", "宮崎県"],
    wideView: true,
    polyline: path([
      32.76, 131.72, 32.66, 131.74, 32.56, 131.73, 32.46, 131.7, 32.36, 131.66, 32.26, 131.6, 32.16, 131.54, 32.06,
      131.5, 31.96, 131.46, 31.84, 131.42, 31.72, 131.39, 31.6, 131.36, 31.5, 131.34,
    ]),
  },
  {
    id: "kagoshima",
    label: "鹿児島県沿岸",
    keywords: ["鹿児島", "鹿児島県"],
    wideView: true,
    polyline: path([
      31.5, 131.34, 31.42, 131.24, 31.34, 131.13, 31.25, 131, 31.14, 130.88, 31.02, 130.8, 30.9, 130.82, 30.78, 130.9,
      30.66, 130.98, 30.54, 130.98, 30.42, 130.96, 30.32, 130.98,
    ]),
  },
  {
    id: "okinawa",
    label: "沖縄方面",
    keywords: ["沖縄", "先島", "宮古", "八重山"],
    wideView: true,
    polyline: path([
      26.74, 127.68, 26.62, 127.7, 26.5, 127.73, 26.36, 127.76, 26.22, 127.82, 26.08, 127.92, 25.94, 128.08, 25.8,
      128.25, 24.92, 125.3, 24.76, 125.12, 24.6, 124.86, 24.48, 124.54, 24.36, 124.18,
    ]),
  },
];

export const wideViewSegmentIds: readonly string[] = tsunamiCoastSegments
  .filter((segment) => segment.wideView)
  .map((segment) => segment.id);

// ---------------------------------------------------------------------------
// The 3.11 reproduction areas
// ---------------------------------------------------------------------------

/** Bounds include their edges. */
export interface AreaBox {
  id: string;
  label: string;
  grade: IssuedTsunamiGrade;
  minLat: Degrees;
  maxLat: Degrees;
  minLon: Degrees;
  maxLon: Degrees;
}

function box(
  id: string,
  label: string,
  grade: IssuedTsunamiGrade,
  [minLat, maxLat, minLon, maxLon]: readonly [Degrees, Degrees, Degrees, Degrees],
): AreaBox {
  return { id, label, grade, minLat, maxLat, minLon, maxLon };
}

/** The grades of 11 March 2011. Neighbours overlap; a coast inside two boxes is drawn once per box. */
export const reproductionAreaBoxes: readonly AreaBox[] = [
  box("gsi-311-major-iwate", "岩手県太平洋沿岸", "major_tsunami_warning", [38.75, 40.45, 141.45, 142.35]),
  box("gsi-311-major-miyagi", "宮城県太平洋沿岸", "major_tsunami_warning", [37.75, 38.95, 140.75, 141.85]),
  box("gsi-311-major-fukushima", "福島県太平洋沿岸", "major_tsunami_warning", [36.7, 37.95, 140.65, 141.25]),
  box("gsi-311-warning-aomori", "青森県太平洋側", "tsunami_warning", [40.4, 41.6, 141, 142]),
  box("gsi-311-warning-hokkaido-east", "北海道太平洋側の一部", "tsunami_warning", [42.05, 43.7, 143.05, 146.15]),
  box("gsi-311-warning-ibaraki", "茨城県沿岸", "tsunami_warning", [35.7, 36.85, 140.35, 141.05]),
  box("gsi-311-warning-chiba", "千葉県太平洋側", "tsunami_warning", [34.85, 35.85, 139.65, 141.05]),
  box("gsi-311-warning-izu", "伊豆諸島方面", "tsunami_warning", [32, 35.1, 138.55, 140.2]),
  box("gsi-311-advisory-hokkaido-south", "北海道太平洋側の残り", "tsunami_advisory", [41.55, 42.4, 140.4, 143.05]),
  box("gsi-311-advisory-tokyo-sagami", "東京湾・相模湾", "tsunami_advisory", [34.95, 35.7, 138.95, 140.2]),
  box("gsi-311-advisory-shizuoka", "静岡県沿岸", "tsunami_advisory", [34.45, 35.15, 137.45, 139.25]),
  box("gsi-311-advisory-aichi", "愛知県外海側", "tsunami_advisory", [34.35, 35.05, 136.5, 137.45]),
  box("gsi-311-advisory-mie", "三重県沿岸", "tsunami_advisory", [33.65, 35.1, 135.75, 137.1]),
  box("gsi-311-advisory-wakayama", "和歌山県沿岸", "tsunami_advisory", [33.35, 34.35, 134.9, 136.1]),
  box("gsi-311-advisory-tokushima", "徳島県沿岸", "tsunami_advisory", [33.4, 34.3, 134, 134.95]),
  box("gsi-311-advisory-kochi", "高知県沿岸", "tsunami_advisory", [32.7, 33.85, 132.35, 134.55]),
  box("gsi-311-advisory-miyazaki", "宮崎県沿岸", "tsunami_advisory", [31.2, 32.9, 130.95, 132.15]),
  box("gsi-311-advisory-kagoshima", "鹿児島県沿岸", "tsunami_advisory", [30.2, 31.85, 130.1, 131.45]),
  box("gsi-311-advisory-okinawa", "沖縄方面", "tsunami_advisory", [24, 27, 123.4, 128.7]),
];

// ---------------------------------------------------------------------------
// Clipping
// ---------------------------------------------------------------------------

// @option minRunPoints: Number = 2
export const MIN_RUN_POINTS = 2;
// @option minRunLengthDeg: Number = 0.025 — shorter scraps are invisible at the map's zooms.
export const MIN_RUN_LENGTH_DEG: Degrees = 0.025;
// @option runJumpDeg: Number = 0.5 — a step this long is a gap in the data, not a coast.
export const RUN_JUMP_DEG: Degrees = 0.5;

/** Length in plain degree space, the measure the run threshold uses. */
export function degreePathLength(points: readonly LatLngPair[]): Degrees {
  let length = 0;
  for (let i = 1; i < points.length; i += 1) {
    length += Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
  }
  return length;
}

/**
 * The parts of one LineString (longitude, latitude) inside a box, as runs of
 * latitude, longitude. A run ends where the line leaves the box or jumps.
 */
export function clipLineStringToBox(coordinates: readonly (readonly number[])[], area: AreaBox): LatLngPair[][] {
  const runs: LatLngPair[][] = [];
  let run: LatLngPair[] = [];
  let runLength = 0;
  const closeRun = () => {
    if (run.length >= MIN_RUN_POINTS && runLength >= MIN_RUN_LENGTH_DEG) runs.push(run);
    run = [];
    runLength = 0;
  };
  // Index loops and sqrt: the first clip of a session runs before the engine
  // has optimised anything, and these are what its interpreter does fastest.
  for (let i = 0; i < coordinates.length; i += 1) {
    const longitude = coordinates[i][0];
    const latitude = coordinates[i][1];
    // Written so that a missing or non-numeric coordinate counts as outside.
    const inside =
      latitude >= area.minLat && latitude <= area.maxLat && longitude >= area.minLon && longitude <= area.maxLon;
    if (!inside) {
      closeRun();
      continue;
    }
    const last = run[run.length - 1];
    if (last) {
      const dLat = latitude - last[0];
      const dLon = longitude - last[1];
      if (Math.abs(dLat) > RUN_JUMP_DEG || Math.abs(dLon) > RUN_JUMP_DEG) {
        closeRun();
      } else {
        runLength += Math.sqrt(dLat * dLat + dLon * dLon);
      }
    }
    run.push([latitude, longitude]);
  }
  closeRun();
  return runs;
}

// ---------------------------------------------------------------------------
// Lines of a bulletin
// ---------------------------------------------------------------------------

const REPRODUCTION_TOOLTIP_PREFIX = "3.11再現テスト：";
const NAMELESS_AREAS: ReadonlySet<string> = new Set(["", "不明", "対象地域なし", "対象地域不明"]);

/** Test bulletins (their ids begin "test-") say so in every tooltip. */
function isTestBulletinId(id: string): boolean {
  return id.startsWith("test-");
}

function coastTooltip(prefix: string, grade: IssuedTsunamiGrade, label: string): string {
  return `${prefix}${tsunamiGradeLabel(grade)} / ${label}`;
}

/** Highest grade first; the sort is stable, so equal grades keep their order. */
function byRankDescending(lines: CoastLine[]): CoastLine[] {
  return lines.sort((a, b) => tsunamiAlertRank(b.grade) - tsunamiAlertRank(a.grade));
}

function matchedSegmentLines(tsunami: TsunamiStatus, bulletinGrade: IssuedTsunamiGrade): CoastLine[] {
  const prefix = isTestBulletinId(tsunami.id) ? REPRODUCTION_TOOLTIP_PREFIX : "";
  const lineOf = (segment: CoastSegment, grade: IssuedTsunamiGrade): CoastLine => ({
    id: segment.id,
    label: segment.label,
    grade,
    positions: segment.polyline,
    tooltip: coastTooltip(prefix, grade, segment.label),
  });

  // A Map keeps the position of first entry when an entry is replaced.
  const entries = new Map<string, CoastLine>();
  for (const area of tsunami.targetAreas ?? []) {
    const name = String(area.areaName ?? "").replace(/\s/gu, "");
    if (NAMELESS_AREAS.has(name)) continue;
    const grade = isIssuedTsunamiGrade(area.grade) ? area.grade : bulletinGrade;
    for (const segment of tsunamiCoastSegments) {
      if (!segment.keywords.some((keyword) => name.includes(keyword))) continue;
      const entered = entries.get(segment.id);
      if (entered && tsunamiAlertRank(entered.grade) >= tsunamiAlertRank(grade)) continue;
      entries.set(segment.id, lineOf(segment, grade));
    }
  }
  if (entries.size === 0) {
    for (const segment of tsunamiCoastSegments) {
      if (segment.wideView) entries.set(segment.id, lineOf(segment, bulletinGrade));
    }
  }
  return byRankDescending([...entries.values()]);
}

interface BoundedLineString {
  coordinates: readonly (readonly number[])[];
  minLat: Degrees;
  maxLat: Degrees;
  minLon: Degrees;
  maxLon: Degrees;
}

// One index per loaded collection: the bounds let a box skip the coasts it
// cannot touch, which is most of them, so a clip reads a fraction of the points.
const boundedLinesByCollection = new WeakMap<CoastlineCollection, readonly BoundedLineString[]>();

/** The LineStrings of the collection, in order, each with its bounds. */
function boundedLineStrings(collection: CoastlineCollection): readonly BoundedLineString[] {
  const cached = boundedLinesByCollection.get(collection);
  if (cached) return cached;
  const lines: BoundedLineString[] = [];
  for (const feature of collection.features) {
    const coordinates = lineStringCoordinates(feature);
    if (!coordinates) continue;
    let minLat = Infinity;
    let maxLat = -Infinity;
    let minLon = Infinity;
    let maxLon = -Infinity;
    for (let i = 0; i < coordinates.length; i += 1) {
      // Comparisons, not Math.min: an unreadable coordinate is skipped here as the clip skips it.
      const longitude = coordinates[i][0];
      const latitude = coordinates[i][1];
      if (latitude < minLat) minLat = latitude;
      if (latitude > maxLat) maxLat = latitude;
      if (longitude < minLon) minLon = longitude;
      if (longitude > maxLon) maxLon = longitude;
    }
    lines.push({ coordinates, minLat, maxLat, minLon, maxLon });
  }
  boundedLinesByCollection.set(collection, lines);
  return lines;
}

function reachesBox(line: BoundedLineString, area: AreaBox): boolean {
  return (
    line.maxLat >= area.minLat && line.minLat <= area.maxLat && line.maxLon >= area.minLon && line.minLon <= area.maxLon
  );
}

function reproductionLines(collection: CoastlineCollection): CoastLine[] {
  const lines: CoastLine[] = [];
  const lineStrings = boundedLineStrings(collection);
  for (const area of reproductionAreaBoxes) {
    const tooltip = coastTooltip(REPRODUCTION_TOOLTIP_PREFIX, area.grade, area.label);
    let counter = 0;
    for (const lineString of lineStrings) {
      if (!reachesBox(lineString, area)) continue;
      for (const run of clipLineStringToBox(lineString.coordinates, area)) {
        counter += 1;
        lines.push({ id: `${area.id}-${counter}`, label: area.label, grade: area.grade, positions: run, tooltip });
      }
    }
  }
  return byRankDescending(lines);
}

/**
 * The lines to draw for a bulletin, highest grade first. The 3.11
 * reproduction's bulletin (only the root knows which one that is) is drawn
 * from the coastline data and draws nothing without it.
 */
export function tsunamiCoastLines(
  tsunami: TsunamiStatus | null,
  collection: CoastlineCollection | null,
  isReproduction: boolean,
): CoastLine[] {
  if (!tsunami || !tsunami.isActive || !isIssuedTsunamiGrade(tsunami.grade)) return [];
  if (isReproduction) return collection ? reproductionLines(collection) : [];
  return matchedSegmentLines(tsunami, tsunami.grade);
}

/**
 * The same drawing: ids, grades, tooltips and point lists in the same order.
 * Feeds republish an unchanged bulletin on every poll; this keeps the map's
 * layers (and an open tooltip) as they are.
 */
export function sameCoastLines(a: readonly CoastLine[], b: readonly CoastLine[]): boolean {
  return (
    a.length === b.length &&
    a.every(
      (line, i) =>
        line.id === b[i].id &&
        line.grade === b[i].grade &&
        line.tooltip === b[i].tooltip &&
        line.positions === b[i].positions,
    )
  );
}

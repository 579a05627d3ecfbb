// Turns P2PQuake service items into EarthquakeEvent records. Pure functions:
// the same items and clock always give the same records.
//
// Items come straight from the network, so every field is read defensively:
// a wrong type counts as missing, a number no earthquake has counts as
// missing, texts are cut to a sane length, and nothing here may throw.

import { plainNumberText } from "../model/format";
import {
  distinctIdentities,
  isUnknownPlaceName,
  parseInstant,
  utcStamp,
  type AlertKind,
  type EarthquakeEvent,
  type EewArea,
  type Hypocenter,
  type IntensityLevel,
  type IsoInstant,
  type TsunamiGrade,
} from "../model/records";
import { findP2PAreaCode } from "./p2pAreaCodes";

/** One JSON object from the service; only the fields the normaliser reads are named. */
export interface P2PQuakeItem {
  code?: unknown;
  id?: unknown;
  time?: unknown;
  [field: string]: unknown;
}

export interface TopAreaConfidence {
  code: number | null;
  count: number | null;
  confidence: number | null;
  display: string | null;
}

type LooseObject = Record<string, unknown>;

// Service texts have sane sizes (in the recorded items: names up to 10
// characters, ids 24, comments 77); a huge one would stall every view that
// shows it, so texts are cut, keeping the record.
// @option longest name, id, source, label or code text kept from an item.
export const MAX_SERVICE_NAME_LENGTH = 100;
// @option longest free comment kept from an item.
export const MAX_SERVICE_COMMENT_LENGTH = 2000;
// The area table has 140 codes; an evaluation names a handful of them.
// @option area entries of an evaluation that are ranked.
export const MAX_PEER_AREA_ENTRIES = 1000;
// JMA forecasts for about 190 regions.
// @option forecast areas kept from an EEW.
export const MAX_EEW_AREAS = 500;

// Bounds of the figures an earthquake can have; anything outside counts as unknown.
const MAX_MAGNITUDE = 10;
const MAX_DEPTH_KM = 1000;
// Counts are the service's 32-bit integers.
const MAX_COUNT = 2 ** 31 - 1;
// EEW serials run to a few dozen; three digits leave room.
const MAX_EEW_SERIAL = 999;
// Below a millionth a confidence is 0 for every purpose, and JavaScript would
// print it in exponent form.
const SMALLEST_CONFIDENCE = 1e-6;

// @option newness window: a record counts as new this long after its update.
const NEW_RECORD_WINDOW_MS = 30 * 60 * 1000;

const JMA_SOURCE_FALLBACK = "気象庁";
const P2P_REGION = "P2P地震情報";
const UNKNOWN_EPICENTER = "震源地不明";
const UNKNOWN_EEW_AREA = "不明";
const EEW_DETECTION_TITLE = "緊急地震速報 発表検出";
// Areas the service uses for "not set" and "unknown"; never the place of an evaluation.
const UNPLACED_AREA_CODES: ReadonlySet<number> = new Set([900, 901]);

// ---------------------------------------------------------------------------
// Loose field access

function asObject(value: unknown): LooseObject | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as LooseObject) : null;
}

function child(parent: LooseObject | null, key: string): LooseObject | null {
  return parent ? asObject(parent[key]) : null;
}

/** The text cut to at most `limit` UTF-16 units, never inside a surrogate pair. */
export function cutText(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const end = /[\uD800-\uDBFF]/.test(text[limit - 1]) ? limit - 1 : limit;
  return text.slice(0, end);
}

function textField(parent: LooseObject | null, key: string, limit = MAX_SERVICE_NAME_LENGTH): string | null {
  const value = parent?.[key];
  return typeof value === "string" ? cutText(value, limit) : null;
}

/** Trimmed text, cut to its limit, or null when missing, not text, or blank. */
function trimmedField(parent: LooseObject | null, key: string, limit = MAX_SERVICE_NAME_LENGTH): string | null {
  const value = parent?.[key];
  if (typeof value !== "string") return null;
  // Trimmed before the cut so blanks never use up the length, and after it too.
  const trimmed = cutText(value.trim(), limit).trim();
  return trimmed ? trimmed : null;
}

/** Identity fields: non-empty text only. */
function idField(parent: LooseObject | null, key: string): string | null {
  const value = textField(parent, key);
  return value ? value : null;
}

function finiteNumber(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

function nonNegativeNumber(value: unknown): number | null {
  const n = finiteNumber(value);
  return n !== null && n >= 0 ? n : null;
}

function boundedNumber(value: unknown, max: number): number | null {
  const n = nonNegativeNumber(value);
  return n !== null && n <= max ? n : null;
}

function boundedInteger(value: unknown, max: number): number | null {
  const n = boundedNumber(value, max);
  return n === null ? null : Math.trunc(n);
}

const magnitudeField = (value: unknown) => boundedNumber(value, MAX_MAGNITUDE);
const countField = (value: unknown) => boundedInteger(value, MAX_COUNT);

function confidenceField(value: unknown): number | null {
  const n = boundedNumber(value, 1);
  return n !== null && n < SMALLEST_CONFIDENCE ? 0 : n;
}

// The service's -200 for an unknown coordinate lies outside both ranges.
function coordinate(value: unknown, limit: 90 | 180): number | null {
  const n = finiteNumber(value);
  return n !== null && n >= -limit && n <= limit ? n : null;
}

function timeField(parent: LooseObject | null, key: string): IsoInstant | null {
  return parseJapanTime(textField(parent, key));
}

// "Other"-type JMA reports (distant-earthquake notes and the like) carry
// 0001/01/01 as their origin: the origin is unknown, not year 1.
function isPlaceholderOrigin(text: string | null): boolean {
  return text !== null && /^0001\/0?1\/0?1\s/.test(text);
}

function firstInstant(...candidates: (IsoInstant | null)[]): IsoInstant | null {
  for (const candidate of candidates) if (candidate !== null) return candidate;
  return null;
}

// ---------------------------------------------------------------------------
// Japan time

const SERVICE_TIME = /^(\d{4})\/(\d{1,2})\/(\d{1,2})\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?/;
const ISO_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:?\d{2})?$/i;

const pad2 = (part: string) => part.padStart(2, "0");

/**
 * The service's "YYYY/M/D H:M[:S[.fff]]" becomes "+09:00" text with the parts
 * copied, not validated; an impossible date fails later, where it is parsed.
 * Anything else must be an ISO 8601 date-time and comes back as a UTC stamp.
 */
export function parseJapanTime(text: string | null | undefined): IsoInstant | null {
  if (typeof text !== "string" || text === "") return null;
  const service = SERVICE_TIME.exec(text);
  if (service) {
    const [, year, month, day, hour, minute, second = "0", fraction] = service;
    const base = `${year}-${pad2(month)}-${pad2(day)}T${pad2(hour)}:${pad2(minute)}:${pad2(second)}`;
    return `${base}${fraction === undefined ? "" : `.${fraction.padEnd(3, "0")}`}+09:00`;
  }
  return isoToUtcStamp(text.trim());
}

const DAYS_IN_MONTH = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

// Only real ISO date-times are accepted, and one without an offset is read as
// Japan time (the service's zone) rather than the machine's.
function isoToUtcStamp(text: string): IsoInstant | null {
  const match = ISO_DATE_TIME.exec(text);
  if (!match) return null;
  const [, year, month, day, hour, minute, second = "00", fraction = "", zone = "+09:00"] = match;
  const [y, mo, d, h, mi, s] = [year, month, day, hour, minute, second].map(Number);
  const leapYear = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  const monthDays = mo === 2 && !leapYear ? 28 : DAYS_IN_MONTH[mo - 1];
  if (mo < 1 || mo > 12 || d < 1 || d > monthDays || h > 23 || mi > 59 || s > 59) return null;
  const offset = zone.toUpperCase() === "Z" ? "Z" : zone.length === 5 ? `${zone.slice(0, 3)}:${zone.slice(3)}` : zone;
  const ms = parseInstant(
    `${year}-${month}-${day}T${hour}:${minute}:${second}.${fraction.padEnd(3, "0").slice(0, 3)}${offset}`,
  );
  return ms === null ? null : utcStamp(ms);
}

// ---------------------------------------------------------------------------
// Value sets

const SCALE_TO_INTENSITY: ReadonlyMap<number, IntensityLevel> = new Map([
  [10, "1"],
  [20, "2"],
  [30, "3"],
  [40, "4"],
  [45, "5-"],
  [50, "5+"],
  [55, "6-"],
  [60, "6+"],
  [70, "7"],
]);

/** JMA scale number (10…70) to an intensity; anything else is "unknown". */
export function scaleToIntensity(scale: unknown): IntensityLevel {
  return (typeof scale === "number" && SCALE_TO_INTENSITY.get(scale)) || "unknown";
}

const DOMESTIC_TSUNAMI_GRADES: ReadonlyMap<string, TsunamiGrade> = new Map([
  ["None", "none"],
  ["NonEffective", "forecast"],
  ["Watch", "tsunami_advisory"],
  ["Warning", "tsunami_warning"],
  ["Checking", "unknown"],
]);

/** Tsunami comment of a JMA report; anything unrecognised is "unknown". */
export function domesticTsunamiToGrade(value: unknown): TsunamiGrade {
  return (typeof value === "string" && DOMESTIC_TSUNAMI_GRADES.get(value)) || "unknown";
}

export function isSupportedEarthquakeCode(code: unknown): boolean {
  return code === 551 || code === 554 || code === 556 || code === 561 || code === 9611;
}

export function isUserquakeCode(code: unknown): boolean {
  return code === 561 || code === 9611;
}

// ---------------------------------------------------------------------------
// Peer-detection areas

function prefectureSuffix(prefecture: string): string {
  if (prefecture === "" || prefecture === "北海道") return "";
  if (prefecture === "東京") return "都";
  if (prefecture === "大阪" || prefecture === "京都") return "府";
  return "県";
}

/** Display name of a peer-detection area ("東京都", "青森県津軽", "北海道 石狩"). */
export function areaDisplayName(code: number | null | undefined): string {
  const row = findP2PAreaCode(code);
  if (!row) return typeof code === "number" ? `P2P地域コード${code}` : "P2P地震感知";
  const { name, prefecture } = row;
  if (prefecture === "" || prefecture === "北海道") return name;
  const fullPrefecture = prefecture + prefectureSuffix(prefecture);
  if (name === prefecture || name === "東京") return fullPrefecture;
  if (name.startsWith(prefecture)) return fullPrefecture + name.slice(prefecture.length);
  return name;
}

/** Prefecture of a peer-detection area with its suffix, or the service's name. */
export function areaRegionName(code: number | null | undefined): string {
  const row = findP2PAreaCode(code);
  return row && row.prefecture !== "" ? row.prefecture + prefectureSuffix(row.prefecture) : P2P_REGION;
}

interface AreaEntry {
  code: number;
  rankCount: number;
  rankConfidence: number;
  entry: LooseObject | null;
}

const AREA_KEY = /^-?\d+$/;

/** The first own entries in key order, without listing all of a huge table first. */
function firstEntries(table: LooseObject, limit: number): [string, unknown][] {
  const entries: [string, unknown][] = [];
  for (const key in table) {
    if (entries.length >= limit) break;
    if (Object.prototype.hasOwnProperty.call(table, key)) entries.push([key, table[key]]);
  }
  return entries;
}

// Best first: most reports, then highest confidence, then the lower code.
function rankedAreaEntries(item: LooseObject): AreaEntry[] {
  const table = asObject(item.area_confidences);
  if (!table) return [];
  const entries: AreaEntry[] = [];
  for (const [key, value] of firstEntries(table, MAX_PEER_AREA_ENTRIES)) {
    if (!AREA_KEY.test(key)) continue;
    const code = Number(key);
    if (!Number.isSafeInteger(code)) continue;
    const entry = asObject(value);
    entries.push({
      code,
      rankCount: finiteNumber(entry?.count) ?? 0,
      rankConfidence: finiteNumber(entry?.confidence) ?? -1,
      entry,
    });
  }
  return entries.sort((a, b) => b.rankCount - a.rankCount || b.rankConfidence - a.rankConfidence || a.code - b.code);
}

/** The strongest entry of an item's `area_confidences`, for logs; all null when none. */
export function topAreaConfidence(item: P2PQuakeItem | null | undefined): TopAreaConfidence {
  const object = asObject(item);
  const top = object ? rankedAreaEntries(object)[0] : undefined;
  if (!top) return { code: null, count: null, confidence: null, display: null };
  return {
    code: top.code,
    count: finiteNumber(top.entry?.count),
    confidence: finiteNumber(top.entry?.confidence),
    display: textField(top.entry, "display"),
  };
}

interface ChosenArea {
  code: number | null;
  entry: LooseObject | null;
}

function userquakeArea(item: LooseObject, isEvaluation: boolean): ChosenArea {
  if (isEvaluation) {
    const best = rankedAreaEntries(item).find((candidate) => !UNPLACED_AREA_CODES.has(candidate.code));
    return best ? { code: best.code, entry: best.entry } : { code: null, entry: null };
  }
  const area = typeof item.area === "number" && Number.isInteger(item.area) ? item.area : null;
  // A detection names its area directly; a confidence entry for it, if sent, adds detail.
  const entry = area === null ? null : asObject(asObject(item.area_confidences)?.[String(area)]);
  return { code: area, entry };
}

// ---------------------------------------------------------------------------
// Records

interface Clock {
  nowMs: number;
  nowStamp: IsoInstant;
}

function builtId(instant: IsoInstant, name: string, magnitude: number | null): string {
  return `p2p-${instant}-${name}-${magnitude === null ? "unknown" : String(magnitude)}`.replace(/\s+/g, "-");
}

// A later update (clock skew) also counts as new.
function isNewAt(updatedAt: IsoInstant, clock: Clock): boolean {
  const updatedMs = parseInstant(updatedAt);
  return updatedMs !== null && clock.nowMs - updatedMs <= NEW_RECORD_WINDOW_MS;
}

type RecordDefaults = Pick<
  EarthquakeEvent,
  | "source"
  | "tsunamiPossibility"
  | "tsunamiStatus"
  | "reportNumber"
  | "isFinal"
  | "eewSerial"
  | "eewTest"
  | "eewCancelled"
  | "eewAreas"
>;

function recordDefaults(): RecordDefaults {
  return {
    source: "p2p_quake",
    tsunamiPossibility: false,
    tsunamiStatus: "none",
    reportNumber: 1,
    isFinal: false,
    eewSerial: null,
    eewTest: false,
    eewCancelled: false,
    eewAreas: [],
  };
}

function normalizeEewDetection(item: LooseObject, clock: Clock): EarthquakeEvent {
  const instant = timeField(item, "time") ?? clock.nowStamp;
  const itemId = idField(item, "id");
  const type = textField(item, "type");
  return {
    ...recordDefaults(),
    id: itemId ?? builtId(instant, EEW_DETECTION_TITLE, null),
    eventId: itemId,
    trackingKey: `eew-detection:${itemId ?? instant}`,
    occurredAt: instant,
    announcedAt: instant,
    updatedAt: instant,
    hypocenter: { name: EEW_DETECTION_TITLE, region: P2P_REGION, latitude: null, longitude: null },
    magnitude: null,
    depthKm: null,
    maxIntensity: "unknown",
    headline: EEW_DETECTION_TITLE,
    description: type === null ? null : `検出種類: ${type}`,
    isNew: isNewAt(instant, clock),
    p2pCode: 554,
    alertKind: "earthquake_early_warning_detected",
  };
}

// A forecast of 99 means "this or more" and is never a value of its own.
const OPEN_ENDED_SCALE = 99;

function eewAreaScale(area: LooseObject): number {
  const to = finiteNumber(area.scaleTo);
  if (to !== null && to >= 0 && to < OPEN_ENDED_SCALE) return to;
  const from = finiteNumber(area.scaleFrom);
  return from !== null && from >= 0 ? from : -1;
}

function eewArea(area: LooseObject): EewArea {
  const to = finiteNumber(area.scaleTo);
  const kindCode = area.kindCode;
  return {
    pref: trimmedField(area, "pref") ?? UNKNOWN_EEW_AREA,
    name: trimmedField(area, "name") ?? UNKNOWN_EEW_AREA,
    scaleFrom: scaleToIntensity(area.scaleFrom),
    scaleTo: scaleToIntensity(to !== null && to !== 0 && to < OPEN_ENDED_SCALE ? to : area.scaleFrom),
    kindCode: serialText(kindCode),
    arrivalTime: textField(area, "arrivalTime"),
  };
}

function eewIntensities(item: LooseObject): { maxIntensity: IntensityLevel; eewAreas: EewArea[] } {
  const areas = Array.isArray(item.areas)
    ? item.areas
        .slice(0, MAX_EEW_AREAS)
        .map(asObject)
        .filter((area) => area !== null)
    : [];
  if (areas.length === 0) return { maxIntensity: "unknown", eewAreas: [] };
  const strongest = areas.reduce((max, area) => Math.max(max, eewAreaScale(area)), -1);
  return { maxIntensity: scaleToIntensity(strongest), eewAreas: areas.map(eewArea) };
}

/** A code or serial the service may send as text or as a number. */
function serialText(value: unknown): string | null {
  if (typeof value === "string") return cutText(value, MAX_SERVICE_NAME_LENGTH);
  return finiteNumber(value) === null ? null : String(value);
}

// Report numbers count from 1; a serial that is not a positive number, or
// one no warning ever reaches, cannot be one.
function serialReportNumber(serial: string | null): number {
  const n = serial === null || serial.trim() === "" ? NaN : Number(serial);
  return Number.isFinite(n) && n >= 1 && n <= MAX_EEW_SERIAL ? Math.floor(n) : 1;
}

function normalizeEew(item: LooseObject, clock: Clock): EarthquakeEvent {
  const issue = child(item, "issue");
  const earthquake = child(item, "earthquake");
  const hypocenterIn = child(earthquake, "hypocenter");
  // A cancellation carries no earthquake, so no origin: the item's own time is
  // when it was cancelled. It finds its warning by the event id.
  const occurredAt = earthquake
    ? (firstInstant(timeField(earthquake, "originTime"), timeField(earthquake, "time"), timeField(item, "time")) ??
      clock.nowStamp)
    : null;
  const announcedAt = firstInstant(timeField(issue, "time"), timeField(item, "time"), occurredAt) ?? clock.nowStamp;
  const updatedAt = timeField(item, "time") ?? announcedAt;
  const itemId = idField(item, "id");
  const eventId = idField(issue, "eventId") ?? itemId;
  const name = trimmedField(hypocenterIn, "name") ?? trimmedField(hypocenterIn, "reduceName") ?? UNKNOWN_EPICENTER;
  const magnitude = magnitudeField(hypocenterIn?.magnitude);
  const serial = serialText(issue?.serial);
  const cancelled = item.cancelled === true;
  const alertKind: AlertKind = cancelled ? "earthquake_early_warning_cancelled" : "earthquake_early_warning";
  return {
    ...recordDefaults(),
    id: itemId ?? eventId ?? builtId(occurredAt ?? announcedAt, name, magnitude),
    eventId,
    trackingKey: occurredAt === null ? `p2p-eew:${eventId ?? announcedAt}` : `p2p:${occurredAt}`,
    occurredAt,
    announcedAt,
    updatedAt,
    hypocenter: bulletinHypocenter(name, issue, hypocenterIn, JMA_SOURCE_FALLBACK),
    magnitude,
    depthKm: boundedInteger(hypocenterIn?.depth, MAX_DEPTH_KM),
    ...eewIntensities(item),
    headline: cancelled ? "緊急地震速報（取消）" : "緊急地震速報（警報）",
    description: trimmedField(earthquake, "condition"),
    isNew: isNewAt(updatedAt, clock),
    reportNumber: serialReportNumber(serial),
    isFinal: cancelled,
    p2pCode: 556,
    alertKind,
    eewSerial: serial,
    eewTest: item.test === true,
    eewCancelled: cancelled,
  };
}

/** The hypocentre of an EEW or JMA report: the issuing source names the region. */
function bulletinHypocenter(
  name: string,
  issue: LooseObject | null,
  hypocenterIn: LooseObject | null,
  regionFallback: string,
): Hypocenter {
  return {
    name,
    region: trimmedField(issue, "source") ?? regionFallback,
    latitude: coordinate(hypocenterIn?.latitude, 90),
    longitude: coordinate(hypocenterIn?.longitude, 180),
  };
}

function jmaHeadline(grade: TsunamiGrade): string {
  if (grade === "tsunami_warning") return "地震情報（津波警報等の可能性）";
  if (grade === "tsunami_advisory") return "地震情報（津波注意報等の可能性）";
  return "地震情報";
}

function isJmaReportWithBody(item: LooseObject): boolean {
  return asObject(item.earthquake) !== null && textField(child(item, "issue"), "type") !== "Foreign";
}

/**
 * Two earthquakes may share an origin minute, so a known epicentre name is
 * part of the key. A report without a real origin belongs to no earthquake
 * but its own.
 */
function jmaTrackingKey(occurredAt: IsoInstant | null, name: string, id: string): string {
  if (occurredAt === null) return `p2p-report:${id}`;
  return isUnknownPlaceName(name) ? `p2p:${occurredAt}` : `p2p:${occurredAt}:${name}`;
}

function normalizeJmaReport(item: LooseObject, clock: Clock): EarthquakeEvent {
  const issue = child(item, "issue");
  const earthquake = child(item, "earthquake");
  const hypocenterIn = child(earthquake, "hypocenter");
  const occurredAt = isPlaceholderOrigin(textField(earthquake, "time"))
    ? null
    : (firstInstant(timeField(earthquake, "time"), timeField(item, "time")) ?? clock.nowStamp);
  const announcedAt = firstInstant(timeField(issue, "time"), timeField(item, "time"));
  const updatedAt =
    firstInstant(timeField(child(item, "timestamp"), "register"), timeField(item, "time"), announcedAt, occurredAt) ??
    clock.nowStamp;
  const itemId = idField(item, "id");
  const name = trimmedField(hypocenterIn, "name") ?? UNKNOWN_EPICENTER;
  const magnitude = magnitudeField(hypocenterIn?.magnitude);
  const tsunamiStatus = domesticTsunamiToGrade(earthquake?.domesticTsunami);
  const id = itemId ?? builtId(occurredAt ?? updatedAt, name, magnitude);
  return {
    ...recordDefaults(),
    id,
    eventId: itemId,
    trackingKey: jmaTrackingKey(occurredAt, name, id),
    occurredAt,
    announcedAt,
    updatedAt,
    hypocenter: bulletinHypocenter(name, issue, hypocenterIn, P2P_REGION),
    magnitude,
    depthKm: boundedNumber(hypocenterIn?.depth, MAX_DEPTH_KM),
    maxIntensity: scaleToIntensity(earthquake?.maxScale),
    // An unreadable comment may hide a tsunami, so only a clear "none"/"forecast" rules it out.
    tsunamiPossibility: tsunamiStatus !== "none" && tsunamiStatus !== "forecast",
    tsunamiStatus,
    headline: jmaHeadline(tsunamiStatus),
    description: trimmedField(child(item, "comments"), "freeFormComment", MAX_SERVICE_COMMENT_LENGTH),
    isNew: isNewAt(updatedAt, clock),
    p2pCode: 551,
    alertKind: "normal_earthquake_information",
  };
}

function userquakeNotifiable(isEvaluation: boolean, count: number | null, confidence: number | null): boolean {
  const c = count ?? 0;
  const p = confidence ?? 0;
  return isEvaluation ? c >= 3 && p > 0 : c >= 3 && p >= 0.6;
}

function normalizeUserquake(item: LooseObject, code: 561 | 9611, clock: Clock): EarthquakeEvent {
  const isEvaluation = code === 9611;
  const area = userquakeArea(item, isEvaluation);
  const startedAt =
    firstInstant(timeField(item, "started_at"), timeField(item, "created_at"), timeField(item, "time")) ??
    clock.nowStamp;
  const updatedAt =
    firstInstant(timeField(item, "updated_at"), timeField(item, "time"), timeField(item, "created_at")) ?? startedAt;
  const announcedAt = timeField(item, "time") ?? updatedAt;
  const itemId = idField(item, "id");
  const displayName = areaDisplayName(area.code);
  const row = findP2PAreaCode(area.code);
  const hypocenter: Hypocenter = {
    name: displayName,
    region: areaRegionName(area.code),
    latitude: row?.latitude ?? null,
    longitude: row?.longitude ?? null,
  };
  const count = countField(item.count);
  const confidence = confidenceField(item.confidence);
  const areaCount = countField(area.entry?.count);
  const areaConfidence = confidenceField(area.entry?.confidence);
  const display = trimmedField(area.entry, "display");
  const figure = (label: string, value: number | null) =>
    value === null ? null : `${label}: ${plainNumberText(value)}`;
  const description = [
    isEvaluation ? "P2P地震感知情報の解析結果" : "P2Pユーザーの揺れ検知",
    figure("件数", count),
    figure("信頼度", confidence),
    figure("地域件数", areaCount),
    figure("地域信頼度", areaConfidence),
    display === null ? null : `表示: ${display}`,
  ]
    .filter((part) => part !== null)
    .join(" / ");
  // Detections in one area within the same minute are one shaking.
  const trackingKey = isEvaluation
    ? `p2p-userquake:${startedAt}`
    : `p2p-userquake-detected:${area.code ?? "unknown"}:${startedAt.slice(0, 16)}`;
  return {
    ...recordDefaults(),
    id: itemId ?? builtId(startedAt, displayName, null),
    eventId: itemId,
    trackingKey,
    occurredAt: startedAt,
    announcedAt,
    updatedAt,
    hypocenter,
    magnitude: null,
    depthKm: null,
    maxIntensity: "unknown",
    headline: isEvaluation ? "P2P地震感知 解析結果" : "P2P揺れ検知",
    description,
    isNew: isNewAt(updatedAt, clock),
    p2pCode: code,
    alertKind: isEvaluation ? "p2p_userquake_evaluation" : "p2p_userquake_detected",
    p2pUserquakeKind: isEvaluation ? "evaluation" : "detected",
    p2pUserquakeAreaCode: area.code,
    p2pUserquakeAreaDisplay: displayName,
    p2pUserquakeCount: count,
    p2pUserquakeConfidence: confidence,
    p2pUserquakeConfidenceDisplay: display,
    p2pUserquakeStartedAt: startedAt,
    p2pUserquakeUpdatedAt: updatedAt,
    p2pUserquakeNotifiable: userquakeNotifiable(isEvaluation, count, confidence),
  };
}

/** One item to its record; null for items that are not earthquake bulletins. */
function normalizeItem(item: LooseObject, clock: Clock): EarthquakeEvent | null {
  switch (item.code) {
    case 551:
      return isJmaReportWithBody(item) ? normalizeJmaReport(item, clock) : null;
    case 554:
      return normalizeEewDetection(item, clock);
    case 556:
      return normalizeEew(item, clock);
    case 561:
    case 9611:
      return normalizeUserquake(item, item.code, clock);
    default:
      return null;
  }
}

function dedupeKey(event: EarthquakeEvent): string {
  return (
    event.trackingKey ??
    event.eventId ??
    builtId(event.occurredAt ?? event.updatedAt, event.hypocenter.name, event.magnitude)
  );
}

// Unreadable instants sort as the oldest so the order stays well defined.
function listOrderMs(event: EarthquakeEvent): number {
  return parseInstant(event.announcedAt ?? event.updatedAt) ?? Number.NEGATIVE_INFINITY;
}

/**
 * A batch of items (newest first, as the service sends them) to records,
 * newest first, one per tracking key. Non-earthquake items are dropped.
 */
export function normalizeP2PQuakeItems(
  items: readonly (P2PQuakeItem | null | undefined)[],
  now: number = Date.now(),
): EarthquakeEvent[] {
  if (!Array.isArray(items)) return [];
  const clock: Clock = { nowMs: now, nowStamp: utcStamp(now) };
  const byKey = new Map<string, EarthquakeEvent>();
  for (const raw of items) {
    const item = asObject(raw);
    const event = item && normalizeItem(item, clock);
    if (!event) continue;
    const key = dedupeKey(event);
    if (!byKey.has(key)) byKey.set(key, event);
  }
  // Ids are told apart in input order, so the newest item keeps its own.
  const records = distinctIdentities([...byKey.values()]);
  return records
    .map((event) => ({ event, order: listOrderMs(event) }))
    .sort((a, b) => (a.order === b.order ? 0 : a.order < b.order ? 1 : -1))
    .map(({ event }) => event);
}

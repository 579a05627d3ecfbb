// Turns the service's tsunami items (code 552) into the one TsunamiStatus in
// force. Pure: the same items and clock always give the same record.
//
// Items come straight from the network: every field is read defensively, a
// wrong type counts as missing, texts are cut to a sane length, and nothing
// here may throw.

import { formatClockTime } from "../model/format";
import {
  isActiveTsunamiGrade,
  parseInstant,
  tsunamiSeverityOrder,
  utcStamp,
  type IsoInstant,
  type TsunamiGrade,
  type TsunamiStatus,
  type TsunamiTargetArea,
} from "../model/records";
import { cutText, MAX_SERVICE_NAME_LENGTH, parseJapanTime, type P2PQuakeItem } from "./p2pquakeNormalize";

export const TSUNAMI_CODE = 552;
export const NO_TSUNAMI_ID = "p2p-tsunami-none";
const NO_TSUNAMI_SUMMARY = "現在、津波注意報・津波警報・大津波警報は発表されていません。";
const UNKNOWN_AREA_NAME = "対象地域不明";
const NO_AREAS_TEXT = "対象地域なし";
// The JMA divides the coast into 66 forecast regions; more areas than this in
// one bulletin are not listed (its grade still counts every one).
// @option target areas listed from one bulletin.
export const MAX_TSUNAMI_AREAS = 200;

type LooseObject = Record<string, unknown>;

function asObject(value: unknown): LooseObject | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as LooseObject) : null;
}

function trimmedText(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = cutText(value.trim(), MAX_SERVICE_NAME_LENGTH).trim();
  return trimmed === "" ? null : trimmed;
}

const BULLETIN_TEXTS: Readonly<Record<TsunamiGrade, { headline: string; actionMessage: string }>> = {
  major_tsunami_warning: { headline: "大津波警報 発表中", actionMessage: "ただちに命を守る行動を取ってください" },
  tsunami_warning: {
    headline: "津波警報 発表中",
    actionMessage: "ただちに高台や避難ビルなど安全な場所へ避難してください",
  },
  tsunami_advisory: { headline: "津波注意報 発表中", actionMessage: "海岸から離れてください" },
  forecast: {
    headline: "津波予報 発表中",
    actionMessage: "海面変動に注意し、最新の公式情報を確認してください",
  },
  cleared: { headline: "津波注意報・警報は解除されました", actionMessage: "最新の公式情報を確認してください" },
  none: {
    headline: "津波注意報・警報は発表されていません",
    actionMessage: "現在、津波に関する有効な警報・注意報はありません",
  },
  unknown: { headline: "津波情報 確認中", actionMessage: "最新の公式情報を確認してください" },
};

const AREA_GRADES: Readonly<Record<string, TsunamiGrade>> = {
  MajorWarning: "major_tsunami_warning",
  MajorWarningOver: "major_tsunami_warning",
  MajorWarningHigh: "major_tsunami_warning",
  Warning: "tsunami_warning",
  Watch: "tsunami_advisory",
  Forecast: "forecast",
  Yoho: "forecast",
  None: "none",
};

/** The grade of one area; every area of a cancellation is cleared. */
export function tsunamiAreaGrade(gradeText: unknown, cancelled: boolean): TsunamiGrade {
  if (cancelled) return "cleared";
  if (typeof gradeText !== "string" || gradeText === "") return "none";
  return Object.prototype.hasOwnProperty.call(AREA_GRADES, gradeText) ? AREA_GRADES[gradeText] : "unknown";
}

/** The service's Japan-time text as an instant, or null when it is missing or unreadable. */
function readInstant(text: unknown): IsoInstant | null {
  const instant = parseJapanTime(typeof text === "string" ? text : null);
  return parseInstant(instant) === null ? null : instant;
}

/** A condition such as an immediate-arrival note wins over the arrival time, shown as local HH:mm. */
export function firstWaveTime(firstHeight: unknown): string | null {
  const height = asObject(firstHeight);
  if (!height) return null;
  const condition =
    typeof height.condition === "string" && height.condition !== ""
      ? cutText(height.condition, MAX_SERVICE_NAME_LENGTH)
      : null;
  if (condition !== null) return condition;
  const arrival = readInstant(height.arrivalTime);
  return arrival === null ? null : formatClockTime(arrival);
}

function targetArea(value: unknown, cancelled: boolean): TsunamiTargetArea {
  const area = asObject(value) ?? {};
  const name = trimmedText(area.name);
  const maxHeight = asObject(area.maxHeight);
  const height = maxHeight?.value;
  const eta = firstWaveTime(area.firstHeight);
  return {
    areaName: name ?? UNKNOWN_AREA_NAME,
    grade: tsunamiAreaGrade(area.grade, cancelled),
    firstWaveEta: eta,
    maxHeightMeter: typeof height === "number" && Number.isFinite(height) && height >= 0 ? height : null,
    maxHeightText: trimmedText(maxHeight?.description) ?? (cancelled ? "解除" : "不明"),
    arrivalPoint: name,
    arrivalEta: eta,
  };
}

function highestGrade(grades: readonly TsunamiGrade[]): TsunamiGrade {
  return grades.reduce<TsunamiGrade>(
    (highest, grade) => (tsunamiSeverityOrder(grade) > tsunamiSeverityOrder(highest) ? grade : highest),
    "none",
  );
}

function tsunamiSummary(headline: string, areas: readonly TsunamiTargetArea[], actionMessage: string): string {
  const names = areas.map((area) => area.areaName).join("・") || NO_AREAS_TEXT;
  return `${headline}。対象地域：${names}。${actionMessage}`;
}

/** The record saying that no bulletin is in force; stamped now, so every such poll gives a new instant. */
export function noTsunamiBulletin(nowMs: number): TsunamiStatus {
  const now = utcStamp(nowMs);
  return {
    id: NO_TSUNAMI_ID,
    source: "p2p_quake",
    announcedAt: now,
    updatedAt: now,
    grade: "none",
    ...BULLETIN_TEXTS.none,
    targetAreas: [],
    summaryText: NO_TSUNAMI_SUMMARY,
    isActive: false,
  };
}

function issuedAt(item: LooseObject): IsoInstant | null {
  return readInstant(asObject(item.issue)?.time) ?? readInstant(item.time);
}

function newestBulletin(items: readonly unknown[]): LooseObject | null {
  let newest: LooseObject | null = null;
  let newestMs = -Infinity;
  for (const value of items) {
    const item = asObject(value);
    if (!item || item.code !== TSUNAMI_CODE) continue;
    // An item without a readable instant is taken only when nothing better is there.
    const ms = parseInstant(issuedAt(item)) ?? -Infinity;
    if (newest === null || ms > newestMs) {
      newest = item;
      newestMs = ms;
    }
  }
  return newest;
}

/** FNV-1a over UTF-16 code units: a short, stable name for a text. */
function textHash(text: string): string {
  let hash = 0x811c9dc5;
  for (let index = 0; index < text.length; index += 1) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash.toString(16).padStart(8, "0");
}

/**
 * An item without an id is named by what it says, never by when it was polled:
 * the same bulletin read on every poll must stay one bulletin.
 */
function contentId(item: LooseObject): string {
  const areas = Array.isArray(item.areas) ? item.areas : [];
  return `p2p-tsunami-${textHash(JSON.stringify([item.cancelled === true, issuedAt(item), areas]))}`;
}

/** The bulletin in force according to these history items: the newest 552 item, or none. */
export function normalizeTsunamiItems(
  items: readonly P2PQuakeItem[] | readonly unknown[],
  nowMs: number,
): TsunamiStatus {
  const item = newestBulletin(Array.isArray(items) ? items : []);
  if (!item) return noTsunamiBulletin(nowMs);

  const cancelled = item.cancelled === true;
  const announcedAt = issuedAt(item) ?? utcStamp(nowMs);
  const updatedAt = readInstant(asObject(item.timestamp)?.register) ?? readInstant(item.time) ?? announcedAt;
  const areas: unknown[] = Array.isArray(item.areas) ? item.areas : [];
  const targetAreas = areas.slice(0, MAX_TSUNAMI_AREAS).map((area) => targetArea(area, cancelled));
  // Every area counts for the grade, so no warning hides behind the listing cap.
  const grade: TsunamiGrade = cancelled
    ? "cleared"
    : highestGrade(areas.map((area) => tsunamiAreaGrade(asObject(area)?.grade, false)));
  const { headline, actionMessage } = BULLETIN_TEXTS[grade];
  return {
    id: trimmedText(item.id) ?? contentId(item),
    source: "p2p_quake",
    announcedAt,
    updatedAt,
    grade,
    headline,
    actionMessage,
    targetAreas,
    summaryText: tsunamiSummary(headline, targetAreas, actionMessage),
    isActive: isActiveTsunamiGrade(grade),
  };
}

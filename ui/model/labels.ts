// On-screen wording of the shared values. Every panel, popup, ticker and
// notification text takes its labels from here, so a label changed here
// changes everywhere.

import type {
  ConnectionStatus,
  EarthquakeEvent,
  FeedStatusBase,
  IntensityLevel,
  Severity,
  TsunamiGrade,
  TsunamiStatus,
  TsunamiTargetArea,
} from "./records";

/** Colour of a SeverityBadge: the Severity values plus the major tsunami warning. */
export type BadgeTone = Severity | "major_warning";

export type PanelAccent = "blue" | "red" | "yellow" | "green" | "purple" | "cyan" | "orange";

/** Own-property lookup, so "toString" and friends never read the prototype. */
function lookup<K extends string, V>(table: Readonly<Record<K, V>>, key: unknown): V | undefined {
  return typeof key === "string" && Object.prototype.hasOwnProperty.call(table, key) ? table[key as K] : undefined;
}

const CONNECTION_STATUS_LABELS: Readonly<Record<ConnectionStatus, string>> = {
  idle: "待機",
  connecting: "接続中",
  connected: "正常",
  degraded: "一部低下",
  error: "エラー",
  offline: "オフライン",
};

export function connectionStatusLabel(status: ConnectionStatus): string {
  return lookup(CONNECTION_STATUS_LABELS, status) ?? "---";
}

interface TsunamiGradeRow {
  label: string;
  tone: BadgeTone;
  accent: PanelAccent;
}

const TSUNAMI_GRADE_ROWS: Readonly<Record<TsunamiGrade, TsunamiGradeRow>> = {
  none: { label: "津波なし", tone: "none", accent: "cyan" },
  forecast: { label: "津波予報", tone: "info", accent: "yellow" },
  tsunami_advisory: { label: "津波注意報", tone: "advisory", accent: "yellow" },
  tsunami_warning: { label: "津波警報", tone: "warning", accent: "red" },
  major_tsunami_warning: { label: "大津波警報", tone: "major_warning", accent: "red" },
  cleared: { label: "解除", tone: "none", accent: "green" },
  unknown: { label: "不明", tone: "info", accent: "cyan" },
};

// Records carry only TsunamiGrade values; anything else reads as "unknown".
function tsunamiGradeRow(grade: TsunamiGrade): TsunamiGradeRow {
  return lookup(TSUNAMI_GRADE_ROWS, grade) ?? TSUNAMI_GRADE_ROWS.unknown;
}

export function tsunamiGradeLabel(grade: TsunamiGrade): string {
  return tsunamiGradeRow(grade).label;
}

export function tsunamiGradeTone(grade: TsunamiGrade): BadgeTone {
  return tsunamiGradeRow(grade).tone;
}

export function tsunamiPanelAccent(grade: TsunamiGrade): PanelAccent {
  return tsunamiGradeRow(grade).accent;
}

/** 震度5+ (the stored sign, not 5強); "不明" for "unknown". */
export function intensityLabel(level: IntensityLevel): string {
  return level === "unknown" ? "不明" : `震度${level}`;
}

export function intensitySeverity(level: IntensityLevel): Severity {
  switch (level) {
    case "7":
    case "6+":
    case "6-":
      return "emergency";
    case "5+":
    case "5-":
      return "warning";
    case "4":
    case "3":
      return "advisory";
    case "unknown":
      return "info";
    default:
      return "none";
  }
}

export function alertKindLabel(event: Pick<EarthquakeEvent, "alertKind">): string {
  switch (event.alertKind) {
    case "earthquake_early_warning":
      return "緊急地震速報";
    case "earthquake_early_warning_detected":
      return "緊急地震速報 発表検出";
    case "earthquake_early_warning_cancelled":
      return "緊急地震速報 取消";
    case "p2p_userquake_evaluation":
      return "P2P地震感知 解析結果";
    case "p2p_userquake_detected":
      return "P2P揺れ検知";
    default:
      return "地震情報";
  }
}

/** The earthquake list's first column. */
export function alertKindShortLabel(event: Pick<EarthquakeEvent, "alertKind">): string {
  switch (event.alertKind) {
    case "earthquake_early_warning":
      return "緊急地震速報";
    case "earthquake_early_warning_detected":
      return "EEW検出";
    case "earthquake_early_warning_cancelled":
      return "EEW取消";
    case "p2p_userquake_evaluation":
      return "P2P感知解析";
    case "p2p_userquake_detected":
      return "P2P揺れ検知";
    default:
      return "地震情報";
  }
}

export function feedDeliveryLabel(event: Pick<EarthquakeEvent, "feedDelivery">): string {
  switch (event.feedDelivery) {
    case "websocket":
      return "WebSocket";
    case "history":
      return "履歴補完";
    default:
      return "---";
  }
}

const REPORT_WORDS = [
  "第一報",
  "第二報",
  "第三報",
  "第四報",
  "第五報",
  "第六報",
  "第七報",
  "第八報",
  "第九報",
  "第十報",
];

/**
 * 第一報…第十報, then 第11報; anything missing or up to 1 is the first report,
 * and so is a number too large to be written out in digits.
 */
export function reportNumberLabel(reportNumber: number | null | undefined): string {
  if (typeof reportNumber !== "number" || !(reportNumber > 1 && reportNumber <= Number.MAX_SAFE_INTEGER)) {
    return REPORT_WORDS[0];
  }
  const whole = Math.floor(reportNumber);
  return whole <= REPORT_WORDS.length ? REPORT_WORDS[whole - 1] : `第${whole}報`;
}

export function reportLabel(event: Pick<EarthquakeEvent, "isFinal" | "reportNumber">): string {
  return event.isFinal === true ? "最終報" : reportNumberLabel(event.reportNumber);
}

function joinAreaNames(areas: readonly TsunamiTargetArea[] | null | undefined): string {
  return (areas ?? []).map((area) => area.areaName).join("・");
}

export function areaNamesOrNone(tsunami: Pick<TsunamiStatus, "targetAreas">): string {
  return joinAreaNames(tsunami.targetAreas) || "対象地域なし";
}

export function areaNamesOrUnknown(areas: readonly TsunamiTargetArea[] | null | undefined): string {
  return joinAreaNames(areas) || "対象地域不明";
}

export function tsunamiStateLabel(tsunami: Pick<TsunamiStatus, "grade" | "isActive">): string {
  if (tsunami.grade === "cleared") return "解除";
  if (tsunami.grade === "none") return "平常";
  return tsunami.isActive ? "発表中" : "情報";
}

function isQuietGrade(grade: TsunamiGrade): boolean {
  return grade === "none" || grade === "cleared";
}

export function tsunamiHeadlineText(tsunami: Pick<TsunamiStatus, "grade" | "headline">): string {
  return isQuietGrade(tsunami.grade) ? "津波情報は発令されておりません" : tsunami.headline;
}

export function tsunamiActionText(tsunami: Pick<TsunamiStatus, "grade" | "actionMessage">): string {
  return isQuietGrade(tsunami.grade) ? "現在、津波に関する有効な警報・注意報はありません。" : tsunami.actionMessage;
}

export function worldSourceText(status: Pick<FeedStatusBase, "sourceLabel" | "isLoading"> | null | undefined): string {
  if (!status) return "Source: Dummy data";
  return status.isLoading ? `${status.sourceLabel} / updating` : status.sourceLabel;
}

// What the drawer's status list shows: one row per figure of the feeds and
// the alert controller, each a plain text or a badge with its state.

import { formatClockTime, formatDateTime, MISSING_TEXT, roundHalfUp } from "../model/format";
import { connectionStatusLabel, intensityLabel, tsunamiGradeLabel } from "../model/labels";
import type {
  ConnectionStatus,
  EarthquakeFeedStatus,
  IsoInstant,
  MonitorStatus,
  TsunamiFeedStatus,
} from "../model/records";
import type { NotificationSettings } from "../settings/settings";

export interface StatusBadgeValue {
  state: ConnectionStatus;
  text: string;
}

export interface StatusRow {
  label: string;
  value: string | StatusBadgeValue;
}

export interface StatusRowInputs {
  status: MonitorStatus;
  settings: Pick<NotificationSettings, "notificationsEnabled">;
  feedStatus: EarthquakeFeedStatus;
  notificationDelayMs: number | null;
  tsunamiStatus: TsunamiFeedStatus;
  lastNotificationAt: IsoInstant | null;
  /** When the status item's mute ends; null when none is on. */
  mutedUntil: IsoInstant | null;
}

function isSet(text: string | null | undefined): text is string {
  return typeof text === "string" && text !== "";
}

/** Milliseconds to the nearest integer, "---" when not a finite number. */
export function millisecondsText(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? `${roundHalfUp(value)} ms` : MISSING_TEXT;
}

/** Milliseconds as seconds with one decimal. */
export function secondsText(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value)
    ? `${roundHalfUp(value / 1000, 1).toFixed(1)} 秒`
    : MISSING_TEXT;
}

function earthquakeFetchBadge(feed: EarthquakeFeedStatus): StatusBadgeValue {
  if (feed.dataMode === "dummy") return { state: "idle", text: "停止中" };
  const socket = feed.webSocketStatus;
  let state: ConnectionStatus = "connecting";
  if (socket === "error") state = "degraded";
  else if (socket === "connected") state = "connected";
  return { state, text: socket === "connected" ? "リアルタイム受信中" : "リアルタイム接続再試行中" };
}

function tsunamiFetchBadge(tsunami: TsunamiFeedStatus): StatusBadgeValue {
  let state: ConnectionStatus = "connected";
  if (tsunami.isLoading) state = "connecting";
  else if (isSet(tsunami.errorMessage)) state = "error";
  return { state, text: connectionStatusLabel(state) };
}

function webSocketText(feed: EarthquakeFeedStatus): string {
  if (feed.dataMode === "dummy" || feed.webSocketStatus === "disabled") return "無効";
  if (feed.webSocketStatus === "connected" || feed.webSocketStatus === "connecting") return "接続中";
  return "リアルタイム接続再試行中";
}

function historyBadge(feed: EarthquakeFeedStatus): StatusBadgeValue {
  if (feed.dataMode === "dummy" || feed.historyStatus === "idle") return { state: "idle", text: "停止中" };
  if (feed.historyStatus === "loading") return { state: "connecting", text: "履歴補完中" };
  if (feed.historyStatus === "error") return { state: "degraded", text: "履歴補完エラー" };
  return { state: "connected", text: "履歴補完正常" };
}

function tsunamiInfoText(tsunami: TsunamiFeedStatus): string {
  if (isSet(tsunami.errorMessage)) return "取得失敗";
  if (tsunami.isStale) return "情報が古い可能性";
  if (tsunami.hasActiveTsunami) return `${tsunamiGradeLabel(tsunami.activeGrade)}あり`;
  if (tsunami.activeGrade === "cleared") return "解除済み";
  return "なし";
}

/** Until when popups, alarms and speech are withheld; what still goes out. */
function muteText(mutedUntil: IsoInstant | null): string {
  if (mutedUntil === null) return "なし";
  return `${formatClockTime(mutedUntil)}まで（津波警報・強い揺れは通知）`;
}

export function systemStatusRows(inputs: StatusRowInputs): StatusRow[] {
  const { status, settings, feedStatus: feed, tsunamiStatus: tsunami } = inputs;
  const metrics = feed.realtimeMetrics;
  return [
    { label: "地震情報取得", value: earthquakeFetchBadge(feed) },
    { label: "津波情報取得", value: tsunamiFetchBadge(tsunami) },
    { label: "WebSocket", value: webSocketText(feed) },
    { label: "HTTP履歴補完", value: historyBadge(feed) },
    { label: "P2P感知速報", value: feed.dataMode === "live" ? "受信対象" : "停止中" },
    { label: "最終raw code", value: feed.lastRawCode === null ? MISSING_TEXT : String(feed.lastRawCode) },
    { label: "最終561/9611受信", value: formatDateTime(feed.lastUserquakeReceivedAt) },
    {
      label: "最終受信",
      value: formatDateTime(feed.lastReceivedAt ?? feed.lastSuccessfulFetchedAt ?? feed.lastFetchedAt),
    },
    { label: "最終反映", value: formatDateTime(feed.lastStateUpdatedAt) },
    { label: "アプリ内部遅延", value: millisecondsText(metrics?.stateDelayMs) },
    { label: "通知判定遅延", value: millisecondsText(inputs.notificationDelayMs) },
    { label: "外部配信遅延", value: secondsText(metrics?.externalDelayMs) },
    { label: "津波最終取得", value: formatDateTime(tsunami.lastSuccessfulFetchedAt ?? tsunami.lastFetchedAt) },
    { label: "地震取得方式", value: feed.sourceLabel },
    { label: "津波取得元", value: tsunami.sourceLabel },
    { label: "地震表示", value: `${feed.displayedCount}件` },
    { label: "津波情報", value: tsunamiInfoText(tsunami) },
    { label: "起動時刻", value: formatDateTime(status.startedAt) },
    { label: "バージョン", value: status.version },
    { label: "最終通知", value: formatDateTime(inputs.lastNotificationAt) },
    { label: "最終通知dispatch", value: formatDateTime(inputs.lastNotificationAt) },
    { label: "通知出力", value: settings.notificationsEnabled ? "ON" : "OFF" },
    { label: "通知一時停止", value: muteText(inputs.mutedUntil) },
  ];
}

/** The feed error box: the earthquake feed's error, else its history error, else the tsunami feed's. */
export function feedErrorText(feed: EarthquakeFeedStatus, tsunami: TsunamiFeedStatus): string | null {
  for (const text of [feed.errorMessage, feed.historyErrorMessage, tsunami.errorMessage]) {
    if (isSet(text)) return text;
  }
  return null;
}

/** The labels of the threshold toggles, from the stored thresholds. */
export function thresholdToggleLabels(
  settings: Pick<
    NotificationSettings,
    "earthquakeIntensityThreshold" | "strongEarthquakeThreshold" | "worldMagnitudeThreshold"
  >,
): { earthquake: string; strong: string; world: string } {
  return {
    earthquake: `${intensityLabel(settings.earthquakeIntensityThreshold)}以上`,
    strong: `${intensityLabel(settings.strongEarthquakeThreshold)}以上で強通知`,
    world: `海外M${roundHalfUp(settings.worldMagnitudeThreshold, 1).toFixed(1)}以上`,
  };
}

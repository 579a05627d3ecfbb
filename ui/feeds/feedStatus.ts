// The earthquake feed's pure half: its status record and how each event
// changes it, and the stamps a delivery carries into the list. No timers, no
// network; every instant comes in as an argument.

import {
  instantDifferenceMs,
  parseInstant,
  type DataMode,
  type EarthquakeEvent,
  type EarthquakeFeedStatus,
  type FeedDelivery,
  type IsoInstant,
  type RealtimeMetrics,
} from "../model/records";
import { isUserquakeCode, type P2PQuakeItem } from "./p2pquakeNormalize";

// @option a feed whose last delivery is this old reads as stale.
export const STALE_AFTER_MS = 180_000;
// @option reconnect delay grows by this much per consecutive close…
export const RECONNECT_STEP_MS = 3_000;
// @option …up to this ceiling.
export const RECONNECT_MAX_MS = 30_000;

export const LIVE_SOURCE_LABEL = "P2P地震情報 WebSocketリアルタイム / 履歴補完";
export const DUMMY_SOURCE_LABEL = "Dummy mode";
export const EMPTY_HISTORY_MESSAGE = "P2P地震情報 APIから地震情報が取得できませんでした";
export const HISTORY_FAILURE_MESSAGE = "地震情報の取得に失敗しました";
export const RECONNECTING_MESSAGE = "リアルタイム接続再試行中";

/** Delay before the n-th consecutive reconnection attempt. */
export function reconnectDelayMs(consecutiveCloses: number): number {
  return Math.min(RECONNECT_STEP_MS * Math.max(1, consecutiveCloses), RECONNECT_MAX_MS);
}

// ---------------------------------------------------------------------------
// Status

export type StatusChange = Partial<EarthquakeFeedStatus>;

/** A status with nothing received yet; `change` overrides any field. */
export function earthquakeFeedStatus(dataMode: DataMode, change: StatusChange = {}): EarthquakeFeedStatus {
  return {
    sourceLabel: dataMode === "live" ? LIVE_SOURCE_LABEL : DUMMY_SOURCE_LABEL,
    isLoading: false,
    isStale: false,
    errorMessage: null,
    lastFetchedAt: null,
    lastSuccessfulFetchedAt: null,
    displayedCount: 0,
    dataMode,
    displayedDataMode: "dummy",
    webSocketStatus: "disabled",
    webSocketMessage: null,
    historyStatus: "idle",
    historyMessage: null,
    historyErrorMessage: null,
    lastReceivedAt: null,
    lastStateUpdatedAt: null,
    lastRawCode: null,
    lastRawReceivedAt: null,
    lastUserquakeReceivedAt: null,
    realtimeMetrics: null,
    ...change,
  };
}

/** Live and without a successful delivery in the last `STALE_AFTER_MS`; dummy mode never is. */
export function isStaleAt(
  status: Pick<EarthquakeFeedStatus, "dataMode" | "lastSuccessfulFetchedAt">,
  nowMs: number,
): boolean {
  if (status.dataMode !== "live") return false;
  const last = parseInstant(status.lastSuccessfulFetchedAt);
  return last === null || nowMs - last >= STALE_AFTER_MS;
}

export const socketStatus = {
  connecting: (reconnecting: boolean): StatusChange =>
    reconnecting
      ? { webSocketStatus: "reconnecting", webSocketMessage: "WebSocket再接続中" }
      : { webSocketStatus: "connecting", webSocketMessage: "WebSocket接続中" },
  connected: (): StatusChange => ({ webSocketStatus: "connected", webSocketMessage: "リアルタイム受信中" }),
  retrying: (): StatusChange => ({ webSocketStatus: "reconnecting", webSocketMessage: RECONNECTING_MESSAGE }),
  error: (message: string): StatusChange => ({
    webSocketStatus: "error",
    webSocketMessage: message || RECONNECTING_MESSAGE,
  }),
};

export const refillStatus = {
  loading: (): StatusChange => ({
    isLoading: true,
    historyStatus: "loading",
    historyMessage: "HTTP履歴補完中",
    historyErrorMessage: null,
  }),
  /** A refill that ended without records; `answeredAt` when the service did answer with a list. */
  failed: (at: IsoInstant, message: string, answeredAt: IsoInstant | null = null): StatusChange => ({
    isLoading: false,
    lastFetchedAt: at,
    ...(answeredAt === null ? {} : { lastReceivedAt: answeredAt }),
    historyStatus: "error",
    historyMessage: "HTTP履歴補完エラー",
    historyErrorMessage: message,
  }),
  reflected: (fetchedAt: IsoInstant, reflectedAt: IsoInstant): StatusChange => ({
    isLoading: false,
    lastStateUpdatedAt: reflectedAt,
    displayedDataMode: "live",
    lastFetchedAt: fetchedAt,
    lastSuccessfulFetchedAt: fetchedAt,
    lastReceivedAt: fetchedAt,
    historyStatus: "connected",
    historyMessage: "HTTP履歴補完成功",
    historyErrorMessage: null,
  }),
};

/** What raw items say about themselves, whether or not they yield a record. */
export function rawItemStatus(items: readonly P2PQuakeItem[], receivedAt: IsoInstant): StatusChange {
  const first = items[0]?.code;
  return {
    lastRawCode: typeof first === "number" ? first : null,
    lastRawReceivedAt: receivedAt,
    ...(items.some((item) => isUserquakeCode(item.code)) ? { lastUserquakeReceivedAt: receivedAt } : {}),
  };
}

/** The list update of a socket or injected delivery. */
export function liveReflectedStatus(
  receivedAt: IsoInstant,
  reflectedAt: IsoInstant,
  metrics: RealtimeMetrics | null,
): StatusChange {
  return {
    lastStateUpdatedAt: reflectedAt,
    realtimeMetrics: metrics,
    displayedDataMode: "live",
    lastFetchedAt: receivedAt,
    lastSuccessfulFetchedAt: receivedAt,
    lastReceivedAt: receivedAt,
    errorMessage: null,
  };
}

// ---------------------------------------------------------------------------
// Delivery stamps

export interface DeliveryStamp {
  path: FeedDelivery;
  receivedAt: IsoInstant;
  /** The normalisation instant; null keeps the record's own, else the receipt. */
  normalizedAt: IsoInstant | null;
}

/**
 * Stamps a delivery with its path and receipt times, once, on arrival. Socket
 * (and injected) records get fresh delay figures; history records never carry
 * any. The list-update instant is added by `withStateUpdate` when it exists.
 */
export function stampDelivery(records: readonly EarthquakeEvent[], stamp: DeliveryStamp): EarthquakeEvent[] {
  const { path, receivedAt, normalizedAt } = stamp;
  return records.map((record) => {
    const { stateUpdatedAt: _previousState, realtimeMetrics: previous, ...rest } = record;
    const stamped: EarthquakeEvent = {
      ...rest,
      feedDelivery: path,
      receivedAt,
      normalizedAt: normalizedAt ?? record.normalizedAt ?? receivedAt,
    };
    if (path === "websocket") {
      stamped.realtimeMetrics = {
        externalDelayMs: instantDifferenceMs(receivedAt, record.occurredAt),
        announceToReceiveDelayMs: instantDifferenceMs(receivedAt, record.announcedAt),
        stateDelayMs: null,
        detailDelayMs: previous?.detailDelayMs ?? null,
        mapDelayMs: previous?.mapDelayMs ?? null,
        notificationDelayMs: previous?.notificationDelayMs ?? null,
      };
    }
    return stamped;
  });
}

/** The stamped records as they enter the list at `stateUpdatedAt`, with the receipt-to-list delay. */
export function withStateUpdate(records: readonly EarthquakeEvent[], stateUpdatedAt: IsoInstant): EarthquakeEvent[] {
  return records.map((record) => {
    const { realtimeMetrics: metrics, ...rest } = record;
    const updated: EarthquakeEvent = { ...rest, stateUpdatedAt };
    if (metrics)
      updated.realtimeMetrics = { ...metrics, stateDelayMs: instantDifferenceMs(stateUpdatedAt, record.receivedAt) };
    return updated;
  });
}

/** Where a delivery came from: the history, the socket, or a test injection treated as the socket. */
export type DeliverySource = "history" | "websocket" | "test";

/** One delivery on its way into the list. */
export interface Delivery {
  source: DeliverySource;
  /** The raw service items, or null for ready-made records. */
  items: readonly P2PQuakeItem[] | null;
  stamp: DeliveryStamp;
  records: readonly EarthquakeEvent[];
}

export type DeliveryStage = "arrived" | "normalized" | "reflected";

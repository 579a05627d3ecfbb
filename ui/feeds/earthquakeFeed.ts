// The domestic earthquake list: filled from the P2PQuake history, kept live by
// the realtime socket, refilled after every drop so that nothing relayed in the
// gap is lost. A plain object with idempotent start/stop; it publishes a whole
// new snapshot on every change and never edits a published value.

import { serviceEndpoints, type ServiceEndpoints } from "../bridge/endpoints";
import {
  instantDifferenceMs,
  parseInstant,
  utcStamp,
  type DataMode,
  type EarthquakeEvent,
  type EarthquakeFeedStatus,
  type FeedDelivery,
  type IsoInstant,
  type RealtimeMetrics,
} from "../model/records";
import { DEMO_EARTHQUAKES, DEMO_MONITOR_STATUS } from "../demo/demoData";
import { mergeEarthquakeLists } from "./mergeEvents";
import { isUserquakeCode, normalizeP2PQuakeItems, type P2PQuakeItem } from "./p2pquakeNormalize";
import {
  fetchP2PQuakeHistory,
  openP2PQuakeSocket,
  P2PQuakeClientError,
  type P2PQuakeSocketHandle,
  type WebSocketConstructorLike,
} from "./p2pquakeTransport";
import { rawCodeAnalysisRecord, writeEarthquakeFeedRecord, writeRawCodeRecord, writeRealtimeStage } from "../diagnostics/realtimeLog";

// @option items asked for by each history refill (default codes).
export const HISTORY_REFILL_LIMIT = 20;
// @option a feed whose last delivery is this old reads as stale.
export const STALE_AFTER_MS = 180_000;
// @option reconnect delay grows by this much per consecutive close…
export const RECONNECT_STEP_MS = 3_000;
// @option …up to this ceiling.
export const RECONNECT_MAX_MS = 30_000;
// @option how often staleness is re-evaluated.
export const STATUS_CLOCK_MS = 1_000;

export const LIVE_SOURCE_LABEL = "P2P地震情報 WebSocketリアルタイム / 履歴補完";
export const DUMMY_SOURCE_LABEL = "Dummy mode";
const EMPTY_HISTORY_MESSAGE = "P2P地震情報 APIから地震情報が取得できませんでした";
const HISTORY_FAILURE_MESSAGE = "地震情報の取得に失敗しました";

/** Delay before the n-th consecutive reconnection attempt. */
export function reconnectDelayMs(consecutiveCloses: number): number {
  return Math.min(RECONNECT_STEP_MS * Math.max(1, consecutiveCloses), RECONNECT_MAX_MS);
}

type TimerHandle = unknown;

/** Time and timers, injectable so that tests can step through delays. */
export interface FeedClock {
  now(): number;
  setTimeout(callback: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  setInterval(callback: () => void, ms: number): TimerHandle;
  clearInterval(handle: TimerHandle): void;
}

export const systemClock: FeedClock = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (callback, ms) => globalThis.setInterval(callback, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

export interface EarthquakeFeedOptions {
  dataMode?: DataMode;
  endpoints?: Pick<ServiceEndpoints, "p2pquakeApi" | "p2pquakeWs">;
  clock?: FeedClock;
  /** The platform's WebSocket unless given; null means the platform has none. */
  WebSocket?: WebSocketConstructorLike | null;
  fetch?: typeof fetch;
}

export interface EarthquakeFeedSnapshot {
  earthquakes: readonly EarthquakeEvent[];
  feedStatus: EarthquakeFeedStatus;
  dataMode: DataMode;
}

export type EarthquakeFeedListener = (snapshot: EarthquakeFeedSnapshot) => void;

function initialStatus(dataMode: DataMode, lastFetchedAt: IsoInstant | null): EarthquakeFeedStatus {
  return {
    sourceLabel: dataMode === "live" ? LIVE_SOURCE_LABEL : DUMMY_SOURCE_LABEL,
    isLoading: false,
    isStale: false,
    errorMessage: null,
    lastFetchedAt,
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
  };
}

/**
 * Stamps a delivery with its path and receipt times. Socket (and injected)
 * records get fresh delay figures; history records never carry any.
 */
export function stampDelivery(
  records: readonly EarthquakeEvent[],
  delivery: FeedDelivery,
  receivedAt: IsoInstant,
  normalizedAt: IsoInstant | null,
  stateUpdatedAt: IsoInstant | null,
): EarthquakeEvent[] {
  return records.map((record) => {
    const { stateUpdatedAt: _previousState, realtimeMetrics: previous, ...rest } = record;
    const stamped: EarthquakeEvent = {
      ...rest,
      feedDelivery: delivery,
      receivedAt,
      normalizedAt: normalizedAt ?? record.normalizedAt ?? receivedAt,
    };
    if (stateUpdatedAt !== null) stamped.stateUpdatedAt = stateUpdatedAt;
    if (delivery === "websocket") {
      const metrics: RealtimeMetrics = {
        externalDelayMs: instantDifferenceMs(receivedAt, record.occurredAt),
        announceToReceiveDelayMs: instantDifferenceMs(receivedAt, record.announcedAt),
        stateDelayMs: stateUpdatedAt === null ? null : instantDifferenceMs(stateUpdatedAt, receivedAt),
        detailDelayMs: previous?.detailDelayMs ?? null,
        mapDelayMs: previous?.mapDelayMs ?? null,
        notificationDelayMs: previous?.notificationDelayMs ?? null,
      };
      stamped.realtimeMetrics = metrics;
    }
    return stamped;
  });
}

function isRecordObject(value: unknown): value is P2PQuakeItem {
  return value !== null && typeof value === "object";
}

function rawCode(item: P2PQuakeItem): number | null {
  return typeof item.code === "number" ? item.code : null;
}

export class EarthquakeFeed {
  private readonly endpointsOverride: EarthquakeFeedOptions["endpoints"];
  private readonly clock: FeedClock;
  private readonly webSocket: WebSocketConstructorLike | null | undefined;
  private readonly fetchImpl: typeof fetch | undefined;
  private readonly listeners = new Set<EarthquakeFeedListener>();

  private mode: DataMode;
  private snapshot: EarthquakeFeedSnapshot;
  // True while the list is the imagined demo morning; live data replaces it instead of joining it.
  private listIsDemo = true;
  private running = false;
  private stopped = true;
  private refill: AbortController | null = null;
  private socket: P2PQuakeSocketHandle | null = null;
  private socketGeneration = 0;
  private reconnectTimer: TimerHandle | null = null;
  private statusTimer: TimerHandle | null = null;
  private consecutiveCloses = 0;

  constructor(options: EarthquakeFeedOptions = {}) {
    this.mode = options.dataMode ?? "live";
    this.endpointsOverride = options.endpoints;
    this.clock = options.clock ?? systemClock;
    this.webSocket = options.WebSocket;
    this.fetchImpl = options.fetch;
    const status = initialStatus(this.mode, null);
    this.snapshot = {
      earthquakes: DEMO_EARTHQUAKES,
      feedStatus: { ...status, displayedCount: DEMO_EARTHQUAKES.length, isStale: this.staleAt(status) },
      dataMode: this.mode,
    };
  }

  // -------------------------------------------------------------------------
  // Public surface

  // Bound once, so a subscriber such as useSyncExternalStore sees the same
  // functions on every render and does not resubscribe each time.
  getSnapshot = (): EarthquakeFeedSnapshot => this.snapshot;

  subscribe = (listener: EarthquakeFeedListener): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Begins the current mode's work; calling it again does nothing. */
  start(): void {
    if (this.running) return;
    this.running = true;
    this.statusTimer = this.clock.setInterval(() => this.publish({}), STATUS_CLOCK_MS);
    if (this.mode === "live") this.enterLive();
  }

  /** Ends all network work and every timer; calling it again does nothing. */
  stop(): void {
    if (!this.running) return;
    this.running = false;
    if (this.statusTimer !== null) this.clock.clearInterval(this.statusTimer);
    this.statusTimer = null;
    this.leaveLive();
  }

  setDataMode(mode: DataMode): void {
    if (mode === this.mode) return;
    this.mode = mode;
    if (mode === "dummy") {
      this.leaveLive();
      this.listIsDemo = true;
      this.publish({
        earthquakes: DEMO_EARTHQUAKES,
        status: initialStatus("dummy", DEMO_MONITOR_STATUS.lastFetchedAt),
        dataMode: "dummy",
      });
      return;
    }
    this.publish({ status: { dataMode: "live", sourceLabel: LIVE_SOURCE_LABEL }, dataMode: "live" });
    if (this.running) this.enterLive();
  }

  /** Ready-made records, treated as a socket delivery received now. */
  injectTestEarthquakeEvents(records: readonly EarthquakeEvent[]): void {
    const received = utcStamp(this.clock.now());
    const delivery = stampDelivery(Array.isArray(records) ? records : [], "websocket", received, null, null);
    writeEarthquakeFeedRecord("test-injected", received, delivery);
    writeRealtimeStage("realtime-ws-received", received, delivery);
    writeRealtimeStage("realtime-normalized", received, delivery);
    if (delivery.length > 0) this.applyLiveDelivery(delivery, received, null, {});
  }

  /** Raw service items, treated as one socket delivery received now. */
  injectTestP2PQuakeItems(items: readonly P2PQuakeItem[]): void {
    const receivedMs = this.clock.now();
    const received = utcStamp(receivedMs);
    const normalizedMs = this.clock.now();
    const normalized = utcStamp(normalizedMs);
    const batch = (Array.isArray(items) ? items : []).filter(isRecordObject);
    const delivery = stampDelivery(normalizeP2PQuakeItems(batch, normalizedMs), "websocket", received, normalized, null);
    for (const item of batch) writeRawCodeRecord(rawCodeAnalysisRecord(item, received, normalized, delivery));
    writeEarthquakeFeedRecord("test-injected", received, delivery);
    writeRealtimeStage("realtime-ws-received", received, delivery);
    if (delivery.length === 0) return;
    writeRealtimeStage("realtime-normalized", normalized, delivery);
    this.applyLiveDelivery(delivery, received, normalized, {
      lastRawCode: rawCode(batch[0]),
      lastRawReceivedAt: received,
      ...(batch.some((item) => isUserquakeCode(item.code)) ? { lastUserquakeReceivedAt: received } : {}),
    });
  }

  // -------------------------------------------------------------------------
  // Publishing

  private staleAt(status: EarthquakeFeedStatus): boolean {
    if (status.dataMode !== "live") return false;
    const last = parseInstant(status.lastSuccessfulFetchedAt);
    return last === null || this.clock.now() - last >= STALE_AFTER_MS;
  }

  /** Replaces the snapshot when anything changed and tells every listener. */
  private publish(change: {
    earthquakes?: readonly EarthquakeEvent[];
    status?: Partial<EarthquakeFeedStatus>;
    dataMode?: DataMode;
  }): void {
    const previous = this.snapshot;
    const earthquakes = change.earthquakes ?? previous.earthquakes;
    const merged: EarthquakeFeedStatus = { ...previous.feedStatus, ...change.status, displayedCount: earthquakes.length };
    merged.isStale = this.staleAt(merged);
    const statusChanged = (Object.keys(merged) as (keyof EarthquakeFeedStatus)[]).some(
      (key) => merged[key] !== previous.feedStatus[key],
    );
    const dataMode = change.dataMode ?? previous.dataMode;
    if (!statusChanged && earthquakes === previous.earthquakes && dataMode === previous.dataMode) return;
    this.snapshot = { earthquakes, feedStatus: statusChanged ? merged : previous.feedStatus, dataMode };
    for (const listener of [...this.listeners]) listener(this.snapshot);
  }

  // -------------------------------------------------------------------------
  // Modes

  private enterLive(): void {
    this.stopped = false;
    this.consecutiveCloses = 0;
    this.runRefill();
    this.connect();
  }

  private leaveLive(): void {
    this.stopped = true;
    if (this.reconnectTimer !== null) this.clock.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.closeSocket();
    const refill = this.refill;
    this.refill = null;
    refill?.abort();
    if (refill) this.publish({ status: { isLoading: false } });
  }

  // -------------------------------------------------------------------------
  // History refill

  private runRefill(): void {
    this.refill?.abort();
    const controller = new AbortController();
    this.refill = controller;
    this.publish({
      status: { isLoading: true, historyStatus: "loading", historyMessage: "HTTP履歴補完中", historyErrorMessage: null },
    });
    void this.completeRefill(controller);
  }

  private async completeRefill(controller: AbortController): Promise<void> {
    let items: P2PQuakeItem[];
    try {
      items = await fetchP2PQuakeHistory({
        limit: HISTORY_REFILL_LIMIT,
        signal: controller.signal,
        apiBase: this.endpoints().p2pquakeApi,
        fetch: this.fetchImpl,
        now: () => this.clock.now(),
      });
    } catch (error) {
      // A superseded or cancelled refill leaves everything to its successor.
      if (this.refill !== controller) return;
      this.refill = null;
      this.publishRefillFailure(error instanceof P2PQuakeClientError ? error.message : HISTORY_FAILURE_MESSAGE);
      return;
    }
    if (this.refill !== controller) return;
    this.refill = null;
    try {
      this.applyHistory(items);
    } catch (error) {
      console.error("[earthquake-feed]", "history refill could not be applied", error);
      this.publishRefillFailure(HISTORY_FAILURE_MESSAGE);
    }
  }

  private publishRefillFailure(message: string): void {
    this.publish({
      status: {
        isLoading: false,
        lastFetchedAt: utcStamp(this.clock.now()),
        historyStatus: "error",
        historyMessage: "HTTP履歴補完エラー",
        historyErrorMessage: message,
      },
    });
  }

  private applyHistory(items: readonly P2PQuakeItem[]): void {
    const fetchedMs = this.clock.now();
    const fetched = utcStamp(fetchedMs);
    const delivery = stampDelivery(normalizeP2PQuakeItems(items, fetchedMs), "history", fetched, null, null);
    writeEarthquakeFeedRecord("http-history-fetched", fetched, delivery);
    if (delivery.length === 0) {
      this.publish({
        status: {
          isLoading: false,
          lastFetchedAt: fetched,
          lastReceivedAt: fetched,
          historyStatus: "error",
          historyMessage: "HTTP履歴補完エラー",
          historyErrorMessage: EMPTY_HISTORY_MESSAGE,
        },
      });
      return;
    }
    const reflected = utcStamp(this.clock.now());
    const records = stampDelivery(delivery, "history", fetched, null, reflected);
    writeEarthquakeFeedRecord("state-reflected", reflected, records);
    this.publish({
      earthquakes: this.mergeIntoList(records),
      status: {
        isLoading: false,
        lastStateUpdatedAt: reflected,
        displayedDataMode: "live",
        lastFetchedAt: fetched,
        lastSuccessfulFetchedAt: fetched,
        lastReceivedAt: fetched,
        historyStatus: "connected",
        historyMessage: "HTTP履歴補完成功",
        historyErrorMessage: null,
      },
    });
  }

  /** The merge, computed from the list as it is now; the demo morning never mixes with live data. */
  private mergeIntoList(records: readonly EarthquakeEvent[]): EarthquakeEvent[] {
    const base = this.listIsDemo && this.mode === "live" ? [] : this.snapshot.earthquakes;
    if (this.mode === "live") this.listIsDemo = false;
    return mergeEarthquakeLists(base, records);
  }

  // -------------------------------------------------------------------------
  // Realtime socket

  private endpoints(): Pick<ServiceEndpoints, "p2pquakeApi" | "p2pquakeWs"> {
    return this.endpointsOverride ?? serviceEndpoints();
  }

  private closeSocket(): void {
    // Events of a socket the feed has let go are ignored from here on.
    this.socketGeneration += 1;
    const socket = this.socket;
    this.socket = null;
    socket?.close();
  }

  private connect(): void {
    this.reconnectTimer = null;
    if (this.stopped) return;
    const reconnecting = this.consecutiveCloses > 0;
    this.publish({
      status: reconnecting
        ? { webSocketStatus: "reconnecting", webSocketMessage: "WebSocket再接続中" }
        : { webSocketStatus: "connecting", webSocketMessage: "WebSocket接続中" },
    });
    this.closeSocket();
    const generation = this.socketGeneration;
    const current = (): boolean => !this.stopped && generation === this.socketGeneration;
    this.socket = openP2PQuakeSocket(
      {
        onOpen: () => current() && this.handleOpen(),
        onMessage: (item, receivedAt) => current() && this.handleSocketItem(item, receivedAt),
        onClose: () => current() && this.handleClose(),
        onError: (message) => current() && this.handleSocketError(message),
      },
      { url: this.endpoints().p2pquakeWs, WebSocket: this.webSocket, now: () => this.clock.now() },
    );
  }

  private handleOpen(): void {
    const endedReconnection = this.consecutiveCloses > 0;
    this.consecutiveCloses = 0;
    this.publish({ status: { webSocketStatus: "connected", webSocketMessage: "リアルタイム受信中" } });
    if (endedReconnection) this.runRefill();
  }

  private handleClose(): void {
    this.socket = null;
    this.consecutiveCloses += 1;
    this.publish({ status: { webSocketStatus: "reconnecting", webSocketMessage: "リアルタイム接続再試行中" } });
    this.runRefill();
    if (this.reconnectTimer !== null) this.clock.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = this.clock.setTimeout(() => this.connect(), reconnectDelayMs(this.consecutiveCloses));
  }

  private handleSocketError(message: string): void {
    this.publish({ status: { webSocketStatus: "error", webSocketMessage: message || "リアルタイム接続再試行中" } });
  }

  private handleSocketItem(item: P2PQuakeItem, received: IsoInstant): void {
    const normalizedMs = this.clock.now();
    const normalized = utcStamp(normalizedMs);
    const delivery = stampDelivery(normalizeP2PQuakeItems([item], normalizedMs), "websocket", received, normalized, null);
    writeRawCodeRecord(rawCodeAnalysisRecord(item, received, normalized, delivery));
    writeEarthquakeFeedRecord("websocket-received", received, delivery);
    writeRealtimeStage("realtime-ws-received", received, delivery);
    const rawStatus: Partial<EarthquakeFeedStatus> = {
      lastRawCode: rawCode(item),
      lastRawReceivedAt: received,
      ...(isUserquakeCode(item.code) ? { lastUserquakeReceivedAt: received } : {}),
    };
    if (delivery.length === 0) {
      this.publish({ status: rawStatus });
      return;
    }
    writeRealtimeStage("realtime-normalized", normalized, delivery);
    this.applyLiveDelivery(delivery, received, normalized, rawStatus);
  }

  /** The list update of a socket or injected delivery. */
  private applyLiveDelivery(
    delivery: readonly EarthquakeEvent[],
    received: IsoInstant,
    normalized: IsoInstant | null,
    extraStatus: Partial<EarthquakeFeedStatus>,
  ): void {
    const reflected = utcStamp(this.clock.now());
    const records = stampDelivery(delivery, "websocket", received, normalized, reflected);
    writeEarthquakeFeedRecord("state-reflected", reflected, records);
    writeRealtimeStage("realtime-state-reflected", reflected, records);
    this.publish({
      earthquakes: this.mergeIntoList(records),
      status: {
        ...extraStatus,
        lastStateUpdatedAt: reflected,
        realtimeMetrics: records[0].realtimeMetrics ?? null,
        displayedDataMode: "live",
        lastFetchedAt: received,
        lastSuccessfulFetchedAt: received,
        lastReceivedAt: received,
        errorMessage: null,
      },
    });
  }
}

// The domestic earthquake list: filled from the P2PQuake history, kept live by
// the realtime socket, refilled after every drop so that nothing relayed in the
// gap is lost. A plain object with idempotent start/stop; it publishes a whole
// new snapshot on every change and never edits a published value.

import { serviceEndpoints, type ServiceEndpoints } from "../bridge/endpoints";
import {
  utcStamp,
  type DataMode,
  type EarthquakeEvent,
  type EarthquakeFeedStatus,
  type IsoInstant,
} from "../model/records";
import { DEMO_EARTHQUAKES, DEMO_MONITOR_STATUS } from "../demo/demoData";
import { logEarthquakeFeedStage } from "../diagnostics/realtimeLog";
import {
  earthquakeFeedStatus,
  EMPTY_HISTORY_MESSAGE,
  HISTORY_FAILURE_MESSAGE,
  isStaleAt,
  LIVE_SOURCE_LABEL,
  liveReflectedStatus,
  rawItemStatus,
  reconnectDelayMs,
  refillStatus,
  socketStatus,
  stampDelivery,
  withStateUpdate,
  type Delivery,
  type StatusChange,
} from "./feedStatus";
import { mergeEarthquakeLists } from "./mergeEvents";
import { normalizeP2PQuakeItems, type P2PQuakeItem } from "./p2pquakeNormalize";
import {
  fetchP2PQuakeHistory,
  openP2PQuakeSocket,
  P2PQuakeClientError,
  type P2PQuakeSocketHandle,
  type WebSocketConstructorLike,
} from "./p2pquakeTransport";

// @option items asked for by each history refill (default codes).
export const HISTORY_REFILL_LIMIT = 20;
// @option how often staleness is re-evaluated.
export const STATUS_CLOCK_MS = 1_000;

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

/** How a delivery changes the status: when it yields nothing (null: not at all), and once it is in the list. */
interface DeliveryStatus {
  empty: StatusChange | null;
  reflected(reflectedAt: IsoInstant, records: readonly EarthquakeEvent[]): StatusChange;
}

function isRecordObject(value: unknown): value is P2PQuakeItem {
  return value !== null && typeof value === "object";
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
    const status = earthquakeFeedStatus(this.mode, { displayedCount: DEMO_EARTHQUAKES.length });
    this.snapshot = {
      earthquakes: DEMO_EARTHQUAKES,
      feedStatus: { ...status, isStale: isStaleAt(status, this.clock.now()) },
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
        status: earthquakeFeedStatus("dummy", { lastFetchedAt: DEMO_MONITOR_STATUS.lastFetchedAt }),
        dataMode: "dummy",
      });
      return;
    }
    this.publish({ status: { dataMode: "live", sourceLabel: LIVE_SOURCE_LABEL }, dataMode: "live" });
    if (this.running) this.enterLive();
  }

  /** Ready-made records, treated as a socket delivery received now. */
  injectTestEarthquakeEvents(records: readonly EarthquakeEvent[]): void {
    this.receiveLive("test", utcStamp(this.clock.now()), { records: Array.isArray(records) ? records : [] });
  }

  /** Raw service items, treated as one socket delivery received now. */
  injectTestP2PQuakeItems(items: readonly P2PQuakeItem[]): void {
    this.receiveLive("test", utcStamp(this.clock.now()), { items: (Array.isArray(items) ? items : []).filter(isRecordObject) });
  }

  // -------------------------------------------------------------------------
  // Publishing

  /** Replaces the snapshot when anything changed and tells every listener. */
  private publish(change: {
    earthquakes?: readonly EarthquakeEvent[];
    status?: Partial<EarthquakeFeedStatus>;
    dataMode?: DataMode;
  }): void {
    const previous = this.snapshot;
    const earthquakes = change.earthquakes ?? previous.earthquakes;
    const merged: EarthquakeFeedStatus = { ...previous.feedStatus, ...change.status, displayedCount: earthquakes.length };
    merged.isStale = isStaleAt(merged, this.clock.now());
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
    this.publish({ status: refillStatus.loading() });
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
    this.publish({ status: refillStatus.failed(utcStamp(this.clock.now()), message) });
  }

  private applyHistory(items: readonly P2PQuakeItem[]): void {
    const fetchedMs = this.clock.now();
    const fetched = utcStamp(fetchedMs);
    const stamp = { path: "history", receivedAt: fetched, normalizedAt: null } as const;
    this.receive(
      { source: "history", items, stamp, records: stampDelivery(normalizeP2PQuakeItems(items, fetchedMs), stamp) },
      {
        empty: refillStatus.failed(fetched, EMPTY_HISTORY_MESSAGE, fetched),
        reflected: (reflected) => refillStatus.reflected(fetched, reflected),
      },
    );
  }

  // -------------------------------------------------------------------------
  // The road of a delivery

  /** A socket item, an injected batch or ready-made records: one socket delivery received at `received`. */
  private receiveLive(
    source: "websocket" | "test",
    received: IsoInstant,
    arrival: { items: readonly P2PQuakeItem[] } | { records: readonly EarthquakeEvent[] },
  ): void {
    let items: readonly P2PQuakeItem[] | null = null;
    let records: readonly EarthquakeEvent[];
    let normalized: IsoInstant | null = null;
    if ("items" in arrival) {
      const normalizedMs = this.clock.now();
      items = arrival.items;
      normalized = utcStamp(normalizedMs);
      records = normalizeP2PQuakeItems(items, normalizedMs);
    } else {
      records = arrival.records;
    }
    const stamp = { path: "websocket", receivedAt: received, normalizedAt: normalized } as const;
    const raw = items === null ? {} : rawItemStatus(items, received);
    this.receive(
      { source, items, stamp, records: stampDelivery(records, stamp) },
      {
        // A socket item is seen even when it yields nothing; an injection that yields nothing changes nothing.
        empty: source === "websocket" ? raw : null,
        reflected: (reflected, inList) => ({
          ...raw,
          ...liveReflectedStatus(received, reflected, inList[0].realtimeMetrics ?? null),
        }),
      },
    );
  }

  /** Logs the delivery's arrival, then, when it holds records, puts them into the list. */
  private receive(delivery: Delivery, status: DeliveryStatus): void {
    const { receivedAt, normalizedAt } = delivery.stamp;
    logEarthquakeFeedStage("arrived", delivery, receivedAt);
    if (delivery.records.length === 0) {
      if (status.empty) this.publish({ status: status.empty });
      return;
    }
    logEarthquakeFeedStage("normalized", delivery, normalizedAt ?? receivedAt);
    const reflected = utcStamp(this.clock.now());
    const records = withStateUpdate(delivery.records, reflected);
    logEarthquakeFeedStage("reflected", { ...delivery, records }, reflected);
    this.publish({ earthquakes: this.mergeIntoList(records), status: status.reflected(reflected, records) });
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
    this.publish({ status: socketStatus.connecting(reconnecting) });
    this.closeSocket();
    const generation = this.socketGeneration;
    const current = (): boolean => !this.stopped && generation === this.socketGeneration;
    this.socket = openP2PQuakeSocket(
      {
        onOpen: () => current() && this.handleOpen(),
        onMessage: (item, receivedAt) => current() && this.receiveLive("websocket", receivedAt, { items: [item] }),
        onClose: () => current() && this.handleClose(),
        onError: (message) => current() && this.handleSocketError(message),
      },
      { url: this.endpoints().p2pquakeWs, WebSocket: this.webSocket, now: () => this.clock.now() },
    );
  }

  private handleOpen(): void {
    const endedReconnection = this.consecutiveCloses > 0;
    this.consecutiveCloses = 0;
    this.publish({ status: socketStatus.connected() });
    if (endedReconnection) this.runRefill();
  }

  private handleClose(): void {
    this.socket = null;
    this.consecutiveCloses += 1;
    this.publish({ status: socketStatus.retrying() });
    this.runRefill();
    if (this.reconnectTimer !== null) this.clock.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = this.clock.setTimeout(() => this.connect(), reconnectDelayMs(this.consecutiveCloses));
  }

  private handleSocketError(message: string): void {
    this.publish({ status: socketStatus.error(message) });
  }
}

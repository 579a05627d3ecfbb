// The domestic earthquake list: filled from the P2PQuake history, kept live by
// the realtime socket, and reconciled with the history after every drop, after
// each live JMA report and once a minute, so that nothing relayed in a gap (or
// lost on a silently dead link) stays missing. A plain object with idempotent
// start/stop; it publishes a whole new snapshot on every change and never
// edits a published value.

import { serviceEndpoints, type ServiceEndpoints } from "../bridge/endpoints";
import {
  utcStamp,
  type DataMode,
  type EarthquakeEvent,
  type EarthquakeFeedStatus,
  type IsoInstant,
} from "../model/records";
import { DEMO_EARTHQUAKES, DEMO_MONITOR_STATUS } from "../demo/demoData";
import { logEarthquakeFeedStage, logSilentSocket } from "./earthquakeFeedLog";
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
import {
  AFTER_LIVE_REPORT_MS,
  hasReadEnough,
  historyPage,
  isLiveJmaReport,
  RECONCILE_PERIOD_MS,
  refillRetryDelayMs,
  RequestBudget,
  SOCKET_SILENCE_LIMIT_MS,
  STABLE_CONNECTION_MS,
} from "./feedSchedule";
import { mergeEarthquakeLists } from "./mergeEvents";
import { normalizeP2PQuakeItems, type P2PQuakeItem } from "./p2pquakeNormalize";
import {
  fetchP2PQuakeHistory,
  openP2PQuakeSocket,
  P2PQuakeClientError,
  type P2PQuakeSocketHandle,
  type WebSocketConstructorLike,
} from "./p2pquakeTransport";
import { BoundedSet } from "../model/boundedSet";
import { Listeners } from "../model/listeners";
import { writeEarthquakeFeedRecord } from "../logging/realtimeLog";

// @option how often staleness, the socket watchdog and due refills are checked.
export const STATUS_CLOCK_MS = 1_000;
// Ids read by complete refills, kept to know where the next refill may stop.
const KNOWN_IDS_KEPT = 2_000;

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
  /**
   * The service has answered a history read since live mode began (with records or an empty
   * list); always true in dummy mode. What the first read brings is the start, not news.
   */
  historyRead: boolean;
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

/**
 * One record per history item, newest first. Unlike a batch normalisation it
 * keeps every report of an earthquake, so that the merge counts each one.
 */
function historyRecords(items: readonly P2PQuakeItem[], normalizedMs: number): EarthquakeEvent[] {
  return items.flatMap((item) => normalizeP2PQuakeItems([item], normalizedMs));
}

/** Paging may return an item twice when new ones arrive between pages. */
function uniqueById(items: readonly P2PQuakeItem[]): P2PQuakeItem[] {
  const seen = new Set<unknown>();
  return items.filter((item) => {
    if (item.id === undefined || item.id === null) return true;
    if (seen.has(item.id)) return false;
    seen.add(item.id);
    return true;
  });
}

export class EarthquakeFeed {
  private readonly endpointsOverride: EarthquakeFeedOptions["endpoints"];
  private readonly clock: FeedClock;
  private readonly webSocket: WebSocketConstructorLike | null | undefined;
  private readonly fetchImpl: typeof fetch | undefined;
  private readonly listeners = new Listeners<EarthquakeFeedSnapshot>();

  private mode: DataMode;
  private snapshot: EarthquakeFeedSnapshot;
  private running = false;
  private stopped = true;
  private refill: AbortController | null = null;
  // When the next refill should start (null: none wanted); failures push it to the retry instant.
  private refillDueMs: number | null = null;
  private refillRetryAtMs = 0;
  private consecutiveRefillFailures = 0;
  private readonly requestBudget = new RequestBudget();
  private readonly knownIds = new BoundedSet<unknown>(KNOWN_IDS_KEPT);
  private socket: P2PQuakeSocketHandle | null = null;
  private socketGeneration = 0;
  private socketLifeMs = 0;
  private socketOpenSinceMs: number | null = null;
  private reconnectTimer: TimerHandle | null = null;
  private statusTimer: TimerHandle | null = null;
  // Closes since the connection last proved itself (stayed up a while or delivered a frame).
  private consecutiveCloses = 0;

  constructor(options: EarthquakeFeedOptions = {}) {
    this.mode = options.dataMode ?? "live";
    this.endpointsOverride = options.endpoints;
    this.clock = options.clock ?? systemClock;
    this.webSocket = options.WebSocket;
    this.fetchImpl = options.fetch;
    // Live mode never shows the imagined demo morning: an empty list says plainly
    // that nothing has been received yet.
    const initial = this.mode === "dummy" ? DEMO_EARTHQUAKES : [];
    const status = earthquakeFeedStatus(this.mode, { displayedCount: initial.length });
    this.snapshot = {
      earthquakes: initial,
      feedStatus: { ...status, isStale: isStaleAt(status, this.clock.now()) },
      dataMode: this.mode,
      historyRead: this.mode === "dummy",
    };
  }

  // -------------------------------------------------------------------------
  // Public surface

  // Bound once, so a subscriber such as useSyncExternalStore sees the same
  // functions on every render and does not resubscribe each time.
  getSnapshot = (): EarthquakeFeedSnapshot => this.snapshot;

  subscribe = (listener: EarthquakeFeedListener): (() => void) => this.listeners.add(listener);

  /** Begins the current mode's work; calling it again does nothing. */
  start(): void {
    if (this.running) return;
    this.running = true;
    this.statusTimer = this.clock.setInterval(() => this.tick(), STATUS_CLOCK_MS);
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
      this.knownIds.clear();
      this.publish({
        earthquakes: DEMO_EARTHQUAKES,
        status: earthquakeFeedStatus("dummy", { lastFetchedAt: DEMO_MONITOR_STATUS.lastFetchedAt }),
        dataMode: "dummy",
        historyRead: true,
      });
      return;
    }
    this.publish({
      earthquakes: [],
      status: { dataMode: "live", sourceLabel: LIVE_SOURCE_LABEL },
      dataMode: "live",
      historyRead: false,
    });
    if (this.running) this.enterLive();
  }

  /** Ready-made records, treated as a socket delivery received now. */
  injectTestEarthquakeEvents(records: readonly EarthquakeEvent[]): void {
    this.receiveLive("test", utcStamp(this.clock.now()), { records: Array.isArray(records) ? records : [] });
  }

  /** Raw service items, treated as one socket delivery received now. */
  injectTestP2PQuakeItems(items: readonly P2PQuakeItem[]): void {
    this.receiveLive("test", utcStamp(this.clock.now()), {
      items: (Array.isArray(items) ? items : []).filter(isRecordObject),
    });
  }

  // -------------------------------------------------------------------------
  // Publishing

  /** Replaces the snapshot when anything changed and tells every listener. */
  private publish(change: {
    earthquakes?: readonly EarthquakeEvent[];
    status?: Partial<EarthquakeFeedStatus>;
    dataMode?: DataMode;
    historyRead?: boolean;
  }): void {
    const previous = this.snapshot;
    const earthquakes = change.earthquakes ?? previous.earthquakes;
    const merged: EarthquakeFeedStatus = {
      ...previous.feedStatus,
      ...change.status,
      displayedCount: earthquakes.length,
    };
    merged.isStale = isStaleAt(merged, this.clock.now());
    const statusChanged = (Object.keys(merged) as (keyof EarthquakeFeedStatus)[]).some(
      (key) => merged[key] !== previous.feedStatus[key],
    );
    const dataMode = change.dataMode ?? previous.dataMode;
    const historyRead = change.historyRead ?? previous.historyRead;
    const same =
      !statusChanged &&
      earthquakes === previous.earthquakes &&
      dataMode === previous.dataMode &&
      historyRead === previous.historyRead;
    if (same) return;
    this.snapshot = { earthquakes, feedStatus: statusChanged ? merged : previous.feedStatus, dataMode, historyRead };
    this.listeners.notify(this.snapshot);
  }

  // -------------------------------------------------------------------------
  // Modes and the clock

  private enterLive(): void {
    this.stopped = false;
    this.consecutiveCloses = 0;
    this.consecutiveRefillFailures = 0;
    this.refillRetryAtMs = 0;
    this.requestRefill(this.clock.now());
    this.connect();
  }

  private leaveLive(): void {
    this.stopped = true;
    this.refillDueMs = null;
    if (this.reconnectTimer !== null) this.clock.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.closeSocket();
    const refill = this.refill;
    this.refill = null;
    refill?.abort();
    if (refill) this.publish({ status: { isLoading: false } });
  }

  /** Every second: staleness, the socket's health, and any refill that has fallen due. */
  private tick(): void {
    this.publish({});
    if (this.stopped) return;
    const now = this.clock.now();
    if (this.socket !== null && now - this.socketLifeMs >= SOCKET_SILENCE_LIMIT_MS) {
      // A half-open link looks connected forever; treat the silence as a drop.
      logSilentSocket(utcStamp(now), now - this.socketLifeMs);
      this.closeSocket();
      this.handleClose();
    } else if (this.socketOpenSinceMs !== null && now - this.socketOpenSinceMs >= STABLE_CONNECTION_MS) {
      this.consecutiveCloses = 0;
    }
    this.startDueRefill();
  }

  // -------------------------------------------------------------------------
  // History refill

  /** Wants a refill no later than `atMs`, but never before a pending retry. */
  private requestRefill(atMs: number): void {
    const at = Math.max(atMs, this.refillRetryAtMs);
    this.refillDueMs = this.refillDueMs === null ? at : Math.min(this.refillDueMs, at);
    this.startDueRefill();
  }

  /** Starts the due refill when the request budget allows; else the clock tries again. */
  private startDueRefill(): void {
    if (this.stopped || this.refillDueMs === null || this.clock.now() < this.refillDueMs) return;
    if (!this.requestBudget.take(this.clock.now())) return;
    this.refillDueMs = null;
    // A newer refill supersedes one in flight.
    this.refill?.abort();
    const controller = new AbortController();
    this.refill = controller;
    this.publish({ status: refillStatus.loading() });
    void this.completeRefill(controller);
  }

  /** Reads pages back until `hasReadEnough`, then puts everything read into the list. */
  private async completeRefill(controller: AbortController): Promise<void> {
    const read: P2PQuakeItem[] = [];
    // What the list would hold with the pages read so far, to know when older pages cannot matter.
    let tentative: readonly EarthquakeEvent[] = this.snapshot.earthquakes;
    let failure: unknown = null;
    let complete = false;
    for (let index = 0; ; index += 1) {
      // The first page's request was spent when the refill started.
      if (index > 0 && !this.requestBudget.take(this.clock.now())) break;
      let page: P2PQuakeItem[];
      try {
        page = await fetchP2PQuakeHistory({
          ...historyPage(index),
          signal: controller.signal,
          apiBase: this.endpoints().p2pquakeApi,
          fetch: this.fetchImpl,
          now: () => this.clock.now(),
        });
      } catch (error) {
        // A superseded or cancelled refill leaves everything to its successor.
        if (this.refill !== controller) return;
        failure = error;
        break;
      }
      if (this.refill !== controller) return;
      read.push(...page);
      tentative = mergeEarthquakeLists(tentative, [...historyRecords(page, this.clock.now())].reverse());
      if (hasReadEnough({ page, index, knownIds: this.knownIds, list: tentative })) {
        complete = true;
        break;
      }
    }
    this.refill = null;
    if (failure !== null && read.length === 0) {
      this.publishRefillFailure(failure instanceof P2PQuakeClientError ? failure.message : HISTORY_FAILURE_MESSAGE);
      this.scheduleRetry(failure);
      return;
    }
    try {
      this.applyHistory(uniqueById(read));
    } catch (error) {
      writeEarthquakeFeedRecord("error", { stage: "refill-not-applied", error });
      this.publishRefillFailure(HISTORY_FAILURE_MESSAGE);
      this.scheduleRetry(error);
      return;
    }
    if (failure !== null) {
      // What was read is in the list; the rest is read again from the top after the retry delay.
      this.scheduleRetry(failure);
    } else if (complete) {
      this.remember(read);
      this.consecutiveRefillFailures = 0;
      this.refillRetryAtMs = 0;
      this.requestRefill(this.clock.now() + RECONCILE_PERIOD_MS);
    } else {
      // Out of budget half-way: read again from the top as soon as the budget allows.
      this.requestRefill(this.clock.now());
    }
  }

  private scheduleRetry(failure: unknown): void {
    this.consecutiveRefillFailures += 1;
    const status = failure instanceof P2PQuakeClientError ? failure.status : undefined;
    this.refillRetryAtMs = this.clock.now() + refillRetryDelayMs(this.consecutiveRefillFailures, status);
    this.refillDueMs = this.refillRetryAtMs;
  }

  private remember(items: readonly P2PQuakeItem[]): void {
    for (const item of items) this.knownIds.add(item.id);
  }

  private publishRefillFailure(message: string): void {
    this.publish({ status: refillStatus.failed(utcStamp(this.clock.now()), message) });
  }

  private applyHistory(items: readonly P2PQuakeItem[]): void {
    const fetchedMs = this.clock.now();
    const fetched = utcStamp(fetchedMs);
    const stamp = { path: "history", receivedAt: fetched, normalizedAt: null } as const;
    this.receive(
      { source: "history", items, stamp, records: stampDelivery(historyRecords(items, fetchedMs), stamp) },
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
    // Published with what it brought, so a reader sees the first read and its records at once.
    const historyRead = delivery.source === "history" ? true : undefined;
    if (delivery.records.length === 0) {
      if (status.empty) this.publish({ status: status.empty, historyRead });
      return;
    }
    logEarthquakeFeedStage("normalized", delivery, normalizedAt ?? receivedAt);
    const reflected = utcStamp(this.clock.now());
    const records = withStateUpdate(delivery.records, reflected);
    logEarthquakeFeedStage("reflected", { ...delivery, records }, reflected);
    // The merge folds in order: oldest first, so that each later report updates the one before.
    const oldestFirst = [...records].reverse();
    this.publish({
      earthquakes: this.mergeIntoList(oldestFirst),
      status: status.reflected(reflected, records),
      historyRead,
    });
  }

  /** The merge, computed from the list as it is now. */
  private mergeIntoList(records: readonly EarthquakeEvent[]): EarthquakeEvent[] {
    return mergeEarthquakeLists(this.snapshot.earthquakes, records);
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
    this.socketOpenSinceMs = null;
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
    this.socketLifeMs = this.clock.now();
    this.socket = openP2PQuakeSocket(
      {
        onOpen: () => current() && this.handleOpen(),
        onFrame: () => current() && this.handleFrame(),
        onMessage: (item, receivedAt) => current() && this.handleSocketItem(item, receivedAt),
        onClose: () => current() && this.handleClose(),
        onError: (message) => current() && this.handleSocketError(message),
      },
      { url: this.endpoints().p2pquakeWs, WebSocket: this.webSocket, now: () => this.clock.now() },
    );
  }

  private handleOpen(): void {
    // The close count is kept until the connection proves itself (tick, handleFrame):
    // a server that accepts and drops at once must not reset the delay each time.
    this.socketLifeMs = this.clock.now();
    this.socketOpenSinceMs = this.clock.now();
    this.publish({ status: socketStatus.connected() });
    if (this.consecutiveCloses > 0) this.requestRefill(this.clock.now());
  }

  private handleFrame(): void {
    this.socketLifeMs = this.clock.now();
    this.consecutiveCloses = 0;
  }

  private handleSocketItem(item: P2PQuakeItem, receivedAt: IsoInstant): void {
    this.receiveLive("websocket", receivedAt, { items: [item] });
    // The list shows history records only: fetch the report's history copy soon.
    if (isLiveJmaReport(item)) this.requestRefill(this.clock.now() + AFTER_LIVE_REPORT_MS);
  }

  private handleClose(): void {
    this.socket = null;
    this.socketOpenSinceMs = null;
    this.consecutiveCloses += 1;
    this.publish({ status: socketStatus.retrying() });
    this.requestRefill(this.clock.now());
    if (this.reconnectTimer !== null) this.clock.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = this.clock.setTimeout(() => this.connect(), reconnectDelayMs(this.consecutiveCloses));
  }

  private handleSocketError(message: string): void {
    this.publish({ status: socketStatus.error(message) });
  }
}

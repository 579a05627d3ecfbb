// Overseas earthquakes of M4.5 and above from the last day: polled from the
// USGS real-time summary every 5 minutes on a fixed period, or the demo list
// in dummy mode. A plain object with idempotent start/stop; it publishes a
// whole new snapshot on every change and never edits a published value.
//
// Live mode never shows the demo list: before the first answer the list is
// empty, and a failed or empty fetch keeps the last list the service gave
// (status "fallback" with the reason), so no imagined earthquake is ever
// presented as overseas news.

import type { ServiceEndpoints } from "../bridge/endpoints";
import { DEMO_WORLD_EARTHQUAKES } from "../demo/demoData";
import { utcStamp, type DataMode, type WorldEarthquake, type WorldFeedStatus } from "../model/records";
import { STATUS_CLOCK_MS, systemClock, type FeedClock } from "./earthquakeFeed";
import { fetchUsgsSummary, USGSClientError } from "./usgsTransport";
import { WORLD_EMPTY_MESSAGE, WORLD_FAILURE_MESSAGE, worldFeedStatus, type WorldFetchState } from "./worldFeedStatus";
import { findSignificantEvent, parseUsgsFeed, worldIdentity } from "./worldNormalize";

// @option poll period.
export const WORLD_POLL_MS = 300_000;
// @option a manual refresh sooner than this after the last accepted one is ignored.
export const WORLD_MANUAL_REFRESH_SPACING_MS = 10_000;

export interface WorldFeedOptions {
  dataMode?: DataMode;
  endpoints?: Pick<ServiceEndpoints, "usgs">;
  clock?: FeedClock;
  fetch?: typeof fetch;
}

export interface WorldFeedSnapshot {
  /** Newest first. */
  worldEarthquakes: readonly WorldEarthquake[];
  worldStatus: WorldFeedStatus;
  /** A large earthquake that appeared since the previous successful fetch; null otherwise. */
  latestSignificantEvent: WorldEarthquake | null;
  dataMode: DataMode;
}

export type WorldFeedListener = (snapshot: WorldFeedSnapshot) => void;

const NO_EARTHQUAKES: readonly WorldEarthquake[] = Object.freeze([]);

function initialState(dataMode: DataMode): WorldFetchState {
  return {
    dataMode,
    sourceKind: dataMode === "live" ? "live" : "dummy",
    isLoading: false,
    errorMessage: null,
    lastFetchedAt: null,
    lastSuccessfulFetchedAt: null,
    nextRefreshAt: null,
  };
}

export class WorldFeed {
  private readonly endpoints: WorldFeedOptions["endpoints"];
  private readonly clock: FeedClock;
  private readonly fetchImpl: typeof fetch | undefined;
  private readonly listeners = new Set<WorldFeedListener>();

  private state: WorldFetchState;
  private list: readonly WorldEarthquake[];
  private significant: WorldEarthquake | null = null;
  /** Identities of every record of every successful fetch; empty until the first one. */
  private seen = new Set<string>();
  private hasSucceeded = false;
  private snapshot: WorldFeedSnapshot;
  private running = false;
  private pollTimer: unknown = null;
  private pollStartedMs = 0;
  private statusTimer: unknown = null;
  private inFlight: AbortController | null = null;
  private lastManualRefreshMs: number | null = null;

  constructor(options: WorldFeedOptions = {}) {
    this.endpoints = options.endpoints;
    this.clock = options.clock ?? systemClock;
    this.fetchImpl = options.fetch;
    const mode = options.dataMode ?? "live";
    this.state = initialState(mode);
    this.list = mode === "dummy" ? DEMO_WORLD_EARTHQUAKES : NO_EARTHQUAKES;
    this.snapshot = this.buildSnapshot();
  }

  // -------------------------------------------------------------------------
  // Public surface

  // Bound once, so a subscriber such as useSyncExternalStore sees the same functions on every render.
  getSnapshot = (): WorldFeedSnapshot => this.snapshot;

  subscribe = (listener: WorldFeedListener): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Begins the current mode's work; calling it again does nothing. */
  start(): void {
    if (this.running) return;
    this.running = true;
    this.statusTimer = this.clock.setInterval(() => this.publish(), STATUS_CLOCK_MS);
    if (this.state.dataMode === "live") this.startPolling();
  }

  /** Cancels the timers and any fetch; calling it again does nothing. */
  stop(): void {
    if (!this.running) return;
    this.running = false;
    if (this.statusTimer !== null) this.clock.clearInterval(this.statusTimer);
    this.statusTimer = null;
    this.stopPolling();
    this.publish();
  }

  /** A manual refresh: a fetch now in live mode (at most one per spacing), the demo list again in dummy mode. */
  refresh = (): void => {
    if (this.state.dataMode === "dummy") {
      this.enterDummy();
      return;
    }
    const now = this.clock.now();
    if (this.lastManualRefreshMs !== null && now - this.lastManualRefreshMs < WORLD_MANUAL_REFRESH_SPACING_MS) return;
    this.lastManualRefreshMs = now;
    if (this.running) this.fetchNow();
  };

  setDataMode(mode: DataMode): void {
    if (mode === this.state.dataMode) return;
    if (mode === "dummy") {
      // A later return to live mode starts afresh: what it finds then is not news.
      this.seen = new Set();
      this.hasSucceeded = false;
      this.enterDummy();
      return;
    }
    this.stopPolling();
    this.state = initialState("live");
    this.list = NO_EARTHQUAKES;
    this.significant = null;
    this.publish();
    if (this.running) this.startPolling();
  }

  // -------------------------------------------------------------------------
  // Publishing

  private buildSnapshot(): WorldFeedSnapshot {
    return {
      worldEarthquakes: this.list,
      worldStatus: worldFeedStatus(this.state, this.list.length, this.clock.now()),
      latestSignificantEvent: this.significant,
      dataMode: this.state.dataMode,
    };
  }

  /** Publishes when the list, the event or any status field changed; the clock tick calls it every second. */
  private publish(): void {
    const previous = this.snapshot;
    const next = this.buildSnapshot();
    const statusChanged = (Object.keys(next.worldStatus) as (keyof WorldFeedStatus)[]).some(
      (key) => next.worldStatus[key] !== previous.worldStatus[key],
    );
    const unchanged =
      !statusChanged &&
      next.worldEarthquakes === previous.worldEarthquakes &&
      next.latestSignificantEvent === previous.latestSignificantEvent &&
      next.dataMode === previous.dataMode;
    if (unchanged) return;
    this.snapshot = { ...next, worldStatus: statusChanged ? next.worldStatus : previous.worldStatus };
    for (const listener of [...this.listeners]) listener(this.snapshot);
  }

  // -------------------------------------------------------------------------
  // Dummy mode

  private enterDummy(): void {
    this.stopPolling();
    this.state = initialState("dummy");
    this.list = DEMO_WORLD_EARTHQUAKES;
    this.significant = null;
    this.publish();
  }

  // -------------------------------------------------------------------------
  // Live polling

  /** One fetch now, then one every period; the period does not wait for a slow fetch. */
  private startPolling(): void {
    this.stopPolling();
    this.pollStartedMs = this.clock.now();
    this.pollTimer = this.clock.setInterval(() => this.fetchNow(), WORLD_POLL_MS);
    this.fetchNow();
  }

  private stopPolling(): void {
    if (this.pollTimer !== null) this.clock.clearInterval(this.pollTimer);
    this.pollTimer = null;
    const fetching = this.inFlight;
    this.inFlight = null;
    fetching?.abort();
    if (fetching) this.state = { ...this.state, isLoading: false };
  }

  /**
   * When the period fires next. Failures keep the same period, so the
   * announced instant is the one the next fetch really comes at.
   */
  private nextTickAt(nowMs: number): string {
    const ticks = Math.floor((nowMs - this.pollStartedMs) / WORLD_POLL_MS) + 1;
    return utcStamp(this.pollStartedMs + ticks * WORLD_POLL_MS);
  }

  private fetchNow(): void {
    // A newer fetch supersedes one in flight.
    this.inFlight?.abort();
    const controller = new AbortController();
    this.inFlight = controller;
    // The last error stays until this fetch ends: while every fetch fails, the panel keeps saying why.
    this.state = { ...this.state, isLoading: true };
    this.publish();
    void this.completeFetch(controller);
  }

  private async completeFetch(controller: AbortController): Promise<void> {
    let records: WorldEarthquake[];
    try {
      const summary = await fetchUsgsSummary(controller.signal, { base: this.endpoints?.usgs, fetch: this.fetchImpl });
      if (this.inFlight !== controller) return;
      records = parseUsgsFeed(summary);
    } catch (error) {
      // A cancelled or superseded fetch changes nothing.
      if (this.inFlight !== controller) return;
      this.inFlight = null;
      this.fail(error instanceof USGSClientError ? error.message : WORLD_FAILURE_MESSAGE);
      return;
    }
    this.inFlight = null;
    if (records.length === 0) {
      this.fail(WORLD_EMPTY_MESSAGE);
      return;
    }
    // Earthquakes already listed at the first answer are not news.
    this.significant = this.hasSucceeded ? findSignificantEvent(records, this.seen) : null;
    for (const record of records) this.seen.add(worldIdentity(record));
    this.hasSucceeded = true;
    this.list = Object.freeze(records);
    const nowMs = this.clock.now();
    const fetchedAt = utcStamp(nowMs);
    this.state = {
      ...this.state,
      sourceKind: "live",
      isLoading: false,
      errorMessage: null,
      lastFetchedAt: fetchedAt,
      lastSuccessfulFetchedAt: fetchedAt,
      nextRefreshAt: this.nextTickAt(nowMs),
    };
    this.publish();
  }

  /** A failure or an empty answer: the last list stays, marked as fallback with the reason. */
  private fail(message: string): void {
    const nowMs = this.clock.now();
    this.state = {
      ...this.state,
      sourceKind: "fallback",
      isLoading: false,
      errorMessage: message,
      lastFetchedAt: utcStamp(nowMs),
      nextRefreshAt: this.nextTickAt(nowMs),
    };
    this.publish();
  }
}

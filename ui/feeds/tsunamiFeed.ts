// The tsunami bulletin in force: polled from the P2PQuake history every 30 s
// on a fixed period, or one of the demo bulletins in dummy mode. A plain
// object with idempotent start/stop; it publishes a whole new snapshot on
// every change and never edits a published value.
//
// Request budget: the service allows 60 history requests a minute per address.
// The earthquake feed spends at most 20; this feed spends 2 on its period plus
// at most 12 manual refreshes (5 s apart), so the two stay well inside it.

import type { ServiceEndpoints } from "../bridge/endpoints";
import { DEMO_TSUNAMI_BULLETINS, isTsunamiDemoScenario, type TsunamiDemoScenario } from "../demo/demoData";
import { utcStamp, type DataMode, type TsunamiFeedStatus, type TsunamiStatus } from "../model/records";
import { STATUS_CLOCK_MS, systemClock, type FeedClock } from "./earthquakeFeed";
import { TSUNAMI_FAILURE_MESSAGE, tsunamiFeedStatus, type TsunamiFetchState } from "./tsunamiFeedStatus";
import { noTsunamiBulletin, normalizeTsunamiItems } from "./tsunamiNormalize";
import { fetchTsunamiHistory, TsunamiClientError, TSUNAMI_ITEMS_PER_REQUEST } from "./tsunamiTransport";

// @option poll period in seconds.
export const TSUNAMI_POLL_SECONDS = 30;
// @option a manual refresh sooner than this after the last accepted one is ignored.
export const MANUAL_REFRESH_SPACING_MS = 5_000;

export interface TsunamiFeedOptions {
  dataMode?: DataMode;
  /** Poll period in seconds. */
  pollIntervalSeconds?: number;
  endpoints?: Pick<ServiceEndpoints, "p2pquakeApi">;
  clock?: FeedClock;
  fetch?: typeof fetch;
}

export interface TsunamiFeedSnapshot {
  tsunami: TsunamiStatus;
  tsunamiStatus: TsunamiFeedStatus;
  dummyScenario: TsunamiDemoScenario;
}

export type TsunamiFeedListener = (snapshot: TsunamiFeedSnapshot) => void;

const INITIAL_SCENARIO: TsunamiDemoScenario = "advisory";

function dummyState(scenario: TsunamiDemoScenario): TsunamiFetchState {
  return {
    dataMode: "dummy",
    displayedDataMode: "dummy",
    dummyScenario: scenario,
    isLoading: false,
    errorMessage: null,
    lastFetchedAt: DEMO_TSUNAMI_BULLETINS[scenario].updatedAt,
    lastSuccessfulFetchedAt: null,
    nextRefreshAt: null,
  };
}

/**
 * Live mode shows no demo bulletin: until the service answers, the record is
 * the no-bulletin placeholder and the status says that nothing was fetched yet.
 */
function liveState(scenario: TsunamiDemoScenario): TsunamiFetchState {
  return { ...dummyState(scenario), dataMode: "live", lastFetchedAt: null };
}

export class TsunamiFeed {
  private readonly pollMs: number;
  private readonly endpoints: TsunamiFeedOptions["endpoints"];
  private readonly clock: FeedClock;
  private readonly fetchImpl: typeof fetch | undefined;
  private readonly listeners = new Set<TsunamiFeedListener>();

  private state: TsunamiFetchState;
  private record: TsunamiStatus;
  private snapshot: TsunamiFeedSnapshot;
  private running = false;
  private pollTimer: unknown = null;
  private statusTimer: unknown = null;
  private inFlight: AbortController | null = null;
  private lastManualRefreshMs: number | null = null;

  constructor(options: TsunamiFeedOptions = {}) {
    const seconds = options.pollIntervalSeconds ?? TSUNAMI_POLL_SECONDS;
    this.pollMs = Number.isFinite(seconds) && seconds > 0 ? seconds * 1000 : TSUNAMI_POLL_SECONDS * 1000;
    this.endpoints = options.endpoints;
    this.clock = options.clock ?? systemClock;
    this.fetchImpl = options.fetch;
    if ((options.dataMode ?? "live") === "dummy") {
      this.state = dummyState(INITIAL_SCENARIO);
      this.record = DEMO_TSUNAMI_BULLETINS[INITIAL_SCENARIO];
    } else {
      this.state = liveState(INITIAL_SCENARIO);
      this.record = noTsunamiBulletin(this.clock.now());
    }
    this.snapshot = this.buildSnapshot();
  }

  // -------------------------------------------------------------------------
  // Public surface

  // Bound once, so a subscriber such as useSyncExternalStore sees the same functions on every render.
  getSnapshot = (): TsunamiFeedSnapshot => this.snapshot;

  subscribe = (listener: TsunamiFeedListener): (() => void) => {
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

  /** A manual refresh: a fetch now in live mode (at most one per spacing), the demo record again in dummy mode. */
  refresh(): void {
    if (this.state.dataMode === "dummy") {
      this.applyScenario(this.state.dummyScenario as TsunamiDemoScenario);
      return;
    }
    const now = this.clock.now();
    if (this.lastManualRefreshMs !== null && now - this.lastManualRefreshMs < MANUAL_REFRESH_SPACING_MS) return;
    this.lastManualRefreshMs = now;
    if (this.running) this.fetchNow();
  }

  /** Unknown names are ignored: the scenario stays as it is. */
  setDummyScenario(name: string): void {
    if (!isTsunamiDemoScenario(name)) return;
    if (this.state.dataMode === "dummy") {
      this.applyScenario(name);
      return;
    }
    this.state = { ...this.state, dummyScenario: name };
    this.publish();
    if (this.running) this.startPolling();
  }

  setDataMode(mode: DataMode): void {
    if (mode === this.state.dataMode) return;
    if (mode === "dummy") {
      this.applyScenario(this.state.dummyScenario as TsunamiDemoScenario);
      return;
    }
    this.stopPolling();
    this.state = liveState(this.state.dummyScenario as TsunamiDemoScenario);
    this.record = noTsunamiBulletin(this.clock.now());
    this.publish();
    if (this.running) this.startPolling();
  }

  // -------------------------------------------------------------------------
  // Publishing

  private buildSnapshot(): TsunamiFeedSnapshot {
    return {
      tsunami: this.record,
      tsunamiStatus: tsunamiFeedStatus(this.state, this.record, this.clock.now()),
      dummyScenario: this.state.dummyScenario as TsunamiDemoScenario,
    };
  }

  /** Publishes when the record or any status field changed; the clock tick calls it every second. */
  private publish(): void {
    const previous = this.snapshot;
    const next = this.buildSnapshot();
    const statusChanged = (Object.keys(next.tsunamiStatus) as (keyof TsunamiFeedStatus)[]).some(
      (key) => next.tsunamiStatus[key] !== previous.tsunamiStatus[key],
    );
    if (!statusChanged && next.tsunami === previous.tsunami && next.dummyScenario === previous.dummyScenario) return;
    this.snapshot = { ...next, tsunamiStatus: statusChanged ? next.tsunamiStatus : previous.tsunamiStatus };
    for (const listener of [...this.listeners]) listener(this.snapshot);
  }

  // -------------------------------------------------------------------------
  // Dummy mode

  private applyScenario(scenario: TsunamiDemoScenario): void {
    this.stopPolling();
    this.state = dummyState(scenario);
    this.record = DEMO_TSUNAMI_BULLETINS[scenario];
    this.publish();
  }

  // -------------------------------------------------------------------------
  // Live polling

  /** One fetch now, then one every period; the period does not wait for a slow fetch. */
  private startPolling(): void {
    this.stopPolling();
    this.pollTimer = this.clock.setInterval(() => this.fetchNow(), this.pollMs);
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
    let record: TsunamiStatus;
    try {
      const items = await fetchTsunamiHistory({
        limit: TSUNAMI_ITEMS_PER_REQUEST,
        signal: controller.signal,
        apiBase: this.endpoints?.p2pquakeApi,
        fetch: this.fetchImpl,
      });
      if (this.inFlight !== controller) return;
      record = normalizeTsunamiItems(items, this.clock.now());
    } catch (error) {
      // A cancelled or superseded fetch changes nothing.
      if (this.inFlight !== controller) return;
      this.inFlight = null;
      const nowMs = this.clock.now();
      this.state = {
        ...this.state,
        isLoading: false,
        lastFetchedAt: utcStamp(nowMs),
        errorMessage: error instanceof TsunamiClientError ? error.message : TSUNAMI_FAILURE_MESSAGE,
        nextRefreshAt: utcStamp(nowMs + this.pollMs),
      };
      this.publish();
      return;
    }
    this.inFlight = null;
    const nowMs = this.clock.now();
    const fetchedAt = utcStamp(nowMs);
    // Replaced even when unchanged: every successful poll is a publication.
    this.record = record;
    this.state = {
      ...this.state,
      isLoading: false,
      displayedDataMode: "live",
      lastFetchedAt: fetchedAt,
      lastSuccessfulFetchedAt: fetchedAt,
      errorMessage: null,
      nextRefreshAt: utcStamp(nowMs + this.pollMs),
    };
    this.publish();
  }
}

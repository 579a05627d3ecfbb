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
import { systemClock, type FeedClock } from "./earthquakeFeed";
import { PolledFeed } from "./polledFeed";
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

function pollPeriodMs(seconds: number | undefined): number {
  const given = seconds ?? TSUNAMI_POLL_SECONDS;
  return Number.isFinite(given) && given > 0 ? given * 1000 : TSUNAMI_POLL_SECONDS * 1000;
}

export class TsunamiFeed extends PolledFeed<TsunamiFeedSnapshot> {
  private readonly endpoints: TsunamiFeedOptions["endpoints"];
  private readonly fetchImpl: typeof fetch | undefined;

  private state: TsunamiFetchState;
  private record: TsunamiStatus;

  constructor(options: TsunamiFeedOptions = {}) {
    super(
      options.clock ?? systemClock,
      pollPeriodMs(options.pollIntervalSeconds),
      MANUAL_REFRESH_SPACING_MS,
      "tsunamiStatus",
    );
    this.endpoints = options.endpoints;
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

  /** A manual refresh: a fetch now in live mode (at most one per spacing), the demo record again in dummy mode. */
  refresh(): void {
    if (this.state.dataMode === "dummy") {
      this.applyScenario(this.state.dummyScenario as TsunamiDemoScenario);
      return;
    }
    this.refreshNow();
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
    this.restartPolling();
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
    this.restartPolling();
  }

  // -------------------------------------------------------------------------
  // The polled feed's parts

  protected buildSnapshot(): TsunamiFeedSnapshot {
    return {
      tsunami: this.record,
      tsunamiStatus: tsunamiFeedStatus(this.state, this.record, this.clock.now()),
      dummyScenario: this.state.dummyScenario as TsunamiDemoScenario,
    };
  }

  protected isPolling(): boolean {
    return this.state.dataMode === "live";
  }

  // The last error stays while a fetch runs: while every fetch fails, the panel keeps saying why.
  protected setLoading(isLoading: boolean): void {
    this.state = { ...this.state, isLoading };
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

  protected async runFetch(controller: AbortController): Promise<void> {
    let items: unknown[];
    try {
      items = await fetchTsunamiHistory({
        limit: TSUNAMI_ITEMS_PER_REQUEST,
        signal: controller.signal,
        apiBase: this.endpoints?.p2pquakeApi,
        fetch: this.fetchImpl,
      });
    } catch (error) {
      // A cancelled or superseded fetch changes nothing.
      if (!this.settle(controller)) return;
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
    if (!this.settle(controller)) return;
    const nowMs = this.clock.now();
    const fetchedAt = utcStamp(nowMs);
    // Replaced even when unchanged: every successful poll is a publication.
    this.record = normalizeTsunamiItems(items, nowMs);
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

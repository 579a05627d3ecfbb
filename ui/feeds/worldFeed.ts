// Overseas earthquakes of M4.5 and above from the last day: polled from the
// USGS real-time summary every 5 minutes on a fixed period, or the demo list
// in dummy mode. A plain object with idempotent start/stop; it publishes a
// whole new snapshot on every change and never edits a published value.
//
// Live mode never shows the demo list: before the first answer the list is
// empty, an answer with no earthquake at all is a quiet list like any other,
// and a failed fetch (or one whose earthquakes are all unusable) keeps the
// last list the service gave (status "fallback" with the reason), so no
// imagined earthquake is ever presented as overseas news.

import type { ServiceEndpoints } from "../bridge/endpoints";
import { DEMO_WORLD_EARTHQUAKES } from "../demo/demoData";
import { BoundedSet } from "../model/boundedSet";
import { utcStamp, type DataMode, type WorldEarthquake, type WorldFeedStatus } from "../model/records";
import { systemClock, type FeedClock } from "./earthquakeFeed";
import { PolledFeed } from "./polledFeed";
import { fetchUsgsSummary, USGSClientError } from "./usgsTransport";
import { WORLD_EMPTY_MESSAGE, WORLD_FAILURE_MESSAGE, worldFeedStatus, type WorldFetchState } from "./worldFeedStatus";
import { findSignificantEvent, parseUsgsFeed, worldIdentity } from "./worldNormalize";

// Identities of overseas earthquakes already listed; a day's list holds a few dozen.
const SEEN_REMEMBERED = 2000;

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

export class WorldFeed extends PolledFeed<WorldFeedSnapshot> {
  private readonly endpoints: WorldFeedOptions["endpoints"];
  private readonly fetchImpl: typeof fetch | undefined;

  private state: WorldFetchState;
  private list: readonly WorldEarthquake[];
  private significant: WorldEarthquake | null = null;
  /** Identities of every record of every successful fetch; empty until the first one. */
  private seen = new BoundedSet<string>(SEEN_REMEMBERED);
  private hasSucceeded = false;

  constructor(options: WorldFeedOptions = {}) {
    super(options.clock ?? systemClock, WORLD_POLL_MS, WORLD_MANUAL_REFRESH_SPACING_MS, "worldStatus");
    this.endpoints = options.endpoints;
    this.fetchImpl = options.fetch;
    const mode = options.dataMode ?? "live";
    this.state = initialState(mode);
    this.list = mode === "dummy" ? DEMO_WORLD_EARTHQUAKES : NO_EARTHQUAKES;
    this.snapshot = this.buildSnapshot();
  }

  // -------------------------------------------------------------------------
  // Public surface

  /** A manual refresh: a fetch now in live mode (at most one per spacing), the demo list again in dummy mode. */
  refresh = (): void => {
    if (this.state.dataMode === "dummy") this.enterDummy();
    else this.refreshNow();
  };

  setDataMode(mode: DataMode): void {
    if (mode === this.state.dataMode) return;
    if (mode === "dummy") {
      // A later return to live mode starts afresh: what it finds then is not news.
      this.seen = new BoundedSet<string>(SEEN_REMEMBERED);
      this.hasSucceeded = false;
      this.enterDummy();
      return;
    }
    this.stopPolling();
    this.state = initialState("live");
    this.list = NO_EARTHQUAKES;
    this.significant = null;
    this.publish();
    this.restartPolling();
  }

  // -------------------------------------------------------------------------
  // The polled feed's parts

  protected buildSnapshot(): WorldFeedSnapshot {
    return {
      worldEarthquakes: this.list,
      worldStatus: worldFeedStatus(this.state, this.list.length, this.clock.now()),
      latestSignificantEvent: this.significant,
      dataMode: this.state.dataMode,
    };
  }

  protected isPolling(): boolean {
    return this.state.dataMode === "live";
  }

  // The last error stays while a fetch runs: while every fetch fails, the panel keeps saying why.
  protected setLoading(isLoading: boolean): void {
    this.state = { ...this.state, isLoading };
  }

  private enterDummy(): void {
    this.stopPolling();
    this.state = initialState("dummy");
    this.list = DEMO_WORLD_EARTHQUAKES;
    this.significant = null;
    this.publish();
  }

  // -------------------------------------------------------------------------
  // Live polling

  protected async runFetch(controller: AbortController): Promise<void> {
    let records: WorldEarthquake[];
    let quiet: boolean;
    try {
      const summary = await fetchUsgsSummary(controller.signal, { base: this.endpoints?.usgs, fetch: this.fetchImpl });
      records = parseUsgsFeed(summary);
      quiet = Array.isArray(summary.features) && summary.features.length === 0;
    } catch (error) {
      // A cancelled or superseded fetch changes nothing.
      if (this.settle(controller)) this.fail(error instanceof USGSClientError ? error.message : WORLD_FAILURE_MESSAGE);
      return;
    }
    if (!this.settle(controller)) return;
    // An empty feature list is a quiet day; features none of which can be shown are a fault.
    if (records.length === 0 && !quiet) {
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
      nextRefreshAt: this.nextRefreshAt(nowMs),
    };
    this.publish();
  }

  /** A failure or an unusable answer: the last list stays, marked as fallback with the reason. */
  private fail(message: string): void {
    const nowMs = this.clock.now();
    this.state = {
      ...this.state,
      sourceKind: "fallback",
      isLoading: false,
      errorMessage: message,
      lastFetchedAt: utcStamp(nowMs),
      nextRefreshAt: this.nextRefreshAt(nowMs),
    };
    this.publish();
  }

  /** Failures keep the same period, so the announced instant is the one the next fetch really comes at. */
  private nextRefreshAt(nowMs: number): string {
    return utcStamp(this.nextTickMs(nowMs));
  }
}

// What the polled feeds (tsunami, world) share: a snapshot published whole to
// its subscribers, a one-second status clock, a fixed-period poll in which a
// newer fetch supersedes one still running, and spaced manual refreshes. Each
// feed keeps its own state and says what a fetch does and what a snapshot is.

import { STATUS_CLOCK_MS, type FeedClock } from "./earthquakeFeed";
import { Listeners } from "../model/listeners";

type Listener<Snapshot> = (snapshot: Snapshot) => void;

function sameFields(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  const keys = Object.keys(b);
  return keys.length === Object.keys(a).length && keys.every((key) => (a as never)[key] === (b as never)[key]);
}

export abstract class PolledFeed<Snapshot extends object> {
  protected snapshot!: Snapshot;
  private readonly listeners = new Listeners<Snapshot>();
  private running = false;
  private statusTimer: unknown = null;
  private pollTimer: unknown = null;
  private pollStartedMs = 0;
  private inFlight: AbortController | null = null;
  private lastManualRefreshMs: number | null = null;

  protected constructor(
    protected readonly clock: FeedClock,
    protected readonly pollMs: number,
    private readonly manualRefreshSpacingMs: number,
    /** The snapshot field holding the status record, compared field by field. */
    private readonly statusKey: keyof Snapshot,
  ) {}

  /** The snapshot as the feed's current state makes it. */
  protected abstract buildSnapshot(): Snapshot;
  /** Whether the feed polls (live mode) rather than showing its demo content. */
  protected abstract isPolling(): boolean;
  /** A fetch begins (true), or was cancelled before it ended (false). */
  protected abstract setLoading(loading: boolean): void;
  /** Requests, then writes the result only while `isNewest(controller)` holds. */
  protected abstract runFetch(controller: AbortController): Promise<void>;

  // Bound once, so a subscriber such as useSyncExternalStore sees the same functions on every render.
  getSnapshot = (): Snapshot => this.snapshot;

  subscribe = (listener: Listener<Snapshot>): (() => void) => this.listeners.add(listener);

  /** Begins the current mode's work; calling it again does nothing. */
  start(): void {
    if (this.running) return;
    this.running = true;
    this.statusTimer = this.clock.setInterval(() => this.publish(), STATUS_CLOCK_MS);
    if (this.isPolling()) this.startPolling();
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

  /** A fetch now, at most one per spacing of manual refreshes. */
  protected refreshNow(): void {
    const now = this.clock.now();
    if (this.lastManualRefreshMs !== null && now - this.lastManualRefreshMs < this.manualRefreshSpacingMs) return;
    this.lastManualRefreshMs = now;
    if (this.running) this.fetchNow();
  }

  /** Publishes when any field or any status field changed; the clock tick calls it every second. */
  protected publish(): void {
    const previous = this.snapshot;
    const next = this.buildSnapshot();
    // An unchanged status keeps its object, so readers of it alone are not woken.
    if (sameFields(previous[this.statusKey], next[this.statusKey])) next[this.statusKey] = previous[this.statusKey];
    if (sameFields(previous, next)) return;
    this.snapshot = next;
    this.listeners.notify(next);
  }

  /** Restarts polling if the feed runs: one fetch now, then one every period. */
  protected restartPolling(): void {
    this.stopPolling();
    if (this.running) this.startPolling();
  }

  /** One fetch now, then one every period; the period does not wait for a slow fetch. */
  private startPolling(): void {
    this.pollStartedMs = this.clock.now();
    this.pollTimer = this.clock.setInterval(() => this.fetchNow(), this.pollMs);
    this.fetchNow();
  }

  protected stopPolling(): void {
    if (this.pollTimer !== null) this.clock.clearInterval(this.pollTimer);
    this.pollTimer = null;
    const fetching = this.inFlight;
    this.inFlight = null;
    fetching?.abort();
    if (fetching) this.setLoading(false);
  }

  /** When the period fires next after `nowMs`. */
  protected nextTickMs(nowMs: number): number {
    const ticks = Math.floor((nowMs - this.pollStartedMs) / this.pollMs) + 1;
    return this.pollStartedMs + ticks * this.pollMs;
  }

  /**
   * True once for the newest fetch, when it ends: a cancelled or superseded
   * fetch gets false and writes nothing.
   */
  protected settle(controller: AbortController): boolean {
    if (this.inFlight !== controller) return false;
    this.inFlight = null;
    return true;
  }

  private fetchNow(): void {
    // A newer fetch supersedes one in flight.
    this.inFlight?.abort();
    const controller = new AbortController();
    this.inFlight = controller;
    this.setLoading(true);
    this.publish();
    void this.runFetch(controller);
  }
}

// A clock whose time moves only when a test says so. Timers fire inside
// `advance`, in due order; real network events keep their own pace.

import type { FeedClock } from "../../ui/feeds/earthquakeFeed";

interface Timer {
  dueMs: number;
  delayMs: number;
  callback: () => void;
  repeat: boolean;
}

export class ManualClock implements FeedClock {
  private nowMs: number;
  private nextId = 1;
  private readonly timers = new Map<number, Timer>();
  private readonly scheduleListeners = new Set<() => void>();

  constructor(startMs: number = Date.parse("2026-06-08T00:00:00Z")) {
    this.nowMs = startMs;
  }

  now(): number {
    return this.nowMs;
  }

  setTimeout(callback: () => void, ms: number): number {
    return this.add(callback, ms, false);
  }

  clearTimeout(handle: unknown): void {
    this.timers.delete(handle as number);
  }

  setInterval(callback: () => void, ms: number): number {
    return this.add(callback, ms, true);
  }

  clearInterval(handle: unknown): void {
    this.timers.delete(handle as number);
  }

  /** Delays of the one-shot timers still waiting, in the order they were set. */
  pendingTimeouts(): number[] {
    return [...this.timers.values()].filter((timer) => !timer.repeat).map((timer) => timer.delayMs);
  }

  /** Every timer still waiting, one-shot or repeating. */
  get pendingCount(): number {
    return this.timers.size;
  }

  /** Moves time forward, firing every timer that falls due on the way. */
  advance(ms: number): void {
    const target = this.nowMs + ms;
    for (;;) {
      const due = [...this.timers.entries()]
        .filter(([, timer]) => timer.dueMs <= target)
        .sort((a, b) => a[1].dueMs - b[1].dueMs || a[0] - b[0])[0];
      if (!due) break;
      const [id, timer] = due;
      this.nowMs = Math.max(this.nowMs, timer.dueMs);
      if (timer.repeat) timer.dueMs += Math.max(1, timer.delayMs);
      else this.timers.delete(id);
      timer.callback();
    }
    this.nowMs = target;
  }

  /** Resolves with the delay of the first one-shot timer that is (or gets) set. */
  waitForTimeout(timeoutMs = 10_000): Promise<number> {
    return new Promise((resolve, reject) => {
      const check = (): boolean => {
        const pending = this.pendingTimeouts();
        if (pending.length === 0) return false;
        this.scheduleListeners.delete(listener);
        globalThis.clearTimeout(guard);
        resolve(pending[0]);
        return true;
      };
      const listener = (): void => {
        check();
      };
      const guard = globalThis.setTimeout(() => {
        this.scheduleListeners.delete(listener);
        reject(new Error("manual clock: no timeout was set"));
      }, timeoutMs);
      this.scheduleListeners.add(listener);
      check();
    });
  }

  private add(callback: () => void, ms: number, repeat: boolean): number {
    const id = this.nextId++;
    const delayMs = Math.max(0, ms);
    this.timers.set(id, { dueMs: this.nowMs + delayMs, delayMs, callback, repeat });
    for (const listener of [...this.scheduleListeners]) listener();
    return id;
  }
}

// The two notices the ticker holds for a while: a just-cleared tsunami
// bulletin and a significant overseas earthquake.

import { isActiveTsunamiGrade, type TsunamiStatus } from "../model/records";

export const CLEARED_TSUNAMI_HOLD_MS = 60_000;
export const OVERSEAS_NOTICE_HOLD_MS = 120_000;

const PLACEHOLDER_AREA_NAMES: ReadonlySet<string> = new Set(["対象地域なし", "対象地域不明", "不明"]);

function wasInForce(previous: TsunamiStatus | null): boolean {
  return previous !== null && (previous.isActive === true || isActiveTsunamiGrade(previous.grade));
}

function namesARealArea(tsunami: TsunamiStatus): boolean {
  return (tsunami.targetAreas ?? []).some((area) => {
    const name = typeof area.areaName === "string" ? area.areaName.trim() : "";
    return name !== "" && !PLACEHOLDER_AREA_NAMES.has(name);
  });
}

/**
 * The notice for a clearance, or null: worth one only when something was in
 * force and it names where. The service sends a cancellation with an empty
 * area list, so such a clearance names the coasts of the bulletin it ends.
 */
export function clearedTsunamiNotice(previous: TsunamiStatus | null, next: TsunamiStatus | null): TsunamiStatus | null {
  if (next === null || previous === null || !wasInForce(previous) || next.grade !== "cleared") return null;
  if ((next.targetAreas ?? []).length > 0) return namesARealArea(next) ? next : null;
  if (!namesARealArea(previous)) return null;
  const targetAreas = previous.targetAreas.map((area) => ({
    ...area,
    grade: "cleared" as const,
    maxHeightText: "解除",
  }));
  return { ...next, targetAreas };
}

export function isClearedTsunamiNotice(previous: TsunamiStatus | null, next: TsunamiStatus | null): boolean {
  return clearedTsunamiNotice(previous, next) !== null;
}

interface HoldTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const globalTimers: HoldTimers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/**
 * Shows one record for a fixed time. The end checks that the record it was
 * started for is still the one shown, so a newer notice is never cut short.
 */
export class TickerHold<T extends { id: string }> {
  private current: T | null = null;
  private timer: unknown = null;

  constructor(
    private readonly onChange: (value: T | null) => void,
    private readonly holdMs: number,
    private readonly timers: HoldTimers = globalTimers,
  ) {}

  get value(): T | null {
    return this.current;
  }

  show(record: T): void {
    this.cancel();
    this.set(record);
    const id = record.id;
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      if (this.current?.id === id) this.set(null);
    }, this.holdMs);
  }

  /** Cancels the pending end; the record shown stays. */
  cancel(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  private set(value: T | null): void {
    if (value === this.current) return;
    this.current = value;
    this.onChange(value);
  }
}

/**
 * Runs on every publication of the tsunami feed, even one that changed
 * nothing. The notice always ends 60 s after the clearance: the service keeps
 * answering with the cancellation as its newest bulletin, so a poll that
 * re-publishes it must not keep "解除" on the ticker for days.
 */
export class ClearedTsunamiNotice {
  private previous: TsunamiStatus | null = null;
  private readonly hold: TickerHold<TsunamiStatus>;

  constructor(onChange: (value: TsunamiStatus | null) => void, timers?: HoldTimers) {
    this.hold = new TickerHold(onChange, CLEARED_TSUNAMI_HOLD_MS, timers);
  }

  published(record: TsunamiStatus | null): void {
    const notice = clearedTsunamiNotice(this.previous, record);
    this.previous = record;
    if (notice) this.hold.show(notice);
  }

  dispose(): void {
    this.hold.cancel();
  }
}

/** Runs on every change of the world feed's latest significant event. */
export class OverseasNotice<T extends { id: string }> {
  private readonly hold: TickerHold<T>;

  constructor(onChange: (value: T | null) => void, timers?: HoldTimers) {
    this.hold = new TickerHold(onChange, OVERSEAS_NOTICE_HOLD_MS, timers);
  }

  /** A change to null cancels the pending end and leaves the notice as it is. */
  changed(latest: T | null): void {
    this.hold.cancel();
    if (latest) this.hold.show(latest);
  }

  dispose(): void {
    this.hold.cancel();
  }
}

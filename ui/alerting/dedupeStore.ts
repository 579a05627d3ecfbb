// Duplicate suppression: a key announced less than one window ago is not
// announced again. Pure; the clock is passed in (or read from Date.now).

const MINUTE_MS = 60_000;

export class DedupeStore {
  /** Key → epoch ms when it was last notified or remembered. */
  private readonly seen = new Map<string, number>();
  private windowMinutes: number;

  constructor(
    windowMinutes: number,
    private readonly clock: () => number = Date.now,
  ) {
    this.windowMinutes = Math.max(1, windowMinutes);
  }

  /** False while the key is inside its window; otherwise records it and says yes. */
  shouldNotify(key: string, now: number = this.clock()): boolean {
    this.prune(now);
    const last = this.seen.get(key);
    if (last !== undefined && now - last < this.windowMs()) return false;
    this.seen.set(key, now);
    return true;
  }

  /** Records the key as if it had been notified, without notifying. */
  remember(key: string, now: number = this.clock()): void {
    this.prune(now);
    this.seen.set(key, now);
  }

  setWindowMinutes(minutes: number): void {
    this.windowMinutes = Math.max(1, minutes);
    this.prune(this.clock());
  }

  getWindowMinutes(): number {
    return this.windowMinutes;
  }

  /** Forgets only keys strictly older than one window, so a key exactly one window old is still known here. */
  private prune(now: number): void {
    const windowMs = this.windowMs();
    for (const [key, at] of this.seen) {
      if (now - at > windowMs) this.seen.delete(key);
    }
  }

  private windowMs(): number {
    return this.windowMinutes * MINUTE_MS;
  }
}

// The subscribers of a store that publishes snapshots (feeds, settings, the
// alert controller), in the shape useSyncExternalStore subscribes with.

export class Listeners<T> {
  private readonly set = new Set<(value: T) => void>();

  /** Adds a listener; returns the function that removes it. */
  add(listener: (value: T) => void): () => void {
    this.set.add(listener);
    return () => {
      this.set.delete(listener);
    };
  }

  /** Calls every listener; one added or removed during the call does not disturb the round. */
  notify(value: T): void {
    for (const listener of [...this.set]) listener(value);
  }
}

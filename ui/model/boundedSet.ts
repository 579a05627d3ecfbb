// Memory of keys for a page that runs for weeks: a set that forgets its
// oldest entries past a limit, so remembering every event ever seen cannot
// grow without end. Adding a key again makes it the newest.

interface InsertionOrdered<K> {
  readonly size: number;
  keys(): IterableIterator<K>;
  delete(key: K): boolean;
}

// Sets and maps iterate in insertion order: the first key is the oldest.
function dropOldestPast<K>(collection: InsertionOrdered<K>, limit: number): void {
  if (collection.size > limit) collection.delete(collection.keys().next().value as K);
}

export class BoundedSet<T> extends Set<T> {
  private readonly limit: number;

  constructor(limit: number) {
    super();
    this.limit = limit;
  }

  override add(value: T): this {
    super.delete(value);
    super.add(value);
    dropOldestPast(this, this.limit);
    return this;
  }
}

/** The same for keyed values: reading a key through `use` makes it the newest. */
export class BoundedMap<K, V> extends Map<K, V> {
  private readonly limit: number;

  constructor(limit: number) {
    super();
    this.limit = limit;
  }

  override set(key: K, value: V): this {
    super.delete(key);
    super.set(key, value);
    dropOldestPast(this, this.limit);
    return this;
  }

  /** The value for `key`, made the newest; undefined when absent. */
  use(key: K): V | undefined {
    if (!super.has(key)) return undefined;
    const value = super.get(key) as V;
    this.set(key, value);
    return value;
  }
}

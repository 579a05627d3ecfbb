// Memory of keys for a page that runs for weeks: a set that forgets its
// oldest entries past a limit, so remembering every event ever seen cannot
// grow without end. Adding a key again makes it the newest.

export class BoundedSet<T> extends Set<T> {
  private readonly limit: number;

  constructor(limit: number) {
    super();
    this.limit = limit;
  }

  override add(value: T): this {
    super.delete(value);
    super.add(value);
    // Set iterates in insertion order: the first value is the oldest.
    if (this.size > this.limit) super.delete(this.values().next().value as T);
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
    if (this.size > this.limit) super.delete(this.keys().next().value as K);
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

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

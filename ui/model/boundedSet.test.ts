import { describe, expect, it } from "vitest";
import { BoundedSet } from "./boundedSet";

describe("BoundedSet", () => {
  it("forgets the least recently added key past its limit; adding again refreshes a key", () => {
    const keys = new BoundedSet<string>(3);
    keys.add("a").add("b").add("c");
    keys.add("a");
    keys.add("d");
    expect([...keys]).toEqual(["c", "a", "d"]);
    expect(keys.has("b")).toBe(false);
    expect(keys.size).toBe(3);
  });
});

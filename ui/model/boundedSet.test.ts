import { describe, expect, it } from "vitest";
import { BoundedMap, BoundedSet } from "./boundedSet";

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

describe("BoundedMap", () => {
  it("forgets the least recently set or used key past its limit", () => {
    const values = new BoundedMap<string, number>(3);
    values.set("a", 1).set("b", 2).set("c", 3);
    expect(values.use("a")).toBe(1);
    expect(values.use("x")).toBeUndefined();
    values.set("d", 4);
    expect([...values.keys()]).toEqual(["c", "a", "d"]);
    expect(values.has("b")).toBe(false);
  });
});

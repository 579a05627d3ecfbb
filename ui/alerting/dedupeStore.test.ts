import { describe, expect, it } from "vitest";
import { DedupeStore } from "./dedupeStore";

const MINUTE = 60_000;
const T0 = Date.parse("2026-06-08T00:00:00Z");

describe("DedupeStore", () => {
  it.each([
    ["the same instant", 0, false],
    ["one millisecond inside the window", 10 * MINUTE - 1, false],
    ["exactly one window later", 10 * MINUTE, true],
    ["after the window", 10 * MINUTE + 1, true],
  ])("a key notified again at %s: %s", (_, laterMs, expected) => {
    const store = new DedupeStore(10);
    expect(store.shouldNotify("k", T0)).toBe(true);
    expect(store.shouldNotify("k", T0 + laterMs)).toBe(expected);
  });

  it("keys are independent, and a suppressed attempt does not extend the window", () => {
    const store = new DedupeStore(1);
    expect(store.shouldNotify("a", T0)).toBe(true);
    expect(store.shouldNotify("b", T0 + 1)).toBe(true);
    expect(store.shouldNotify("a", T0 + 30_000)).toBe(false);
    expect(store.shouldNotify("a", T0 + MINUTE)).toBe(true);
  });

  it("a remembered key is suppressed like a notified one, from the instant it was remembered", () => {
    const store = new DedupeStore(10);
    store.remember("k", T0);
    expect(store.shouldNotify("k", T0 + 9 * MINUTE)).toBe(false);
    store.remember("k", T0 + 9 * MINUTE);
    expect(store.shouldNotify("k", T0 + 18 * MINUTE)).toBe(false);
    expect(store.shouldNotify("k", T0 + 19 * MINUTE)).toBe(true);
  });

  it("the window is at least one minute and follows a change at once", () => {
    let now = T0;
    const store = new DedupeStore(10, () => now);
    expect(store.shouldNotify("k")).toBe(true);
    now += 2 * MINUTE;
    expect(store.shouldNotify("k")).toBe(false);
    store.setWindowMinutes(0);
    expect(store.getWindowMinutes()).toBe(1);
    expect(store.shouldNotify("k")).toBe(true);
    store.setWindowMinutes(180);
    expect(store.getWindowMinutes()).toBe(180);
    now += 179 * MINUTE;
    expect(store.shouldNotify("k")).toBe(false);
  });
});

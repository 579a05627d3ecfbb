import { describe, expect, it, vi } from "vitest";
import type { KeyValueStorage } from "../settings/store";
import { DISPATCHED_KEPT, DISPATCHED_STORAGE_KEY, DispatchMemory } from "./dispatchMemory";

const NOW = Date.parse("2026-06-08T00:00:00Z");
const MINUTE = 60_000;

function mapStorage(initial?: string): KeyValueStorage & { values: Map<string, string> } {
  const values = new Map<string, string>();
  if (initial !== undefined) values.set(DISPATCHED_STORAGE_KEY, initial);
  return { values, getItem: (key) => values.get(key) ?? null, setItem: (key, value) => void values.set(key, value) };
}

describe("DispatchMemory", () => {
  it("a new page reads what the previous one dispatched, each key while its kind can still be announced", () => {
    const storage = mapStorage();
    new DispatchMemory(storage).remember(
      [
        { key: "earthquake-eew:A", kind: "earthquake" },
        { key: "world:usgs:B", kind: "world_earthquake" },
      ],
      NOW,
    );
    expect(new DispatchMemory(storage).load(NOW + 14 * MINUTE)).toEqual(["earthquake-eew:A", "world:usgs:B"]);
    expect(new DispatchMemory(storage).load(NOW + 16 * MINUTE)).toEqual(["world:usgs:B"]);
    expect(new DispatchMemory(storage).load(NOW + 61 * MINUTE)).toEqual([]);
  });

  it.each([
    ["not JSON", "{"],
    ["another version", JSON.stringify({ version: 2, keys: [["k", NOW + MINUTE]] })],
    ["not an object", "42"],
    ["keys not a list", JSON.stringify({ version: 1, keys: { k: NOW } })],
  ])("a stored value that is %s counts as nothing remembered", (_name, stored) => {
    expect(new DispatchMemory(mapStorage(stored)).load(NOW)).toEqual([]);
  });

  it("skips unreadable entries and keeps the readable ones", () => {
    const stored = JSON.stringify({
      version: 1,
      keys: [
        ["ok", NOW + MINUTE],
        "x",
        [1, NOW + MINUTE],
        ["", NOW + MINUTE],
        ["nan", null],
        ["also", NOW + 2 * MINUTE],
      ],
    });
    expect(new DispatchMemory(mapStorage(stored)).load(NOW)).toEqual(["ok", "also"]);
  });

  it("keeps the newest within its bound, and a store that refuses access costs nothing", () => {
    const storage = mapStorage();
    const memory = new DispatchMemory(storage);
    const many = Array.from({ length: DISPATCHED_KEPT + 5 }, (_, n) => ({ key: `k-${n}`, kind: "tsunami" as const }));
    memory.remember(many, NOW);
    const kept = new DispatchMemory(storage).load(NOW);
    expect(kept).toHaveLength(DISPATCHED_KEPT);
    expect(kept.at(-1)).toBe(`k-${DISPATCHED_KEPT + 4}`);

    vi.spyOn(console, "warn").mockImplementation(() => {});
    const refusing: KeyValueStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    const broken = new DispatchMemory(refusing);
    expect(broken.load(NOW)).toEqual([]);
    expect(() => broken.remember([{ key: "k", kind: "earthquake" }], NOW)).not.toThrow();
    vi.restoreAllMocks();
  });
});

import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { CoastlineCollection } from "./coastLines";
import { decodeCoastline, encodeCoastline } from "./coastlinePack";

const PACKAGED_COASTLINE = new URL("../../assets/data/japan-coastline-gsi.geojson", import.meta.url);

const lines = (collection: CoastlineCollection) => collection.features.map((feature) => feature.geometry?.coordinates);

describe("the packed coastline", () => {
  it("gives back every line of the packaged GeoJSON, point for point", () => {
    const geojson: CoastlineCollection = JSON.parse(readFileSync(PACKAGED_COASTLINE, "utf8"));
    const packed = encodeCoastline(geojson);
    // A third of the text's size, before either is compressed into the executable.
    expect(packed.byteLength).toBeLessThan(readFileSync(PACKAGED_COASTLINE).byteLength / 3);
    expect(lines(decodeCoastline(packed))).toEqual(lines(geojson));
  });

  it.each([
    ["nothing", []],
    ["a count with no lines", [1]],
    ["a point count longer than the points", [1, 3, 141_000_000, 38_000_000]],
    ["points left over", [1, 1, 141_000_000, 38_000_000, 0, 0]],
    ["a negative line count", [-1]],
  ])("refuses %s", (_, words) => {
    expect(() => decodeCoastline(new Int32Array(words).buffer)).toThrow("not a packed coastline");
  });

  it("refuses bytes that are no whole words", () => {
    expect(() => decodeCoastline(new Uint8Array(6).buffer)).toThrow("not a packed coastline");
  });
});

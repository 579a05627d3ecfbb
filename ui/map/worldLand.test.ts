import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import { continuousRing, landCopyOffsets, shiftedLand, worldLandFromTopology, type LandPolygon } from "./worldLand";

const packaged: unknown = JSON.parse(
  readFileSync(createRequire(import.meta.url).resolve("world-atlas/land-110m.json"), "utf8"),
);

/** A topology of one polygon whose ring runs through the given longitude, latitude points. */
function topologyOf(...rings: number[][][]) {
  return {
    type: "Topology",
    arcs: rings,
    objects: { land: { type: "Polygon", arcs: rings.map((_, index) => [index]) } },
  };
}

describe("world land from the packaged Natural Earth data", () => {
  const land = worldLandFromTopology(packaged)!;

  it("has no edge of half a turn or more: nothing is drawn across the world", () => {
    const steps = land.polygons.flat().flatMap((ring) => ring.slice(1).map(([, lng], i) => Math.abs(lng - ring[i][1])));
    expect(Math.max(...steps)).toBeLessThan(180);
    expect(land.polygons.length).toBeGreaterThan(100);
  });

  it("starts every outer ring within the original copy, so Chukotka and Fiji run just past 180", () => {
    const wests = land.polygons.map(([outer]) => Math.min(...outer.map(([, lng]) => lng)));
    expect(Math.min(...wests)).toBeGreaterThanOrEqual(-180);
    expect(Math.max(...wests)).toBeLessThan(180);
    expect(land.west).toBe(-180);
    expect(land.east).toBeGreaterThan(180);
    expect(land.east).toBeLessThan(200);
  });
});

describe("worldLandFromTopology", () => {
  it("keeps a ring across the date line in one piece, with its hole on the same turn", () => {
    // Fiji-like: 179 → -179 crosses the line; the hole is written on the other side.
    const land = worldLandFromTopology(
      topologyOf(
        [
          [179, -16],
          [-179, -16],
          [-179, -18],
          [179, -18],
          [179, -16],
        ],
        [
          [-179.8, -16.5],
          [-179.6, -16.5],
          [-179.6, -17],
          [-179.8, -16.5],
        ],
      ),
    );
    expect(land?.polygons).toEqual([
      [
        [
          [-16, 179],
          [-16, 181],
          [-18, 181],
          [-18, 179],
          [-16, 179],
        ],
        [
          [-16.5, 180.2],
          [-16.5, 180.4],
          [-17, 180.4],
          [-16.5, 180.2],
        ],
      ],
    ]);
    expect([land?.west, land?.east]).toEqual([179, 181]);
  });

  it.each([
    ["nothing", null],
    ["a GeoJSON object", { type: "FeatureCollection", features: [] }],
    ["a topology without land", { type: "Topology", arcs: [], objects: { countries: {} } }],
    [
      "a land of lines",
      {
        type: "Topology",
        arcs: [
          [
            [0, 0],
            [1, 1],
          ],
        ],
        objects: { land: { type: "LineString", arcs: [0] } },
      },
    ],
  ])("gives null for %s", (_, value) => {
    expect(worldLandFromTopology(value)).toBeNull();
  });
});

describe("continuousRing", () => {
  it("steps back across the line the same way it crossed it", () => {
    expect(
      continuousRing([
        [-180, 65],
        [179.99, 65],
        [100, 60],
        [-180, 69],
      ]).map(([, lng]) => lng),
    ).toEqual([-180, -180.01, -260, -180]);
  });
});

describe("landCopyOffsets", () => {
  const land = { west: -180, east: 190.5 };
  it.each([
    ["a view short of the line", 60, 170, [0]],
    ["the Pacific-centred start, Alaska past the line", 60, 220, [0, 360]],
    ["a pan east past the line", 170, 420, [0, 360]],
    ["a pan west past the line", -350, -100, [0, -360]],
    ["a view far east after keyboard panning", 900, 1000, [720, 1080]],
    ["a very wide view", -1500, 1500, [0, -360, 360, -720]],
  ])("%s", (_, west, east, expected) => {
    expect(landCopyOffsets(land, west, east)).toEqual(expected);
  });
});

describe("shiftedLand", () => {
  it("moves every point by the offset and leaves the original alone", () => {
    const polygons: LandPolygon[] = [
      [
        [
          [10, 20],
          [11, 21],
          [12, 20],
        ],
      ],
    ];
    expect(shiftedLand(polygons, -360)).toEqual([
      [
        [
          [10, -340],
          [11, -339],
          [12, -340],
        ],
      ],
    ]);
    expect(polygons[0][0][0]).toEqual([10, 20]);
  });
});

import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { tsunamiArea, tsunamiBulletin } from "../../tests/support/mapFixtures";
import type { TsunamiTargetArea } from "../model/records";
import {
  clipLineStringToBox,
  degreePathLength,
  isCoastlineCollection,
  reproductionAreaBoxes,
  sameCoastLines,
  tsunamiCoastLines,
  tsunamiCoastSegments,
  wideViewSegmentIds,
  type AreaBox,
  type CoastlineCollection,
} from "./coastLines";

const PACKAGED_COASTLINE = new URL("../../assets/data/japan-coastline-gsi.geojson", import.meta.url);

const area = tsunamiArea;
const bulletin = tsunamiBulletin;

const summary = (lines: ReturnType<typeof tsunamiCoastLines>) => lines.map((line) => [line.id, line.grade]);

const miyagiBox = reproductionAreaBoxes.find((box) => box.id === "gsi-311-major-miyagi")!;
const unitBox: AreaBox = { id: "b", label: "b", grade: "tsunami_advisory", minLat: 0, maxLat: 1, minLon: 0, maxLon: 1 };

describe("the segment table", () => {
  it("holds 19 hand-drawn coasts of 10 to 22 points, 260 in all, 16 of them in the wide view", () => {
    expect(tsunamiCoastSegments).toHaveLength(19);
    const sizes = tsunamiCoastSegments.map((segment) => segment.polyline.length);
    expect(Math.min(...sizes)).toBe(10);
    expect(Math.max(...sizes)).toBe(22);
    expect(sizes.reduce((sum, size) => sum + size, 0)).toBe(260);
    expect(wideViewSegmentIds).toHaveLength(16);
    expect(tsunamiCoastSegments.filter((segment) => !segment.wideView).map((segment) => segment.id)).toEqual([
      "hokkaido-east-pacific",
      "aomori-pacific",
      "izu-islands",
    ]);
  });

  it("draws inside Japan's waters, every point a plausible latitude and longitude", () => {
    for (const segment of tsunamiCoastSegments) {
      for (const [latitude, longitude] of segment.polyline) {
        expect(latitude, segment.id).toBeGreaterThan(24);
        expect(latitude, segment.id).toBeLessThan(46);
        expect(longitude, segment.id).toBeGreaterThan(122);
        expect(longitude, segment.id).toBeLessThan(154);
      }
    }
  });
});

describe("tsunamiCoastLines for feed bulletins", () => {
  it("draws an advisory for 宮城県 as the yellow Miyagi line", () => {
    const lines = tsunamiCoastLines(bulletin("tsunami_advisory", [area("宮城県", "tsunami_advisory")]), null, false);
    expect(lines).toEqual([
      {
        id: "miyagi",
        label: "宮城県沿岸",
        grade: "tsunami_advisory",
        positions: tsunamiCoastSegments.find((segment) => segment.id === "miyagi")!.polyline,
        tooltip: "津波注意報 / 宮城県沿岸",
      },
    ]);
  });

  it.each([
    ["advisory first", [area("千葉県九十九里・外房", "tsunami_advisory"), area("千葉県", "tsunami_warning")]],
    ["warning first", [area("千葉県", "tsunami_warning"), area("千葉県九十九里・外房", "tsunami_advisory")]],
  ])("keeps the higher grade where two areas pick one coast (%s)", (_, areas) => {
    const lines = tsunamiCoastLines(bulletin("tsunami_warning", areas), null, false);
    expect(summary(lines)).toEqual([["chiba-pacific", "tsunami_warning"]]);
    expect(lines[0].tooltip).toBe("津波警報 / 千葉県太平洋側");
  });

  it("draws the wide view in the bulletin's grade when no area matches a coast", () => {
    const lines = tsunamiCoastLines(bulletin("tsunami_warning", [area("陸奥湾", "tsunami_warning")]), null, false);
    expect(lines.map((line) => line.id)).toEqual(wideViewSegmentIds);
    expect(new Set(lines.map((line) => line.grade))).toEqual(new Set(["tsunami_warning"]));
  });

  it("orders by grade, highest first, and keeps first-entry order within a grade", () => {
    const lines = tsunamiCoastLines(
      bulletin("major_tsunami_warning", [
        area("高知県", "tsunami_advisory"),
        area("宮城県", "tsunami_warning"),
        area("岩手県", "major_tsunami_warning"),
        area("徳島県", "tsunami_advisory"),
        // Raised after its first entry: moves up with its grade, not to the end.
        area("高知県", "tsunami_warning"),
      ]),
      null,
      false,
    );
    expect(summary(lines)).toEqual([
      ["iwate", "major_tsunami_warning"],
      ["kochi", "tsunami_warning"],
      ["miyagi", "tsunami_warning"],
      ["tokushima", "tsunami_advisory"],
    ]);
  });

  it("cleans names before matching, skips nameless areas and lends the bulletin's grade to areas without one", () => {
    const lines = tsunamiCoastLines(
      bulletin("tsunami_warning", [
        area(" 宮\u3000城\t県 ", "unknown"),
        area("\u3000不明 ", "major_tsunami_warning"),
        area("対象地域なし", "major_tsunami_warning"),
        area("対象地域不明", "major_tsunami_warning"),
        area("", "major_tsunami_warning"),
      ]),
      null,
      false,
    );
    expect(summary(lines)).toEqual([["miyagi", "tsunami_warning"]]);
  });

  it("lets one area name pick every coast whose keyword it contains", () => {
    // "北海道太平洋側東部" holds the eastern keyword and the western "北海道".
    const lines = tsunamiCoastLines(
      bulletin("tsunami_advisory", [area("北海道太平洋側東部", "tsunami_advisory")]),
      null,
      false,
    );
    expect(lines.map((line) => line.id)).toEqual(["hokkaido-east-pacific", "hokkaido-south-pacific"]);
  });

  it("marks every tooltip of a test bulletin that is not the reproduction", () => {
    const lines = tsunamiCoastLines(
      bulletin("tsunami_warning", [area("陸奥湾", "tsunami_warning")], { id: "test-tsunami-sound-E" }),
      null,
      false,
    );
    expect(lines).toHaveLength(16);
    expect(lines.every((line) => line.tooltip.startsWith("3.11再現テスト：津波警報 / "))).toBe(true);
  });

  it.each([
    ["cleared", bulletin("cleared", [area("宮城県", "tsunami_warning")], { isActive: false })],
    ["inactive though graded", bulletin("tsunami_warning", [area("宮城県", "tsunami_warning")], { isActive: false })],
    ["active but forecast only", bulletin("forecast", [area("宮城県", "tsunami_warning")], { isActive: true })],
    ["no bulletin", null],
  ])("draws nothing for a bulletin that is %s", (_, tsunami) => {
    expect(tsunamiCoastLines(tsunami, null, false)).toEqual([]);
  });
});

describe("sameCoastLines", () => {
  const warning = bulletin("tsunami_warning", [area("宮城県", "tsunami_warning"), area("岩手県", "tsunami_advisory")]);
  const drawn = tsunamiCoastLines(warning, null, false);

  const withAreas = (...areas: TsunamiTargetArea[]) => ({ ...warning, targetAreas: areas });

  it.each([
    ["the same bulletin published again", true, { ...warning }],
    ["a raised grade", false, withAreas(area("宮城県", "tsunami_warning"), area("岩手県", "tsunami_warning"))],
    ["a test bulletin's tooltips", false, { ...warning, id: "test-tsunami-sound-E" }],
    ["one coast fewer", false, withAreas(area("宮城県", "tsunami_warning"))],
    ["other coasts", false, withAreas(area("高知県", "tsunami_warning"), area("岩手県", "tsunami_advisory"))],
  ])("%s: same drawing %s", (_, same, next) => {
    expect(sameCoastLines(drawn, tsunamiCoastLines(next, null, false))).toBe(same);
  });
});

describe("clipLineStringToBox", () => {
  it("keeps three Miyagi points 0.0283 degrees long and drops the first two alone", () => {
    const three = [
      [141.0, 38.0],
      [141.01, 38.01],
      [141.02, 38.02],
    ];
    const runs = clipLineStringToBox(three, miyagiBox);
    expect(runs).toEqual([
      [
        [38.0, 141.0],
        [38.01, 141.01],
        [38.02, 141.02],
      ],
    ]);
    expect(degreePathLength(runs[0])).toBeCloseTo(0.0283, 4);
    expect(clipLineStringToBox(three.slice(0, 2), miyagiBox)).toEqual([]);
  });

  // Longitude, latitude pairs as the file has them, in the unit box.
  const line = (text: string) => text.split(",").map((pair) => pair.trim().split(" ").map(Number));

  it.each([
    ["a single point", 0, "0.5 0.5"],
    ["points spanning less than 0.025 degrees", 0, "0.5 0.5, 0.51 0.5, 0.52 0.5"],
    ["a line that leaves the box and comes back", 2, "0.1 0.1, 0.2 0.1, 1.5 0.1, 0.3 0.1, 0.4 0.1"],
    ["inside points more than 0.5 degrees apart", 2, "0 0.1, 0.1 0.1, 0.7 0.1, 0.8 0.1"],
    ["points on the box's edges and corners", 1, "0 0, 0.5 0, 1 0, 1 0.5"],
    ["unreadable coordinates, which count as outside", 1, "0.1 0.1, 0.2 0.1, NaN 0.1, 0.3, 0.4 0.1"],
  ])("%s: %i runs", (_, count, coordinates) => {
    expect(clipLineStringToBox(line(coordinates), unitBox)).toHaveLength(count);
  });

  it("splits on a jump in latitude as well as in longitude, and measures each run from its own start", () => {
    const runs = clipLineStringToBox(
      [
        [0.1, 0.0],
        [0.1, 0.02],
        [0.1, 0.6],
        [0.1, 0.62],
      ],
      unitBox,
    );
    // 0.02 on each side of the jump: both too short once the jump no longer counts.
    expect(runs).toEqual([]);
  });
});

describe("the 3.11 reproduction with the packaged coastline", () => {
  const collection: CoastlineCollection = JSON.parse(readFileSync(PACKAGED_COASTLINE, "utf8"));
  const reproduction = bulletin("major_tsunami_warning", [area("岩手県", "major_tsunami_warning")], {
    id: "test-20110311-tsunami-major-warning",
    source: "manual_dummy",
  });

  it("is the file the map expects", () => {
    expect(isCoastlineCollection(collection)).toBe(true);
    expect(collection).toMatchObject({ type: "FeatureCollection", name: "japan-coastline-gsi" });
    expect(collection.features).toHaveLength(1204);
    const points = collection.features.reduce((sum, feature) => sum + (feature.geometry!.coordinates as []).length, 0);
    expect(points).toBe(55_721);
  });

  const lines = tsunamiCoastLines(reproduction, collection, true);

  it.each([
    ["gsi-311-major-iwate", 5],
    ["gsi-311-major-miyagi", 12],
    ["gsi-311-major-fukushima", 2],
    ["gsi-311-warning-aomori", 3],
    ["gsi-311-warning-hokkaido-east", 17],
    ["gsi-311-warning-ibaraki", 4],
    ["gsi-311-warning-chiba", 23],
    ["gsi-311-warning-izu", 16],
    ["gsi-311-advisory-hokkaido-south", 4],
    ["gsi-311-advisory-tokyo-sagami", 25],
    ["gsi-311-advisory-shizuoka", 6],
    ["gsi-311-advisory-aichi", 23],
    ["gsi-311-advisory-mie", 26],
    ["gsi-311-advisory-wakayama", 12],
    ["gsi-311-advisory-tokushima", 15],
    ["gsi-311-advisory-kochi", 25],
    ["gsi-311-advisory-miyazaki", 8],
    ["gsi-311-advisory-kagoshima", 14],
    ["gsi-311-advisory-okinawa", 56],
  ])("clips %s into %i lines", (boxId, count) => {
    const ofBox = lines.filter((line) => line.id.startsWith(`${boxId}-`));
    expect(ofBox.map((line) => line.id)).toEqual(Array.from({ length: count }, (_, i) => `${boxId}-${i + 1}`));
  });

  it("gives 296 lines, major warnings first, each long enough and inside its box", () => {
    expect(lines).toHaveLength(296);
    expect(lines.slice(0, 19).every((line) => line.grade === "major_tsunami_warning")).toBe(true);
    const ranks = lines.map((line) =>
      ["tsunami_advisory", "tsunami_warning", "major_tsunami_warning"].indexOf(line.grade),
    );
    expect(ranks).toEqual([...ranks].sort((a, b) => b - a));
    expect(new Set(lines.map((line) => line.id)).size).toBe(lines.length);
    for (const line of lines) {
      const box = reproductionAreaBoxes.find((candidate) => line.id.startsWith(`${candidate.id}-`))!;
      expect(line.grade).toBe(box.grade);
      expect(line.tooltip).toBe(
        `3.11再現テスト：${{ major_tsunami_warning: "大津波警報", tsunami_warning: "津波警報", tsunami_advisory: "津波注意報" }[box.grade]} / ${box.label}`,
      );
      expect(degreePathLength(line.positions)).toBeGreaterThanOrEqual(0.025);
      for (const [latitude, longitude] of line.positions) {
        expect(
          latitude >= box.minLat && latitude <= box.maxLat && longitude >= box.minLon && longitude <= box.maxLon,
        ).toBe(true);
      }
    }
  });

  it("draws nothing without the coastline, and uses the segment table when the root does not call it the reproduction", () => {
    expect(tsunamiCoastLines(reproduction, null, true)).toEqual([]);
    expect(summary(tsunamiCoastLines(reproduction, collection, false))).toEqual([["iwate", "major_tsunami_warning"]]);
  });

  it("skips features that are not LineStrings", () => {
    const odd: CoastlineCollection = {
      type: "FeatureCollection",
      features: [
        { type: "Feature", geometry: null },
        { type: "Feature", geometry: { type: "Point", coordinates: [141.0, 38.0] } },
        {
          type: "Feature",
          geometry: {
            type: "LineString",
            coordinates: [
              [141.0, 38.0],
              [141.01, 38.01],
              [141.02, 38.02],
            ],
          },
        },
      ],
    };
    expect(tsunamiCoastLines(reproduction, odd, true).map((line) => line.id)).toEqual(["gsi-311-major-miyagi-1"]);
  });
});

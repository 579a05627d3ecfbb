// The USGS parse rules on small features, then a golden pass over every
// recorded feed in tests/fixtures/usgs.
import { readdirSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../tests/fixtures/fixtures.mjs";
import { loadUsgsFixture } from "../../tests/fakes/usgsServer.mjs";
import type { WorldEarthquake } from "../model/records";
import { countryOrRegionOf, findSignificantEvent, parseUsgsFeed, worldIdentity } from "./worldNormalize";

const TIME = Date.parse("2023-09-19T12:00:00.000Z");

function feature(change: { id?: unknown; coordinates?: unknown; properties?: Record<string, unknown> | null } = {}) {
  const properties =
    change.properties === null
      ? undefined
      : {
          mag: 6.1,
          place: "Mindanao, Philippines",
          time: TIME,
          updated: TIME + 60_000,
          url: "https://earthquake.usgs.gov/earthquakes/eventpage/us1",
          ...change.properties,
        };
  return {
    type: "Feature",
    ...("id" in change ? (change.id === undefined ? {} : { id: change.id }) : { id: "us1" }),
    geometry: { type: "Point", coordinates: change.coordinates ?? [126.5, 7.2, 35] },
    ...(properties ? { properties } : {}),
  };
}

const parseOne = (value: unknown) => parseUsgsFeed({ type: "FeatureCollection", features: [value] });

describe("parseUsgsFeed", () => {
  it("turns a feature into a WorldEarthquake", () => {
    expect(parseOne(feature())).toEqual([
      {
        id: "usgs-us1",
        source: "usgs",
        eventId: "us1",
        occurredAt: "2023-09-19T12:00:00.000Z",
        place: "Mindanao, Philippines",
        countryOrRegion: "Philippines",
        magnitude: 6.1,
        depthKm: 35,
        latitude: 7.2,
        longitude: 126.5,
        updatedAt: "2023-09-19T12:01:00.000Z",
        officialUrl: "https://earthquake.usgs.gov/earthquakes/eventpage/us1",
      },
    ]);
  });

  it.each([
    ["M4.4", feature({ properties: { mag: 4.4 } })],
    ["a magnitude given as text", feature({ properties: { mag: "6.1" } })],
    ["no magnitude", feature({ properties: { mag: null } })],
    ["time 0", feature({ properties: { time: 0 } })],
    ["a time no date can hold", feature({ properties: { time: 9e15 } })],
    ["no properties", feature({ properties: null })],
    ["one coordinate", feature({ coordinates: [126.5] })],
    ["a latitude that is not a number", feature({ coordinates: [126.5, null, 10] })],
    ["a latitude off the globe", feature({ coordinates: [126.5, 91, 10] })],
    ["a longitude off the globe", feature({ coordinates: [1e308, 7.2, 10] })],
    ["a magnitude no earthquake has", feature({ properties: { mag: 2e307 } })],
    ["no geometry", { type: "Feature", id: "us1", properties: { mag: 6, time: TIME } }],
    ["a feature that is not an object", "us1"],
  ])("drops a feature with %s", (_, value) => {
    expect(parseOne(value)).toEqual([]);
  });

  it.each([
    [[126.5, 7.2], null],
    [[126.5, 7.2, 10.5], 11],
    [[126.5, 7.2, -1.5], -1],
    [[126.5, 7.2, -0.98], -1],
    [[126.5, 7.2, "10"], null],
    [[126.5, 7.2, 1e21], null],
  ])("coordinates %j give depth %s", (coordinates, depthKm) => {
    expect(parseOne(feature({ coordinates }))[0].depthKm).toBe(depthKm);
  });

  it("keeps M4.5 exactly, names an unknown place, and falls back to the origin time without an update", () => {
    const [record] = parseOne(feature({ properties: { mag: 4.5, place: "   ", updated: -5, url: 7 } }));
    expect(record).toMatchObject({
      magnitude: 4.5,
      place: "Unknown location",
      countryOrRegion: null,
      updatedAt: record.occurredAt,
      officialUrl: null,
    });
  });

  it("builds an id for a feature without one, and that id is its identity", () => {
    const [record] = parseOne(feature({ id: undefined, properties: { mag: 6 } }));
    expect(record.id).toBe("usgs-2023-09-19T12:00:00.000Z-7.2-126.5-6");
    expect(record.eventId).toBeNull();
    expect(worldIdentity(record)).toBe(record.id);
  });

  it("lists newest first whatever the feed's order", () => {
    const records = parseUsgsFeed({
      features: [
        feature({ id: "old", properties: { time: TIME - 1000 } }),
        feature({ id: "new", properties: { time: TIME + 1000 } }),
        feature({ id: "mid" }),
      ],
    });
    expect(records.map((record) => record.eventId)).toEqual(["new", "mid", "old"]);
  });

  it.each([null, [], "features", {}, { features: "none" }])("reads %j as a feed without earthquakes", (value) => {
    expect(parseUsgsFeed(value)).toEqual([]);
  });
});

describe("countryOrRegionOf", () => {
  it.each([
    ["Mindanao, Philippines", "Philippines"],
    ["Tonga Islands", null],
    ["15 km SW of Westley, CA", "CA"],
    ["a, , b ,", "b"],
    [" , Japan", null],
  ])("%j → %j", (place, expected) => {
    expect(countryOrRegionOf(place)).toBe(expected);
  });
});

describe("findSignificantEvent", () => {
  const quake = (eventId: string, magnitude: number) =>
    ({ ...parseOne(feature({ id: eventId, properties: { mag: magnitude } }))[0], eventId }) as WorldEarthquake;

  it("picks the newest M6+ record not seen before", () => {
    const list = [quake("small", 5.9), quake("seen", 6.8), quake("new", 6), quake("older-new", 7.1)];
    expect(findSignificantEvent(list, new Set(["seen"]))?.eventId).toBe("new");
    expect(findSignificantEvent(list, new Set(["seen", "new", "older-new"]))).toBeNull();
  });
});

const FEEDS = readdirSync(fixturePath("usgs")).filter((name) => name.endsWith(".geojson"));

/** Records each recorded feed yields, and how many of M6 or more. */
const EXPECTED: Record<string, { records: number; significant: number }> = {
  "usgs-4.5_day-20230919.geojson": { records: 12, significant: 0 },
  "usgs-4.5_week-20180612.geojson": { records: 71, significant: 0 },
  // Two features below M4.5 (4.32 and 4.2) are dropped.
  "usgs-significant_month-20231011.geojson": { records: 16, significant: 8 },
};

describe("every recorded USGS feed", () => {
  it("is covered by this table", () => {
    expect(FEEDS.sort()).toEqual(Object.keys(EXPECTED).sort());
  });

  it.each(FEEDS)("%s parses into well-formed records, newest first", (name) => {
    const feed = loadUsgsFixture<{ features: { id: string; properties: { url: string } }[] }>(name);
    const records = parseUsgsFeed(feed);
    expect(records).toHaveLength(EXPECTED[name].records);
    expect(records.filter((record) => record.magnitude >= 6)).toHaveLength(EXPECTED[name].significant);
    const urls = new Map(feed.features.map((f) => [f.id, f.properties.url]));
    for (const record of records) {
      expect(record.id).toBe(`usgs-${record.eventId}`);
      expect(record.source).toBe("usgs");
      expect(record.magnitude).toBeGreaterThanOrEqual(4.5);
      expect(record.occurredAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      expect(Date.parse(record.updatedAt)).toBeGreaterThanOrEqual(Date.parse(record.occurredAt));
      expect(Number.isInteger(record.depthKm)).toBe(true);
      expect(record.officialUrl).toBe(urls.get(record.eventId!));
      expect(record.countryOrRegion).toBe(countryOrRegionOf(record.place));
    }
    const times = records.map((record) => Date.parse(record.occurredAt));
    expect(times).toEqual([...times].sort((a, b) => b - a));
    expect(new Set(records.map(worldIdentity)).size).toBe(records.length);
  });

  it("reads the recorded 4.5_day feed exactly", () => {
    const records = parseUsgsFeed(loadUsgsFixture("usgs-4.5_day-20230919.geojson"));
    expect(records[0]).toEqual({
      id: "usgs-us7000kwn2",
      source: "usgs",
      eventId: "us7000kwn2",
      occurredAt: "2023-09-19T12:16:33.216Z",
      place: "144 km SSW of Baturaja, Indonesia",
      countryOrRegion: "Indonesia",
      magnitude: 4.9,
      depthKm: 60,
      latitude: -5.3409,
      longitude: 103.6721,
      updatedAt: "2023-09-19T13:11:40.040Z",
      officialUrl: "https://earthquake.usgs.gov/earthquakes/eventpage/us7000kwn2",
    });
    expect(records.map((record) => record.countryOrRegion)).toEqual([
      "Indonesia",
      "Indonesia",
      "Japan region",
      "Japan region",
      "Afghanistan",
      "CA",
      "Vanuatu",
      "Solomon Islands",
      null,
      "Japan",
      null,
      "Papua New Guinea",
    ]);
  });
});

describe("hostile texts", () => {
  it("cuts a huge place name, refuses a huge address and an id in exponent form", () => {
    const [record] = parseOne(
      feature({
        id: 1e21,
        properties: { place: `${"x".repeat(500_000)}, Japan`, url: `https://e/${"y".repeat(5000)}` },
      }),
    );
    expect(record.place).toHaveLength(100);
    expect(record.officialUrl).toBeNull();
    expect(record.eventId).toBeNull();
  });
});

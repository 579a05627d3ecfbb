import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import type { EarthquakeEvent, WorldEarthquake } from "../model/records";
import {
  eventFallbackKey,
  haversineKm,
  isJapanCoordinate,
  resolveEpicenter,
  resolveMarkerLocation,
  resolveWorldEpicenter,
} from "./epicenter";
import { consoleRecords } from "../../tests/support/consoleRecords";

function quake(
  eventId: string | null,
  name: string,
  latitude: number | null,
  longitude: number | null,
  extra: Partial<EarthquakeEvent> = {},
): EarthquakeEvent {
  return {
    id: eventId ?? "no-id",
    source: "p2p_quake",
    eventId,
    occurredAt: "2026-06-08T09:49:13+09:00",
    announcedAt: null,
    updatedAt: "2026-06-08T09:50:00+09:00",
    hypocenter: { name, region: null, latitude, longitude },
    magnitude: 6,
    depthKm: 10,
    maxIntensity: "4",
    tsunamiPossibility: false,
    tsunamiStatus: "none",
    headline: "震源・震度情報",
    description: null,
    isNew: true,
    ...extra,
  };
}

// The warned-keys set lives for the whole file, so every test uses its own event ids.
let warn: MockInstance<typeof console.warn>;
beforeEach(() => {
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

const warnings = () => consoleRecords(warn);
const messages = () => warnings().map(([tag]) => tag);

describe("resolveEpicenter", () => {
  it("places a name-only event by the dictionary", () => {
    expect(resolveEpicenter(quake("d1", "山梨県東部・富士五湖", null, null))).toEqual({
      latitude: 35.48,
      longitude: 138.76,
      isEstimated: true,
      isFallback: false,
      label: "山梨県東部・富士五湖（座標推定）",
      source: "epicenterDictionary",
    });
    expect(warn).not.toHaveBeenCalled();
  });

  it("prefers the bulletin's coordinate over the dictionary, silently when they agree", () => {
    expect(resolveEpicenter(quake("h1", "山梨県東部・富士五湖", 35.6, 139.0))).toEqual({
      latitude: 35.6,
      longitude: 139.0,
      isEstimated: false,
      isFallback: false,
      label: "山梨県東部・富士五湖",
      source: "hypocenter",
    });
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    ["奄美大島近海", "奄美大島北西沖", 28.6, 128.7],
    ["トカラ列島近海", "トカラ列島近海", 29.5, 129.8],
    ["宮城県沖", "宮城県沖", 38.3, 142.2],
    ["石川県能登地方", "石川県能登地方（座標推定）", 37.3, 136.8],
    // First entry in table order wins when two would match.
    ["相模湾・伊豆半島東方沖", "相模湾（座標推定）", 35.18, 139.35],
  ])("matches %s to %s", (name, label, latitude, longitude) => {
    expect(resolveEpicenter(quake(`k-${name}`, name, null, null))).toMatchObject({ label, latitude, longitude });
  });

  it("searches the region as well as the name", () => {
    const event = quake("r1", "震源調査中", null, null, {
      hypocenter: { name: "震源調査中", region: "日向灘", latitude: null, longitude: null },
    });
    expect(resolveEpicenter(event)).toMatchObject({ label: "日向灘（座標推定）", source: "epicenterDictionary" });
  });

  it("discards coordinates outside Japan once, then falls back to the dictionary", () => {
    const event = quake("i1", "宮城県沖", 0, 0);
    for (let i = 0; i < 3; i += 1) {
      expect(resolveEpicenter(event)).toMatchObject({ source: "epicenterDictionary", latitude: 38.3 });
    }
    expect(messages()).toEqual(["[earthquake-zoom] invalid hypocenter coordinate"]);
    expect(warnings()[0][1]).toEqual({
      source: "none",
      eventId: "i1",
      fallbackKey: "2026-06-08T09:49:13+09:00:宮城県沖:6",
      place: "宮城県沖",
      magnitude: 6,
      maxIntensity: "4",
      latitude: 0,
      longitude: 0,
    });
  });

  it.each([
    ["latitude 10", 10, 140],
    ["the -200 marker", -200, -200],
    ["a zero longitude", 35, 0],
  ])("gives no location for %s with an unknown name, with both warnings once", (_name, latitude, longitude) => {
    const event = quake(`u-${latitude}-${longitude}`, "震源地不明", latitude, longitude);
    expect(resolveEpicenter(event)).toBeNull();
    expect(resolveEpicenter(event)).toBeNull();
    expect(messages()).toEqual([
      "[earthquake-zoom] invalid hypocenter coordinate",
      "[earthquake-zoom] epicenter coordinate unresolved",
    ]);
    expect(warnings()[1][1]).toMatchObject({ source: "none", hasHypocenterLatLng: true });
  });

  it("warns once about an unresolved name, keyed by the fallback key without an eventId", () => {
    const event = quake(null, "震源調査中", null, null, { magnitude: null });
    for (let i = 0; i < 5; i += 1) expect(resolveEpicenter(event)).toBeNull();
    expect(messages()).toEqual(["[earthquake-zoom] epicenter coordinate unresolved"]);
    expect(warnings()[0][1]).toMatchObject({
      eventId: null,
      fallbackKey: "2026-06-08T09:49:13+09:00:震源調査中:unknown",
      magnitude: null,
      hasHypocenterLatLng: false,
    });
  });

  it("keeps a hypocenter 300 km or more from its dictionary point, warning once", () => {
    const event = quake("m1", "宮城県沖", 34.0, 139.0);
    expect(resolveEpicenter(event)).toMatchObject({ source: "hypocenter", latitude: 34.0, longitude: 139.0 });
    resolveEpicenter(event);
    expect(messages()).toEqual(["[earthquake-zoom] hypocenter/dictionary coordinate mismatch"]);
    const details = warnings()[0][1];
    expect(details).toMatchObject({
      source: "hypocenter",
      hypocenterLatitude: 34.0,
      hypocenterLongitude: 139.0,
      dictionaryLatitude: 38.3,
      dictionaryLongitude: 142.2,
    });
    expect(details.distanceKm).toBe(
      Math.round(haversineKm({ latitude: 34, longitude: 139 }, { latitude: 38.3, longitude: 142.2 })),
    );
  });

  it.each([
    ["west of Sakhalin", "サハリン西方沖", 48.1, 141.1],
    ["in the Kurils", "千島列島", 47.6, 154.6],
    ["near Taiwan", "台湾付近", 23.8, 121.5],
  ])("places a JMA hypocentre %s where the JMA put it, without a warning", (_, name, latitude, longitude) => {
    const event = quake(`jma-${name}`, name, latitude, longitude, { p2pCode: 551 });
    expect(resolveEpicenter(event)).toEqual({
      latitude,
      longitude,
      isEstimated: false,
      isFallback: false,
      label: name,
      source: "hypocenter",
    });
    expect(warn).not.toHaveBeenCalled();
  });

  it("places a peer record fused with a JMA report at the report's point, but never a hand-built point abroad", () => {
    const sakhalin = quake("jma-fused", "サハリン西方沖", 48.1, 141.1, { p2pCode: 551 });
    const fused = quake("peer-fused", "サハリン西方沖", 48.1, 141.1, { p2pCode: 9611, fusedJmaReport: sakhalin });
    expect(resolveEpicenter(fused)).toMatchObject({ source: "hypocenter", latitude: 48.1 });
    const handBuilt = quake("hand-abroad", "サハリン西方沖", 48.1, 141.1, { source: "manual_dummy", p2pCode: 551 });
    expect(resolveEpicenter(handBuilt)).toBeNull();
    expect(messages()).toContain("[earthquake-zoom] invalid hypocenter coordinate");
  });

  it("still refuses a zero coordinate from the JMA", () => {
    expect(resolveEpicenter(quake("jma-zero", "宮城県沖", 0, 142.2, { p2pCode: 551 }))).toMatchObject({
      source: "epicenterDictionary",
    });
  });

  it("tolerates a record without a hypocenter name", () => {
    const event = quake("n1", "", 35.0, 139.0, {
      hypocenter: { region: null, latitude: 35, longitude: 139 } as EarthquakeEvent["hypocenter"],
    });
    expect(resolveEpicenter(event)).toMatchObject({ source: "hypocenter", label: "" });
  });
});

describe("isJapanCoordinate", () => {
  it.each([
    [46.5, 154, true],
    [20, 122, true],
    [35.68, 139.77, true],
    [46.51, 140, false],
    [35, 154.01, false],
    [19.99, 140, false],
    [0, 140, false],
    [35, Number.NaN, false],
    [Number.POSITIVE_INFINITY, 140, false],
  ])("(%s, %s) → %s", (latitude, longitude, inside) => {
    expect(isJapanCoordinate(latitude, longitude)).toBe(inside);
  });
});

describe("eventFallbackKey", () => {
  it("ignores the tracking key and event id", () => {
    const event = quake("id-1", "奄美大島北西沖", null, null, { trackingKey: "t-1", magnitude: 5.6 });
    expect(eventFallbackKey(event)).toBe("2026-06-08T09:49:13+09:00:奄美大島北西沖:5.6");
    expect(eventFallbackKey({ ...event, magnitude: null })).toBe("2026-06-08T09:49:13+09:00:奄美大島北西沖:unknown");
  });
});

describe("resolveWorldEpicenter", () => {
  const world = (
    place: string,
    latitude: number,
    longitude: number,
    countryOrRegion: string | null = null,
  ): WorldEarthquake => ({
    id: "usgs-x",
    source: "usgs",
    eventId: "x",
    occurredAt: "2026-06-08T00:00:00.000Z",
    place,
    countryOrRegion,
    magnitude: 6.1,
    depthKm: 10,
    latitude,
    longitude,
    updatedAt: "2026-06-08T00:10:00.000Z",
    officialUrl: null,
  });

  it("takes the feed's coordinate with no bounds test", () => {
    expect(resolveWorldEpicenter(world("near Santiago, Chile", -33.4, -70.6))).toEqual({
      latitude: -33.4,
      longitude: -70.6,
      isEstimated: false,
      isFallback: false,
      label: "near Santiago, Chile",
      source: "hypocenter",
    });
  });

  it.each([
    ["south of the tonga islands", null, -20.6, -175.1, "Tonga Islands"],
    ["Davao Oriental", "Philippines", 7.2, 126.5, "Mindanao, Philippines"],
  ])("places %s by the dictionary, ignoring case", (place, region, latitude, longitude, label) => {
    expect(resolveWorldEpicenter(world(place, Number.NaN, Number.NaN, region))).toEqual({
      latitude,
      longitude,
      isEstimated: true,
      isFallback: false,
      label,
      source: "epicenterDictionary",
    });
  });

  it("falls back to the Pacific when nothing matches", () => {
    const event = {
      ...world("Mid-Atlantic Ridge", 0, 0),
      latitude: null,
      longitude: null,
    } as unknown as WorldEarthquake;
    expect(resolveWorldEpicenter(event)).toEqual({
      latitude: 20,
      longitude: 140,
      isEstimated: true,
      isFallback: true,
      label: "太平洋周辺（座標推定）",
      source: "fallback",
    });
  });
});

describe("resolveMarkerLocation", () => {
  it("takes the marker as it is", () => {
    expect(resolveMarkerLocation({ latitude: 35.68, longitude: 139.77, label: "東京" })).toEqual({
      latitude: 35.68,
      longitude: 139.77,
      isEstimated: false,
      isFallback: false,
      label: "東京",
      source: "hypocenter",
    });
  });
});

describe("haversineKm", () => {
  it("measures Tokyo to Osaka as about 403 km", () => {
    expect(haversineKm({ latitude: 35.68, longitude: 139.77 }, { latitude: 34.69, longitude: 135.5 })).toBeCloseTo(
      403,
      0,
    );
  });

  it("gives 0 for one point and half the circumference for antipodes, never NaN", () => {
    expect(haversineKm({ latitude: 35, longitude: 139 }, { latitude: 35, longitude: 139 })).toBe(0);
    expect(haversineKm({ latitude: 35, longitude: 139 }, { latitude: -35, longitude: -41 })).toBeCloseTo(
      Math.PI * 6371,
      2,
    );
  });
});

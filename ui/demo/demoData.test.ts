import { describe, expect, it } from "vitest";
import { eventKey, parseInstant } from "../model/records";
import {
  DEMO_EARTHQUAKES,
  DEMO_MONITOR_STATUS,
  DEMO_TSUNAMI_BULLETINS,
  DEMO_WORLD_EARTHQUAKES,
  REFERENCE_MARKERS,
  TSUNAMI_DEMO_SCENARIOS,
  demoTsunamiBulletin,
} from "./demoData";
import {
  assertEventInvariants,
  assertTsunamiStatusInvariants,
  assertWorldEarthquakeInvariants,
} from "../../tests/support/eventInvariants";

const newestFirst = (instants: string[]) => {
  const ms = instants.map((instant) => parseInstant(instant) as number);
  return ms.every((value, index) => index === 0 || ms[index - 1] > value);
};

describe("demo earthquakes", () => {
  it("are five valid hand-built records, newest first", () => {
    DEMO_EARTHQUAKES.forEach((event) => assertEventInvariants(event));
    expect(DEMO_EARTHQUAKES.map((e) => e.id)).toEqual([
      "eq-20260608-094913",
      "eq-20260608-093900",
      "eq-20260608-093200",
      "eq-20260608-092100",
      "eq-20260608-091800",
    ]);
    expect(newestFirst(DEMO_EARTHQUAKES.map((e) => e.announcedAt as string))).toBe(true);
    for (const event of DEMO_EARTHQUAKES) {
      expect(event).toMatchObject({ source: "manual_dummy", isNew: true });
      // Without these they read as ordinary history-free reports and are never announced.
      for (const field of ["trackingKey", "feedDelivery", "kind", "alertKind", "p2pCode"]) expect(event).not.toHaveProperty(field);
    }
    expect(new Set(DEMO_EARTHQUAKES.map(eventKey)).size).toBe(5);
  });

  it("start with the Amami earthquake behind the tsunami advisory", () => {
    expect(DEMO_EARTHQUAKES[0]).toEqual({
      id: "eq-20260608-094913",
      source: "manual_dummy",
      eventId: "dummy-jma-001",
      occurredAt: "2026-06-08T09:49:13+09:00",
      announcedAt: "2026-06-08T09:49:22+09:00",
      updatedAt: "2026-06-08T09:51:23+09:00",
      hypocenter: { name: "奄美大島北西沖", region: "鹿児島県", latitude: 28.6, longitude: 128.7 },
      magnitude: 6,
      depthKm: 20,
      maxIntensity: "3",
      tsunamiPossibility: true,
      tsunamiStatus: "tsunami_advisory",
      headline: "津波注意報発表",
      description: "奄美群島・トカラ列島に津波注意報。海岸から離れてください。",
      isNew: true,
    });
    expect(DEMO_EARTHQUAKES.slice(1).map((e) => [e.hypocenter.name, e.magnitude, e.maxIntensity, e.tsunamiStatus])).toEqual([
      ["トカラ列島近海", 4.5, "2", "none"],
      ["宮城県沖", 3.7, "1", "none"],
      ["千葉県東方沖", 4.2, "1", "none"],
      ["浦河沖", 3.9, "1", "none"],
    ]);
  });
});

describe("demo tsunami bulletins", () => {
  it.each(TSUNAMI_DEMO_SCENARIOS)("scenario %s is a valid bulletin", (scenario) => {
    const bulletin = demoTsunamiBulletin(scenario);
    expect(bulletin).toBe(DEMO_TSUNAMI_BULLETINS[scenario]);
    assertTsunamiStatusInvariants(bulletin!);
    expect(bulletin!.source).toBe("manual_dummy");
  });

  it.each([
    ["normal", "none", []],
    ["advisory", "tsunami_advisory", ["奄美群島・トカラ列島"]],
    ["warning", "tsunami_warning", ["宮城県", "福島県"]],
    ["major_warning", "major_tsunami_warning", ["岩手県", "宮城県"]],
    ["cleared", "cleared", ["奄美群島・トカラ列島"]],
  ])("scenario %s has grade %s for %j", (scenario, grade, areas) => {
    const bulletin = demoTsunamiBulletin(scenario)!;
    expect(bulletin.grade).toBe(grade);
    expect(bulletin.targetAreas.map((area) => area.areaName)).toEqual(areas);
    expect(bulletin.targetAreas.every((area) => area.grade === grade)).toBe(true);
  });

  it("shows both major-warning heights of 10 m in their own words", () => {
    expect(DEMO_TSUNAMI_BULLETINS.major_warning.targetAreas.map((a) => [a.maxHeightMeter, a.maxHeightText])).toEqual([
      [10, "10m超"],
      [10, "10m"],
    ]);
    expect(DEMO_TSUNAMI_BULLETINS.cleared.targetAreas[0]).toEqual({
      areaName: "奄美群島・トカラ列島",
      grade: "cleared",
      firstWaveEta: null,
      maxHeightMeter: null,
      maxHeightText: "解除",
      arrivalPoint: null,
      arrivalEta: null,
    });
  });

  it("has no bulletin for another name", () => {
    expect(demoTsunamiBulletin("major")).toBeNull();
    expect(demoTsunamiBulletin("toString")).toBeNull();
  });
});

describe("demo overseas earthquakes, markers and status", () => {
  it("lists five valid overseas earthquakes, newest first", () => {
    DEMO_WORLD_EARTHQUAKES.forEach((quake) => assertWorldEarthquakeInvariants(quake));
    expect(DEMO_WORLD_EARTHQUAKES.map((q) => [q.id, q.countryOrRegion, q.magnitude])).toEqual([
      ["world-20260608-0815", "Philippines", 6],
      ["world-20260608-0741", "Tonga", 5.6],
      ["world-20260608-0630", "United States", 4.8],
      ["world-20260608-0512", "New Zealand", 4.5],
      ["world-20260608-0422", "Indonesia", 4.3],
    ]);
    expect(newestFirst(DEMO_WORLD_EARTHQUAKES.map((q) => q.occurredAt))).toBe(true);
    expect(DEMO_WORLD_EARTHQUAKES[1]).toMatchObject({ latitude: -20.6, longitude: -175.1, officialUrl: null, source: "manual_dummy" });
  });

  it("places each reference marker on the record it stands for", () => {
    expect(REFERENCE_MARKERS).toHaveLength(6);
    for (const marker of REFERENCE_MARKERS.filter((m) => m.type !== "tsunami_area")) {
      const event = DEMO_EARTHQUAKES.find((e) => e.id === marker.payloadRefId);
      expect(event?.hypocenter).toMatchObject({ name: marker.label, latitude: marker.latitude, longitude: marker.longitude });
    }
    expect(REFERENCE_MARKERS.at(-1)).toEqual({
      id: "marker-tsunami-amami",
      type: "tsunami_area",
      latitude: 28.3,
      longitude: 129.3,
      label: "津波注意報対象地域",
      severity: "advisory",
      payloadRefId: DEMO_TSUNAMI_BULLETINS.advisory.id,
    });
    expect(REFERENCE_MARKERS.map((m) => m.severity)).toEqual(["advisory", "info", "none", "none", "none", "advisory"]);
  });

  it("has the demo monitoring status", () => {
    expect(DEMO_MONITOR_STATUS).toEqual({
      dataFetchStatus: "connected",
      serverConnectionStatus: "connected",
      lastFetchedAt: "2026-06-08T09:51:23+09:00",
      startedAt: "2026-06-08T08:30:12+09:00",
      version: "v0.2.0",
      message: "Phase 1: 固定ダミーデータ表示中",
    });
  });

  it("cannot be changed by a user", () => {
    const event = DEMO_EARTHQUAKES[0] as { magnitude: number | null; hypocenter: { name: string } };
    expect(() => {
      event.magnitude = 9;
    }).toThrow(TypeError);
    expect(() => {
      event.hypocenter.name = "x";
    }).toThrow(TypeError);
    expect(() => (DEMO_TSUNAMI_BULLETINS.advisory.targetAreas as unknown[]).push({})).toThrow(TypeError);
  });
});

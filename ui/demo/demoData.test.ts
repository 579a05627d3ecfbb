import { describe, expect, it } from "vitest";
import { eventKey, parseInstant, tsunamiSeverityOrder } from "../model/records";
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
  it("are valid hand-built records, newest first, each its own event", () => {
    DEMO_EARTHQUAKES.forEach((event) => assertEventInvariants(event));
    expect(DEMO_EARTHQUAKES).toHaveLength(5);
    expect(newestFirst(DEMO_EARTHQUAKES.map((e) => e.announcedAt as string))).toBe(true);
    expect(new Set(DEMO_EARTHQUAKES.map((e) => e.id)).size).toBe(5);
    expect(new Set(DEMO_EARTHQUAKES.map(eventKey)).size).toBe(5);
    for (const event of DEMO_EARTHQUAKES) {
      expect(event).toMatchObject({ source: "manual_dummy", isNew: true });
      // Without these they read as ordinary history-free reports and are never announced.
      for (const field of ["trackingKey", "feedDelivery", "kind", "alertKind", "p2pCode"])
        expect(event).not.toHaveProperty(field);
    }
  });

  it("put the earthquake behind the demo advisory on top, and only it has a tsunami", () => {
    const [top, ...rest] = DEMO_EARTHQUAKES;
    expect(top).toMatchObject({ tsunamiPossibility: true, tsunamiStatus: DEMO_TSUNAMI_BULLETINS.advisory.grade });
    expect(rest.every((event) => event.tsunamiPossibility === false && event.tsunamiStatus === "none")).toBe(true);
  });
});

describe("demo tsunami bulletins", () => {
  it.each(TSUNAMI_DEMO_SCENARIOS)("scenario %s is a valid bulletin whose areas share its grade", (scenario) => {
    const bulletin = demoTsunamiBulletin(scenario);
    expect(bulletin).toBe(DEMO_TSUNAMI_BULLETINS[scenario]);
    assertTsunamiStatusInvariants(bulletin!);
    expect(bulletin!.source).toBe("manual_dummy");
    expect(bulletin!.targetAreas.every((area) => area.grade === bulletin!.grade)).toBe(true);
  });

  it("rise in severity from normal to the major warning, then clear", () => {
    const order = TSUNAMI_DEMO_SCENARIOS.map((scenario) =>
      tsunamiSeverityOrder(DEMO_TSUNAMI_BULLETINS[scenario].grade),
    );
    expect(order.slice(0, 4).every((rank, index) => index === 0 || rank > order[index - 1])).toBe(true);
    expect(DEMO_TSUNAMI_BULLETINS.cleared.grade).toBe("cleared");
    expect(DEMO_TSUNAMI_BULLETINS.normal.targetAreas).toEqual([]);
  });

  it("give two areas of the same height different wording, so displays must use the text", () => {
    const [first, second] = DEMO_TSUNAMI_BULLETINS.major_warning.targetAreas;
    expect(first.maxHeightMeter).toBe(second.maxHeightMeter);
    expect(first.maxHeightText).not.toBe(second.maxHeightText);
  });

  it("have no bulletin for another name", () => {
    expect(demoTsunamiBulletin("major")).toBeNull();
    expect(demoTsunamiBulletin("toString")).toBeNull();
  });
});

describe("demo overseas earthquakes, markers and status", () => {
  it("list valid overseas earthquakes, newest first", () => {
    DEMO_WORLD_EARTHQUAKES.forEach((quake) => assertWorldEarthquakeInvariants(quake));
    expect(DEMO_WORLD_EARTHQUAKES).toHaveLength(5);
    expect(newestFirst(DEMO_WORLD_EARTHQUAKES.map((q) => q.occurredAt))).toBe(true);
    expect(DEMO_WORLD_EARTHQUAKES.every((q) => q.source === "manual_dummy" && q.officialUrl === null)).toBe(true);
  });

  it("place each reference marker on the record it stands for", () => {
    for (const marker of REFERENCE_MARKERS.filter((m) => m.type !== "tsunami_area")) {
      const event = DEMO_EARTHQUAKES.find((e) => e.id === marker.payloadRefId);
      expect(event?.hypocenter).toMatchObject({
        name: marker.label,
        latitude: marker.latitude,
        longitude: marker.longitude,
      });
    }
    const areaMarkers = REFERENCE_MARKERS.filter((m) => m.type === "tsunami_area");
    expect(areaMarkers.map((m) => m.payloadRefId)).toEqual([DEMO_TSUNAMI_BULLETINS.advisory.id]);
    expect(new Set(REFERENCE_MARKERS.map((m) => m.id)).size).toBe(REFERENCE_MARKERS.length);
  });

  it("report the last fetch at the newest demo record's update", () => {
    expect(DEMO_MONITOR_STATUS.lastFetchedAt).toBe(DEMO_EARTHQUAKES[0].updatedAt);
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

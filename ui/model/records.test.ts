import { describe, expect, it } from "vitest";
import { DEMO_EARTHQUAKES } from "../demo/demoData";
import {
  compareIntensity,
  distinctIdentities,
  eventKey,
  hasHypocenterCoordinates,
  instantDifferenceMs,
  intensityRank,
  isActiveTsunamiGrade,
  isUnknownPlaceName,
  isUserquake,
  tsunamiAlertRank,
  tsunamiSeverityOrder,
  type IntensityLevel,
  type TsunamiGrade,
} from "./records";

describe("intensity order", () => {
  it("ranks unknown below 0 so thresholds never pass it", () => {
    expect(intensityRank("unknown")).toBe(-1);
    expect(compareIntensity("unknown", "1") >= 0).toBe(false);
    expect(compareIntensity("5-", "1") >= 0).toBe(true);
    expect(compareIntensity("0", "unknown")).toBeGreaterThan(0);
  });

  it("orders halves of 5 and 6 between their neighbours", () => {
    const order: IntensityLevel[] = ["0", "1", "2", "3", "4", "5-", "5+", "6-", "6+", "7"];
    order.forEach((level, index) => expect(intensityRank(level)).toBe(index));
  });

  it("treats a value outside the set as unknown", () => {
    expect(intensityRank("8" as IntensityLevel)).toBe(-1);
    expect(intensityRank("toString" as IntensityLevel)).toBe(-1);
  });
});

describe("tsunami grades", () => {
  it.each<[TsunamiGrade, boolean, number, number]>([
    ["none", false, 0, 0],
    ["cleared", false, 0, 1],
    ["forecast", false, 0, 2],
    ["unknown", false, 0, 3],
    ["tsunami_advisory", true, 1, 4],
    ["tsunami_warning", true, 2, 5],
    ["major_tsunami_warning", true, 3, 6],
  ])("%s: active %s, alert rank %i, severity %i", (grade, active, alert, severity) => {
    expect(isActiveTsunamiGrade(grade)).toBe(active);
    expect(tsunamiAlertRank(grade)).toBe(alert);
    expect(tsunamiSeverityOrder(grade)).toBe(severity);
  });

  it("lets an advisory beat unknown when picking a bulletin grade", () => {
    const areas: TsunamiGrade[] = ["unknown", "tsunami_advisory"];
    const top = areas.reduce((a, b) => (tsunamiSeverityOrder(b) > tsunamiSeverityOrder(a) ? b : a));
    expect(top).toBe("tsunami_advisory");
    expect(tsunamiAlertRank(top)).toBe(1);
  });
});

describe("eventKey", () => {
  const base = {
    occurredAt: "2026-06-08T09:49:13+09:00",
    hypocenter: { name: "奄美大島北西沖", region: null, latitude: null, longitude: null },
    magnitude: 6 as number | null,
    eventId: null as string | null,
  };

  it("prefers trackingKey, then eventId", () => {
    expect(eventKey({ ...base, trackingKey: "t-1", eventId: "e-1" })).toBe("t-1");
    expect(eventKey({ ...base, eventId: "e-1" })).toBe("e-1");
  });

  it("builds the fallback from origin, place and shortest magnitude", () => {
    expect(eventKey(base)).toBe("2026-06-08T09:49:13+09:00:奄美大島北西沖:6");
    expect(eventKey({ ...base, magnitude: 6.5 })).toBe("2026-06-08T09:49:13+09:00:奄美大島北西沖:6.5");
    expect(eventKey({ ...base, magnitude: null })).toBe("2026-06-08T09:49:13+09:00:奄美大島北西沖:unknown");
  });

  it("treats empty keys as absent", () => {
    expect(eventKey({ ...base, trackingKey: "", eventId: "" })).toBe("2026-06-08T09:49:13+09:00:奄美大島北西沖:6");
  });
});

describe("distinctIdentities", () => {
  it("lets the first holder keep an id or key and numbers the later ones past any taken", () => {
    const [a, b] = DEMO_EARTHQUAKES;
    const records = [
      { ...a, id: "x", trackingKey: "k" },
      { ...b, id: "x#2", trackingKey: "k" },
      { ...b, id: "x" },
      { ...a, id: "y", trackingKey: "k" },
    ];
    const distinct = distinctIdentities(records);
    expect(distinct.map((record) => [record.id, record.trackingKey])).toEqual([
      ["x", "k"],
      ["x#2", "k#2"],
      ["x#3", undefined],
      ["y", "k#3"],
    ]);
    expect(distinct[0]).toBe(records[0]);
    expect("trackingKey" in distinct[2]).toBe(false);
  });
});

describe("record predicates", () => {
  it.each([
    [{ p2pCode: 561 }, true],
    [{ p2pCode: 9611 }, true],
    [{ alertKind: "p2p_userquake_evaluation" as const }, true],
    [{ p2pCode: 551, alertKind: "normal_earthquake_information" as const }, false],
    [{}, false],
  ])("isUserquake(%o) is %s", (event, expected) => {
    expect(isUserquake(event)).toBe(expected);
  });

  it.each([
    [null, true],
    [undefined, true],
    ["", true],
    ["  \u3000 ", true],
    [" 震源地不明 ", true],
    ["震源調査中", true],
    ["不明", true],
    ["石川県能登地方", false],
    ["不明瞭な地域", false],
  ])("isUnknownPlaceName(%j) is %s", (name, expected) => {
    expect(isUnknownPlaceName(name)).toBe(expected);
  });

  it("checks only that coordinates are finite", () => {
    const at = (latitude: number | null, longitude: number | null) => ({
      hypocenter: { name: "x", region: null, latitude, longitude },
    });
    expect(hasHypocenterCoordinates(at(35, 139))).toBe(true);
    expect(hasHypocenterCoordinates(at(-200, -200))).toBe(true);
    expect(hasHypocenterCoordinates(at(null, 139))).toBe(false);
    expect(hasHypocenterCoordinates(at(Number.NaN, 139))).toBe(false);
  });
});

describe("instantDifferenceMs", () => {
  it("mixes Japan-time and UTC forms after parsing", () => {
    expect(instantDifferenceMs("2026-06-08T00:49:14.500Z", "2026-06-08T09:49:13+09:00")).toBe(1500);
  });

  it("clamps clock skew to 0 and gives null for missing or unparsable instants", () => {
    expect(instantDifferenceMs("2026-06-08T00:49:12.000Z", "2026-06-08T09:49:13+09:00")).toBe(0);
    expect(instantDifferenceMs("not a time", "2026-06-08T09:49:13+09:00")).toBeNull();
    expect(instantDifferenceMs(null, "2026-06-08T09:49:13+09:00")).toBeNull();
    expect(instantDifferenceMs("2026-06-08T09:49:13+09:00", undefined)).toBeNull();
  });
});

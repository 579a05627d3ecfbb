import { describe, expect, it } from "vitest";
import { parseJapanTime } from "../feeds/p2pquakeNormalize";
import { serviceTime, tohokuTestBulletin, tohokuTestEarthquake } from "./scenarioRecords";

describe("scenario records", () => {
  it.each([
    [Date.UTC(2011, 2, 11, 5, 46, 0), "2011/03/11 14:46:00"],
    [Date.UTC(2026, 11, 31, 15, 0, 9), "2027/01/01 00:00:09"],
    [Date.UTC(999, 0, 1, 0, 0, 0), "0999/01/01 09:00:00"],
  ])("service time of %i is %s, and reads back as the same instant", (ms, text) => {
    expect(serviceTime(ms)).toBe(text);
    expect(Date.parse(parseJapanTime(text) ?? "")).toBe(ms);
  });

  it("the 3.11 bulletin: 19 areas in order, grades and points", () => {
    const bulletin = tohokuTestBulletin(0);
    expect(bulletin.targetAreas).toHaveLength(19);
    expect(bulletin.targetAreas.map((area) => area.grade)).toEqual([
      ...Array(3).fill("major_tsunami_warning"),
      ...Array(5).fill("tsunami_warning"),
      ...Array(11).fill("tsunami_advisory"),
    ]);
    expect(bulletin.targetAreas[7]).toEqual({
      areaName: "伊豆諸島方面",
      grade: "tsunami_warning",
      firstWaveEta: "2011/03/11 14:49",
      maxHeightMeter: null,
      maxHeightText: "津波警報想定",
      arrivalPoint: "伊豆諸島",
      arrivalEta: "テスト",
    });
    expect(bulletin.targetAreas.map((area) => area.arrivalPoint).filter((p) => p !== "太平洋沿岸")).toEqual([
      "伊豆諸島",
      "東京湾・相模湾",
      "沖縄方面",
    ]);
  });

  it("the 3.11 earthquake starts its waves when it is built", () => {
    const quake = tohokuTestEarthquake(Date.UTC(2026, 0, 1));
    expect(quake).toMatchObject({
      id: "test-20110311-tohoku",
      eventId: "test-20110311-tohoku",
      occurredAt: "2026-01-01T00:00:00.000Z",
      waveOriginAt: "2026-01-01T00:00:00.000Z",
      displayOccurredAt: "2011-03-11T14:46:00+09:00",
      magnitude: 9,
      maxIntensity: "7",
      tsunamiStatus: "none",
    });
  });
});

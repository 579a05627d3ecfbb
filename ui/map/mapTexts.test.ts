import { describe, expect, it } from "vitest";
import type { VibrationEstimate } from "../geo/vibration";
import { computeWaveRadii } from "../geo/waves";
import { formatDateTime } from "../model/format";
import { quake, resolvedPoint } from "../../tests/support/mapFixtures";
import {
  calloutLines,
  earthquakePopupLines,
  homeOverlayLines,
  homePopupLines,
  referencePopupLines,
  waveOverlayLines,
  type TextLine,
} from "./mapTexts";

const texts = (lines: TextLine[]) => lines.map((line) => line.text);

const exact = resolvedPoint(38.1, 142.4);
const estimated = resolvedPoint(38.1, 142.4, { isEstimated: true, source: "epicenterDictionary" });
const fallback = resolvedPoint(38.1, 142.4, { isEstimated: true, isFallback: true, source: "fallback" });

const home = { id: "user-home", label: "自宅", address: null, latitude: 35.68, longitude: 139.77 };
const estimate: VibrationEstimate = {
  vibrationLevel: 1690,
  label: "Moderate",
  estimatedGal: 338,
  distanceKm: 80,
  effectiveDistanceKm: 80,
  home,
};

describe("callout", () => {
  it("reads the focus event line by line", () => {
    const event = quake({ p2pCode: 551, magnitude: 6, depthKm: 10, maxIntensity: "5+" });
    const lines = calloutLines(event, estimated);
    expect(texts(lines)).toEqual([
      "宮城県沖",
      "地震情報 / code 551",
      formatDateTime(event.occurredAt),
      "M6.0 / 深さ10km",
      "震度5+（東北地方）",
      "座標推定",
    ]);
    expect(lines[0].strong).toBe(true);
  });

  it("marks test events, prefers the displayed time, and leaves out absent parts", () => {
    const event = quake({
      kind: "test",
      alertKind: "earthquake_early_warning",
      displayOccurredAt: "2011-03-11T14:46:18+09:00",
      hypocenter: { name: "三陸沖", region: null, latitude: 38.1, longitude: 142.9 },
      magnitude: null,
      depthKm: null,
      maxIntensity: "unknown",
    });
    expect(texts(calloutLines(event, exact))).toEqual([
      "三陸沖",
      "緊急地震速報",
      formatDateTime("2011-03-11T14:46:18+09:00"),
      "テスト / P波S波は現在時刻基準",
      "--- / 深さ---",
      "不明",
    ]);
  });

  it("shows the event even without a location, and a notice without an event", () => {
    expect(texts(calloutLines(quake(), null))[0]).toBe("宮城県沖");
    expect(texts(calloutLines(null, null))).toEqual(["表示できる震源情報がありません"]);
  });
});

describe("popups", () => {
  it("earthquake: name, time, magnitude and depth, intensity, estimate note", () => {
    const event = quake({ magnitude: 4.25, depthKm: 42.5, maxIntensity: "3" });
    const lines = earthquakePopupLines(event, estimated);
    expect(texts(lines)).toEqual([
      "宮城県沖",
      formatDateTime(event.occurredAt),
      "M4.3 / 深さ42.5km",
      "震度3",
      "座標推定",
    ]);
    expect(lines[4].className).toBe("coordinate-note");
    expect(texts(earthquakePopupLines(event, exact))).not.toContain("座標推定");
  });

  it.each([
    ["with an estimate", estimate, ["Home", "自宅", "Vibration: Moderate", "Gal: 338"]],
    ["without one", null, ["Home", "自宅", "Vibration: Not available", "Gal: Not available"]],
  ])("home %s", (_label, given, expected) => {
    expect(texts(homePopupLines(home, given))).toEqual(expected);
    expect(texts(homeOverlayLines(given))).toEqual([expected[0], ...expected.slice(2)]);
  });

  it("reference marker", () => {
    expect(texts(referencePopupLines({ label: "浦河沖" }))).toEqual(["浦河沖", "参考マーカー"]);
  });
});

describe("wave overlay figures", () => {
  const origin = Date.parse("2026-06-08T00:00:00Z");
  const at = (seconds: number, overrides: Parameters<typeof quake>[0]) =>
    computeWaveRadii(quake({ occurredAt: "2026-06-08T00:00:00.000Z", ...overrides }), origin + seconds * 1000);

  it.each([
    [
      "intensity 3, 30 s in",
      at(30, { maxIntensity: "3", magnitude: 4 }),
      exact,
      ["経過 30秒", "表示 2分00秒", "P 210km / S 120km"],
    ],
    [
      "the same at 120 s: expired",
      at(120, { maxIntensity: "3", magnitude: 4 }),
      exact,
      ["経過 2分00秒", "表示時間経過のため非表示"],
    ],
    [
      "intensity 6-, 143 s in",
      at(143, { maxIntensity: "6-" }),
      exact,
      ["経過 2分23秒", "表示 3分30秒", "P 1千km / S 572km"],
    ],
    [
      "dictionary point",
      at(10, { maxIntensity: "4" }),
      estimated,
      ["経過 10秒", "表示 2分00秒", "P 70km / S 40km", "座標推定"],
    ],
    [
      "fallback point",
      at(10, { maxIntensity: "4" }),
      fallback,
      ["経過 10秒", "表示 2分00秒", "P 70km / S 40km", "座標不明"],
    ],
    ["no circles for intensity 2", at(10, { maxIntensity: "2", magnitude: 8 }), exact, ["表示対象なし"]],
  ])("%s", (_label, radii, location, expected) => {
    expect(waveOverlayLines(radii, location)).toEqual(expected);
  });
});

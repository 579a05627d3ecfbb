import { describe, expect, it } from "vitest";
import type { TsunamiTargetArea } from "../model/records";
import {
  alertTrackingKey,
  formatAlertTime,
  numberText,
  pickPlaceName,
  tsunamiAreaKey,
  tsunamiAreaSummary,
} from "./alertTexts";

const areas = (...names: string[]): TsunamiTargetArea[] =>
  names.map((areaName) => ({
    areaName,
    grade: "tsunami_warning",
    firstWaveEta: null,
    maxHeightMeter: null,
    maxHeightText: "不明",
    arrivalPoint: null,
    arrivalEta: null,
  }));

describe("alertTrackingKey", () => {
  it.each([
    [{ trackingKey: "p2p:t", eventId: "e", id: "i" }, "p2p:t"],
    [{ eventId: "e", id: "i" }, "e"],
    [{ trackingKey: "", eventId: null, id: "i" }, "i"],
  ])("%o → %s (never the key built from the figures)", (event, expected) => {
    expect(alertTrackingKey(event)).toBe(expected);
  });
});

describe("pickPlaceName", () => {
  it.each([
    ["  福島県沖 ", "東北", "福島県沖"],
    ["   ", " 東北地方 ", "東北地方"],
    ["", null, "不明"],
    [null, 7, "不明"],
  ])("name %o, region %o → %s", (name, region, expected) => {
    expect(pickPlaceName({ hypocenter: { name, region, latitude: null, longitude: null } as never })).toBe(expected);
  });
});

describe("formatAlertTime", () => {
  // Built from local parts, so the expectation holds in every clock zone.
  it.each([
    [new Date(2011, 2, 11, 14, 46, 18).toISOString(), "03/11 14:46"],
    [new Date(2026, 0, 2, 0, 5).toISOString(), "01/02 00:05"],
  ])("%s shows as %s in local time", (instant, expected) => {
    expect(formatAlertTime(instant)).toBe(expected);
  });

  it.each([null, undefined, "", "2026-06-08T25:61:00+09:00", "not a time"])("%o shows ---", (instant) => {
    expect(formatAlertTime(instant)).toBe("---");
  });
});

describe("numberText", () => {
  it.each([
    [5, "5"],
    [4.3, "4.3"],
    [0.97, "0.97"],
    [-0, "0"],
  ])("%d → %s", (value, expected) => expect(numberText(value)).toBe(expected));
});

describe("tsunami area texts", () => {
  it.each([
    [[], "対象地域：不明", "none"],
    [["岩手県"], "対象地域：岩手県", "岩手県"],
    [
      ["岩手県", "宮城県", "福島県", "茨城県"],
      "対象地域：岩手県・宮城県・福島県・茨城県",
      "岩手県|宮城県|福島県|茨城県",
    ],
    [
      ["岩手県", "宮城県", "福島県", "茨城県", "千葉県九十九里・外房", "伊豆諸島"],
      "対象地域：岩手県・宮城県・福島県・茨城県 他2地域",
      "岩手県|宮城県|福島県|茨城県|千葉県九十九里・外房|伊豆諸島",
    ],
    // Blank names count for neither; placeholders are words, not coasts.
    [["", " 宮城県 ", "  "], "対象地域：宮城県", "宮城県"],
    [["対象地域なし"], "対象地域：対象地域なし", "none"],
    [["不明", "対象地域不明", "宮城県"], "対象地域：不明・対象地域不明・宮城県", "宮城県"],
  ])("%o → summary %s, key %s", (names, summary, key) => {
    expect(tsunamiAreaSummary(areas(...names))).toBe(summary);
    expect(tsunamiAreaKey(areas(...names))).toBe(key);
  });

  it("reads missing area lists as empty", () => {
    expect(tsunamiAreaSummary(undefined)).toBe("対象地域：不明");
    expect(tsunamiAreaKey(null)).toBe("none");
  });
});

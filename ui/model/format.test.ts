import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  coordinateLabel,
  formatClockTime,
  formatDateMinute,
  formatDateTime,
  formatDepth,
  formatDistance,
  formatElapsed,
  formatMagnitude,
  formatMonthDay,
  formatMonthDayTime,
  roundHalfUp,
  type LabelledPoint,
} from "./format";

// Dates are shown in the computer's zone; pin it so the rows read the same everywhere.
const outerZone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Asia/Tokyo";
});
afterAll(() => {
  if (outerZone === undefined) delete process.env.TZ;
  else process.env.TZ = outerZone;
});

describe("date and time", () => {
  it.each([
    [
      "Japan time",
      "2026-06-08T09:49:13+09:00",
      "2026/06/08 09:49:13",
      "09:49",
      "06/08 09:49",
      "2026/06/08 09:49",
      "06/08",
    ],
    [
      "UTC stamp",
      "2026-06-08T00:49:13.250Z",
      "2026/06/08 09:49:13",
      "09:49",
      "06/08 09:49",
      "2026/06/08 09:49",
      "06/08",
    ],
    [
      "midnight",
      "2026-06-07T15:00:05.000Z",
      "2026/06/08 00:00:05",
      "00:00",
      "06/08 00:00",
      "2026/06/08 00:00",
      "06/08",
    ],
    ["3.11", "2011-03-11T14:46:00+09:00", "2011/03/11 14:46:00", "14:46", "03/11 14:46", "2011/03/11 14:46", "03/11"],
    [
      "year end",
      "2025-12-31T23:59:59+09:00",
      "2025/12/31 23:59:59",
      "23:59",
      "12/31 23:59",
      "2025/12/31 23:59",
      "12/31",
    ],
  ])("%s", (_name, instant, dateTime, clock, monthDayTime, dateMinute, monthDay) => {
    expect(formatDateTime(instant)).toBe(dateTime);
    expect(formatClockTime(instant)).toBe(clock);
    expect(formatMonthDayTime(instant)).toBe(monthDayTime);
    expect(formatDateMinute(instant)).toBe(dateMinute);
    expect(formatMonthDay(instant)).toBe(monthDay);
  });

  it.each([null, undefined, ""])("shows --- for a missing instant (%s)", (missing) => {
    expect(formatDateTime(missing)).toBe("---");
    expect(formatMonthDayTime(missing)).toBe("---");
    expect(formatDateMinute(missing)).toBe("---");
    expect(formatMonthDay(missing)).toBe("---");
  });

  // Service text never reaches the screen in place of a date, and a year that
  // needs more (or fewer) than four digits is no date a reader can use.
  it.each([
    "0001/99/99",
    "not a time",
    "2026-13-45T99:99:00+09:00",
    "+275760-09-13T00:00:00.000Z",
    "-000001-01-01T00:00:00.000Z",
  ])("shows --- for the unusable instant %j", (instant) => {
    expect(formatDateTime(instant)).toBe("---");
    expect(formatClockTime(instant)).toBe("---");
    expect(formatMonthDayTime(instant)).toBe("---");
    expect(formatDateMinute(instant)).toBe("---");
    expect(formatMonthDay(instant)).toBe("---");
  });

  it("follows the computer's zone, not the instant's offset", () => {
    process.env.TZ = "UTC";
    try {
      expect(formatDateTime("2026-06-08T00:30:00+09:00")).toBe("2026/06/07 15:30:00");
      expect(formatMonthDay("2026-06-08T00:30:00+09:00")).toBe("06/07");
    } finally {
      process.env.TZ = "Asia/Tokyo";
    }
  });
});

describe("numbers", () => {
  it.each<[number | null, string]>([
    [6, "M6.0"],
    [4.5, "M4.5"],
    [9, "M9.0"],
    [4.25, "M4.3"],
    // 4.35 is held as 4.3499…; the reader's decimal half still rounds up.
    [4.35, "M4.4"],
    [4.349, "M4.3"],
    [null, "---"],
    [Number.NaN, "---"],
    // Numbers no service sends still never print as NaN or in exponent form.
    [2e307, "---"],
    [1e21, "---"],
    [1e-7, "M0.0"],
  ])("formatMagnitude(%s) = %s", (magnitude, text) => {
    expect(formatMagnitude(magnitude)).toBe(text);
  });

  it.each<[number | null, string]>([
    [10, "10km"],
    [0, "0km"],
    [42.5, "42.5km"],
    [null, "---"],
    [1e-7, "0.0000001km"],
    [1.25e-9, "0.00000000125km"],
    [1e21, "---"],
    [-1e300, "---"],
    [5e-324, "---"],
  ])("formatDepth(%s) = %s", (depth, text) => {
    expect(formatDepth(depth)).toBe(text);
  });

  it.each([
    [0, "0秒"],
    [45, "45秒"],
    [59, "59秒"],
    [60, "1分00秒"],
    [185, "3分05秒"],
    [750, "12分30秒"],
    [3605, "60分05秒"],
  ])("formatElapsed(%i) = %s", (seconds, text) => {
    expect(formatElapsed(seconds)).toBe(text);
  });

  it.each([
    [350, "350km"],
    [0.5, "1km"],
    [999.4, "999km"],
    [999.6, "1000km"],
    [1000, "1千km"],
    [1001, "1千km"],
    [1005, "1.01千km"],
    [1234, "1.23千km"],
    [1500, "1.5千km"],
    [1e25, "---"],
  ])("formatDistance(%s) = %s", (km, text) => {
    expect(formatDistance(km)).toBe(text);
  });
});

describe("roundHalfUp", () => {
  it.each([
    [4.35, 1, 4.4],
    [2e307, 1, 2e307],
    [-1.7976931348623157e308, 2, -1.7976931348623157e308],
    [1e-7, 1, 0],
  ])("roundHalfUp(%s, %i) = %s", (value, digits, rounded) => {
    expect(roundHalfUp(value, digits)).toBe(rounded);
  });
});

describe("coordinateLabel", () => {
  const point = (latitude: number, longitude: number, change: Partial<LabelledPoint> = {}): LabelledPoint => ({
    latitude,
    longitude,
    isEstimated: false,
    isFallback: false,
    ...change,
  });

  it.each<[string, LabelledPoint | null, string, string]>([
    ["the bulletin's coordinate", point(38.1, 142.86), "38.10°N", "142.86°E"],
    ["a decimal half", point(35.145, 139.005), "35.15°N", "139.01°E"],
    ["an estimated point", point(35.48, 138.76, { isEstimated: true }), "35.48°N*", "138.76°E*"],
    ["no point", null, "---", "---"],
    ["a last-resort point", point(20, 140, { isEstimated: true, isFallback: true }), "---", "---"],
  ])("labels %s", (_name, location, north, east) => {
    expect(coordinateLabel(location, "N")).toBe(north);
    expect(coordinateLabel(location, "E")).toBe(east);
  });
});

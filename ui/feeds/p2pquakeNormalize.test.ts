import { describe, expect, it } from "vitest";
import {
  INTENSITY_LEVELS,
  instantDifferenceMs,
  parseInstant,
  type EarthquakeEvent,
  type IntensityLevel,
  type TsunamiGrade,
} from "../model/records";
import { assertEventInvariants } from "../../tests/support/eventInvariants";
import {
  areaDisplayName,
  areaRegionName,
  domesticTsunamiToGrade,
  isSupportedEarthquakeCode,
  isUserquakeCode,
  MAX_PEER_AREA_ENTRIES,
  MAX_SERVICE_COMMENT_LENGTH,
  MAX_SERVICE_NAME_LENGTH,
  normalizeP2PQuakeItems,
  parseJapanTime,
  scaleToIntensity,
  topAreaConfidence,
  type P2PQuakeItem,
} from "./p2pquakeNormalize";

const NOW = Date.parse("2026-06-08T10:00:00+09:00");

function normalizeOne(item: P2PQuakeItem, now = NOW) {
  const records = normalizeP2PQuakeItems([item], now);
  expect(records).toHaveLength(1);
  assertEventInvariants(records[0]);
  return records[0];
}

function jmaReport(earthquake: Record<string, unknown> = {}, extra: Record<string, unknown> = {}): P2PQuakeItem {
  return {
    code: 551,
    id: "jma-1",
    time: "2026/06/08 09:52:10.5",
    issue: { source: "気象庁", time: "2026/06/08 09:52:00", type: "ScaleAndDestination" },
    earthquake: {
      time: "2026/06/08 09:49:00",
      hypocenter: { name: "東京湾", latitude: 35.5, longitude: 139.8, depth: 40, magnitude: 4.2 },
      maxScale: 20,
      domesticTsunami: "None",
      ...earthquake,
    },
    ...extra,
  };
}

function eew(serial: string, extra: Record<string, unknown> = {}): P2PQuakeItem {
  return {
    code: 556,
    id: `eew-${serial}`,
    time: `2026/06/08 09:49:2${serial}`,
    test: false,
    cancelled: false,
    issue: { source: "気象庁", time: `2026/06/08 09:49:1${serial}`, eventId: "20260608094900", serial },
    earthquake: {
      originTime: "2026/06/08 09:49:00",
      condition: "",
      hypocenter: {
        name: "千葉県東方沖",
        reduceName: "千葉県",
        latitude: 35.7,
        longitude: 141.2,
        depth: 30.8,
        magnitude: 6.1,
      },
    },
    areas: [{ pref: "千葉県", name: "千葉県北東部", scaleFrom: 40, scaleTo: 45, kindCode: "10", arrivalTime: null }],
    ...extra,
  };
}

function evaluation(areaConfidences: Record<string, unknown>, extra: Record<string, unknown> = {}): P2PQuakeItem {
  return {
    code: 9611,
    id: "uq-eval",
    time: "2026/06/08 09:49:40.100",
    started_at: "2026/06/08 09:49:05.000",
    updated_at: "2026/06/08 09:49:39.900",
    count: 5,
    confidence: 0.98052,
    area_confidences: areaConfidences,
    ...extra,
  };
}

function detection(area: unknown, startedAt: string, extra: Record<string, unknown> = {}): P2PQuakeItem {
  return { code: 561, area, time: startedAt, created_at: startedAt, ...extra };
}

describe("parseJapanTime", () => {
  it.each([
    ["2011/03/11 14:46:00", "2011-03-11T14:46:00+09:00"],
    ["2024/1/2 3:04", "2024-01-02T03:04:00+09:00"],
    ["2024/01/01 16:10:00.5", "2024-01-01T16:10:00.500+09:00"],
    ["2020/12/01 08:01:06.58", "2020-12-01T08:01:06.580+09:00"],
    // Only three fraction digits are read; the rest is ignored like any trailing text.
    ["2024/01/01 16:10:00.12345 JST", "2024-01-01T16:10:00.123+09:00"],
    ["0001/01/01 00:00:00", "0001-01-01T00:00:00+09:00"],
    ["2024/13/45 99:99", "2024-13-45T99:99:00+09:00"],
  ])("copies the service form %s into Japan-time text", (text, expected) => {
    expect(parseJapanTime(text)).toBe(expected);
  });

  it.each([
    ["2024-01-02T03:04:05Z", "2024-01-02T03:04:05.000Z"],
    ["2024-01-02T12:04:05.25+09:00", "2024-01-02T03:04:05.250Z"],
    ["2024-01-02T12:04:05+0900", "2024-01-02T03:04:05.000Z"],
    // Without an offset the service's own zone applies, whatever the machine's zone is.
    ["2024-01-02T12:04:05", "2024-01-02T03:04:05.000Z"],
    ["2024-01-02 12:04", "2024-01-02T03:04:00.000Z"],
  ])("reads the ISO date-time %s as a UTC stamp", (text, expected) => {
    expect(parseJapanTime(text)).toBe(expected);
  });

  it.each([
    null,
    undefined,
    "",
    "   ",
    "garbage",
    "2024-02-30T00:00:00Z",
    "2023-02-29T00:00:00Z",
    "2024-01-01",
    "1700000000000",
  ])("gives null for %j", (text) => {
    expect(parseJapanTime(text)).toBeNull();
  });

  it("keeps an impossible service date as text that later fails to parse", () => {
    const instant = parseJapanTime("2024/13/45 99:99");
    expect(parseInstant(instant)).toBeNull();
    expect(instantDifferenceMs("2026-06-08T00:00:00.000Z", instant)).toBeNull();
  });
});

describe("value sets", () => {
  it("maps the JMA scales in order onto the levels 1 to 7", () => {
    const scales = [10, 20, 30, 40, 45, 50, 55, 60, 70];
    expect(scales.map(scaleToIntensity)).toEqual(
      INTENSITY_LEVELS.filter((level) => level !== "0" && level !== "unknown"),
    );
  });

  it.each<[unknown, IntensityLevel]>([
    [-1, "unknown"],
    [46, "unknown"],
    [99, "unknown"],
    [0, "unknown"],
    ["45", "unknown"],
    [undefined, "unknown"],
  ])("scale %j is intensity %s", (scale, level) => {
    expect(scaleToIntensity(scale)).toBe(level);
  });

  it.each<[unknown, TsunamiGrade]>([
    ["None", "none"],
    ["NonEffective", "forecast"],
    ["Watch", "tsunami_advisory"],
    ["Warning", "tsunami_warning"],
    ["Checking", "unknown"],
    ["Unknown", "unknown"],
    ["toString", "unknown"],
    [null, "unknown"],
  ])("tsunami comment %j is grade %s", (comment, grade) => {
    expect(domesticTsunamiToGrade(comment)).toBe(grade);
  });

  it("knows which codes are earthquake bulletins and which are peer detections", () => {
    const codes = [551, 552, 554, 555, 556, 561, 9611, 0, "551"];
    expect(codes.filter(isSupportedEarthquakeCode)).toEqual([551, 554, 556, 561, 9611]);
    expect(codes.filter(isUserquakeCode)).toEqual([561, 9611]);
  });
});

describe("area names", () => {
  it.each<[number | null, string, string]>([
    [10, "北海道 石狩", "北海道"],
    [901, "地域不明", "P2P地震情報"],
    [250, "東京都", "東京都"],
    [480, "奈良県", "奈良県"],
    [560, "香川県", "香川県"],
    [100, "青森県津軽", "青森県"],
    [460, "大阪府北部", "大阪府"],
    [455, "京都府南部", "京都府"],
    [700, "沖縄県本島北部", "沖縄県"],
    [265, "小笠原", "東京都"],
    [680, "種子島・屋久島", "鹿児島県"],
    [999, "P2P地域コード999", "P2P地震情報"],
    [null, "P2P地震感知", "P2P地震情報"],
  ])("area %j is shown as %s in %s", (code, display, region) => {
    expect(areaDisplayName(code)).toBe(display);
    expect(areaRegionName(code)).toBe(region);
  });
});

describe("JMA earthquake information (551)", () => {
  it("reads a full report", () => {
    const record = normalizeOne(
      jmaReport({}, { timestamp: { register: "2026/06/08 09:52:11" }, comments: { freeFormComment: "  注意  " } }),
    );
    expect(record).toEqual({
      id: "jma-1",
      source: "p2p_quake",
      eventId: "jma-1",
      trackingKey: "p2p:2026-06-08T09:49:00+09:00:東京湾",
      occurredAt: "2026-06-08T09:49:00+09:00",
      announcedAt: "2026-06-08T09:52:00+09:00",
      updatedAt: "2026-06-08T09:52:11+09:00",
      hypocenter: { name: "東京湾", region: "気象庁", latitude: 35.5, longitude: 139.8 },
      magnitude: 4.2,
      depthKm: 40,
      maxIntensity: "2",
      tsunamiPossibility: false,
      tsunamiStatus: "none",
      headline: "地震情報",
      description: "注意",
      isNew: true,
      reportNumber: 1,
      isFinal: false,
      p2pCode: 551,
      alertKind: "normal_earthquake_information",
      eewSerial: null,
      eewTest: false,
      eewCancelled: false,
      eewAreas: [],
    });
  });

  it.each([
    ["from abroad", jmaReport({}, { issue: { type: "Foreign", time: "2026/06/08 09:52:00" } })],
    ["without a body", { ...jmaReport(), earthquake: undefined }],
    ["with a body that is not an object", { ...jmaReport(), earthquake: "none" }],
    ["tsunami bulletin (552)", { code: 552, id: "t", time: "2026/06/08 09:52:00", areas: [] }],
    ["peer count (555)", { code: 555, time: "2026/06/08 09:52:00", areas: [{ id: 250, peer: 10 }] }],
    ["unknown code", { ...jmaReport(), code: 9999 }],
    ["code as text", { ...jmaReport(), code: "551" }],
  ])("drops an item %s", (_, item) => {
    expect(normalizeP2PQuakeItems([item as P2PQuakeItem], NOW)).toEqual([]);
  });

  it("turns the service's unknown markers into nulls and an unusable scale into unknown", () => {
    const record = normalizeOne(
      jmaReport({ maxScale: 46, hypocenter: { name: "", latitude: -200, longitude: -200, depth: -1, magnitude: -1 } }),
    );
    expect(record.maxIntensity).toBe("unknown");
    expect(record.hypocenter).toEqual({ name: "震源地不明", region: "気象庁", latitude: null, longitude: null });
    expect(record.magnitude).toBeNull();
    expect(record.depthKm).toBeNull();
  });

  it("keeps a fractional depth as given", () => {
    expect(normalizeOne(jmaReport({ hypocenter: { name: "東京湾", depth: 10.5 } })).depthKm).toBe(10.5);
  });

  it.each<[unknown, TsunamiGrade, boolean, string]>([
    ["None", "none", false, "地震情報"],
    ["NonEffective", "forecast", false, "地震情報"],
    ["Checking", "unknown", true, "地震情報"],
    [undefined, "unknown", true, "地震情報"],
    ["Watch", "tsunami_advisory", true, "地震情報（津波注意報等の可能性）"],
    ["Warning", "tsunami_warning", true, "地震情報（津波警報等の可能性）"],
  ])("tsunami comment %j gives %s, possible %s, title %s", (comment, grade, possible, headline) => {
    const record = normalizeOne(jmaReport({ domesticTsunami: comment }));
    expect(record).toMatchObject({ tsunamiStatus: grade, tsunamiPossibility: possible, headline });
  });

  it.each([
    [
      "a placed report",
      { hypocenter: { name: "東京湾" } },
      "2026-06-08T09:49:00+09:00",
      "p2p:2026-06-08T09:49:00+09:00:東京湾",
    ],
    [
      "a report before the epicentre is known",
      { hypocenter: { name: "" } },
      "2026-06-08T09:49:00+09:00",
      "p2p:2026-06-08T09:49:00+09:00",
    ],
    // "Other" reports carry 0001/01/01: no origin, and no earthquake to share a key with.
    [
      "a report with the placeholder origin",
      { time: "0001/01/01 00:00:00", hypocenter: { name: "" } },
      null,
      "p2p-report:jma-1",
    ],
  ])("keys %s by origin and epicentre", (_, earthquake, occurredAt, trackingKey) => {
    expect(normalizeOne(jmaReport(earthquake))).toMatchObject({ occurredAt, trackingKey });
  });

  it("keeps two earthquakes of one origin minute apart in a batch", () => {
    const other = jmaReport({ hypocenter: { name: "三宅島近海", latitude: 33.8, longitude: 139.3 } }, { id: "jma-2" });
    expect(normalizeP2PQuakeItems([jmaReport(), other], NOW).map((r) => r.id)).toEqual(["jma-1", "jma-2"]);
  });

  it("falls back through the instants and defaults when fields are missing", () => {
    const record = normalizeOne({
      code: 551,
      time: "2026/06/08 09:52:10",
      issue: {},
      earthquake: { hypocenter: { name: "  " } },
    });
    expect(record).toMatchObject({
      id: "p2p-2026-06-08T09:52:10+09:00-震源地不明-unknown",
      eventId: null,
      occurredAt: "2026-06-08T09:52:10+09:00",
      announcedAt: "2026-06-08T09:52:10+09:00",
      updatedAt: "2026-06-08T09:52:10+09:00",
      hypocenter: { name: "震源地不明", region: "P2P地震情報" },
    });
  });

  it("uses the clock when an item has no instant at all, and has no announced instant then", () => {
    const record = normalizeOne({ code: 551, earthquake: {} });
    expect(record.occurredAt).toBe("2026-06-08T01:00:00.000Z");
    expect(record.updatedAt).toBe("2026-06-08T01:00:00.000Z");
    expect(record.announcedAt).toBeNull();
  });

  it("replaces whitespace in a built id", () => {
    const record = normalizeOne({
      code: 551,
      earthquake: { time: "2026/06/08 09:49:00", hypocenter: { name: "北海道 東方沖", magnitude: 5.5 } },
    });
    expect(record.id).toBe("p2p-2026-06-08T09:49:00+09:00-北海道-東方沖-5.5");
  });
});

describe("earthquake early warnings (556) and their detection (554)", () => {
  it("reads a warning", () => {
    const record = normalizeOne(eew("2"));
    expect(record).toMatchObject({
      id: "eew-2",
      eventId: "20260608094900",
      trackingKey: "p2p:2026-06-08T09:49:00+09:00",
      occurredAt: "2026-06-08T09:49:00+09:00",
      announcedAt: "2026-06-08T09:49:12+09:00",
      updatedAt: "2026-06-08T09:49:22+09:00",
      hypocenter: { name: "千葉県東方沖", region: "気象庁", latitude: 35.7, longitude: 141.2 },
      magnitude: 6.1,
      depthKm: 30,
      maxIntensity: "5-",
      description: null,
      headline: "緊急地震速報（警報）",
      reportNumber: 2,
      isFinal: false,
      p2pCode: 556,
      alertKind: "earthquake_early_warning",
      eewSerial: "2",
      eewCancelled: false,
      eewAreas: [
        { pref: "千葉県", name: "千葉県北東部", scaleFrom: "4", scaleTo: "5-", kindCode: "10", arrivalTime: null },
      ],
    });
  });

  it("marks a cancellation as final", () => {
    const record = normalizeOne(eew("3", { cancelled: true }));
    expect(record).toMatchObject({
      isFinal: true,
      eewCancelled: true,
      headline: "緊急地震速報（取消）",
      alertKind: "earthquake_early_warning_cancelled",
    });
  });

  it("reads a cancellation, which carries no earthquake: no origin, found by its event id", () => {
    const cancellation: P2PQuakeItem = {
      code: 556,
      id: "eew-cancel",
      time: "2026/06/08 09:50:01.5",
      test: false,
      cancelled: true,
      issue: { time: "2026/06/08 09:50:00", eventId: "20260608094900", serial: "4" },
    };
    expect(normalizeOne(cancellation)).toMatchObject({
      eventId: "20260608094900",
      trackingKey: "p2p-eew:20260608094900",
      occurredAt: null,
      announcedAt: "2026-06-08T09:50:00+09:00",
      hypocenter: { name: "震源地不明", latitude: null, longitude: null },
      maxIntensity: "unknown",
      reportNumber: 4,
      alertKind: "earthquake_early_warning_cancelled",
    });
  });

  it("keeps only the first report of one origin time in a batch", () => {
    const records = normalizeP2PQuakeItems([eew("1"), eew("2")], NOW);
    expect(records.map((r) => r.id)).toEqual(["eew-1"]);
    expect(normalizeOne(eew("2")).trackingKey).toBe(normalizeOne(eew("1")).trackingKey);
  });

  it.each([
    ["scaleTo 99 counts as its scaleFrom", [{ scaleFrom: 45, scaleTo: 99 }], "5-", ["5-"]],
    [
      "the strongest area wins",
      [
        { scaleFrom: 30, scaleTo: 40 },
        { scaleFrom: 50, scaleTo: 55 },
      ],
      "6-",
      ["4", "6-"],
    ],
    ["a missing scaleTo falls back to scaleFrom", [{ scaleFrom: 45.0 }], "5-", ["5-"]],
    ["unknown scales give unknown", [{ scaleFrom: -1, scaleTo: -1 }], "unknown", ["unknown"]],
    ["no areas give unknown", [], "unknown", []],
  ])("%s", (_, areas, maxIntensity, scaleTo) => {
    const record = normalizeOne(eew("1", { areas }));
    expect(record.maxIntensity).toBe(maxIntensity);
    expect(record.eewAreas?.map((area) => area.scaleTo)).toEqual(scaleTo);
  });

  it("fills missing area texts and skips area entries that are not objects", () => {
    const record = normalizeOne(eew("1", { areas: [null, { scaleFrom: 40, kindCode: 19 }, 7] }));
    expect(record.eewAreas).toEqual([
      { pref: "不明", name: "不明", scaleFrom: "4", scaleTo: "4", kindCode: "19", arrivalTime: null },
    ]);
    expect(record.maxIntensity).toBe("4");
  });

  it.each([
    ["1", 1],
    ["5", 5],
    ["0", 1],
    ["", 1],
    ["abc", 1],
    // A report number counts from 1, so serials that cannot be one do not become one.
    ["-3", 1],
    ["2.5", 2],
  ])("serial %j gives report number %d", (serial, reportNumber) => {
    const record = normalizeOne(eew("1", { issue: { serial } }));
    expect(record.reportNumber).toBe(reportNumber);
    expect(record.eewSerial).toBe(serial);
  });

  it("falls back to the reduced name, the issuer default and the item instants", () => {
    const record = normalizeOne({
      code: 556,
      time: "2026/06/08 09:49:30",
      earthquake: { time: "2026/06/08 09:49:01", hypocenter: { name: " ", reduceName: "千葉県", depth: -1 } },
    });
    expect(record).toMatchObject({
      id: "p2p-2026-06-08T09:49:01+09:00-千葉県-unknown",
      eventId: null,
      occurredAt: "2026-06-08T09:49:01+09:00",
      announcedAt: "2026-06-08T09:49:30+09:00",
      updatedAt: "2026-06-08T09:49:30+09:00",
      hypocenter: { name: "千葉県", region: "気象庁", latitude: null, longitude: null },
      depthKm: null,
      reportNumber: 1,
      eewSerial: null,
    });
  });

  it("reads an EEW detection", () => {
    expect(normalizeOne({ code: 554, id: "det-1", time: "2026/06/08 09:49:05.1", type: "Full" })).toMatchObject({
      id: "det-1",
      eventId: "det-1",
      trackingKey: "eew-detection:det-1",
      occurredAt: "2026-06-08T09:49:05.100+09:00",
      hypocenter: { name: "緊急地震速報 発表検出", region: "P2P地震情報", latitude: null, longitude: null },
      headline: "緊急地震速報 発表検出",
      description: "検出種類: Full",
      alertKind: "earthquake_early_warning_detected",
    });
    expect(normalizeOne({ code: 554, time: "2026/06/08 09:49:05" })).toMatchObject({
      id: "p2p-2026-06-08T09:49:05+09:00-緊急地震速報-発表検出-unknown",
      eventId: null,
      trackingKey: "eew-detection:2026-06-08T09:49:05+09:00",
      description: null,
    });
  });
});

describe("peer detections (561) and evaluations (9611)", () => {
  it("chooses the area with the most reports and describes it", () => {
    const record = normalizeOne(
      evaluation({
        "250": { count: 5, confidence: 0.85, display: "A" },
        "270": { count: 2, confidence: 0.35, display: "D" },
      }),
    );
    expect(record).toMatchObject({
      trackingKey: "p2p-userquake:2026-06-08T09:49:05.000+09:00",
      occurredAt: "2026-06-08T09:49:05.000+09:00",
      announcedAt: "2026-06-08T09:49:40.100+09:00",
      updatedAt: "2026-06-08T09:49:39.900+09:00",
      hypocenter: { name: "東京都", region: "東京都", latitude: 35.699, longitude: 139.502 },
      headline: "P2P地震感知 解析結果",
      alertKind: "p2p_userquake_evaluation",
      p2pCode: 9611,
      p2pUserquakeKind: "evaluation",
      p2pUserquakeAreaCode: 250,
      p2pUserquakeAreaDisplay: "東京都",
      p2pUserquakeCount: 5,
      p2pUserquakeConfidence: 0.98052,
      p2pUserquakeConfidenceDisplay: "A",
      p2pUserquakeNotifiable: true,
    });
    expect(record.description).toBe(
      "P2P地震感知情報の解析結果 / 件数: 5 / 信頼度: 0.98052 / 地域件数: 5 / 地域信頼度: 0.85 / 表示: A",
    );
  });

  it.each([
    [
      "equal counts: higher confidence",
      { "270": { count: 3, confidence: 0.5 }, "250": { count: 3, confidence: 0.4 } },
      270,
    ],
    [
      "equal counts and confidence: lower code",
      { "270": { count: 3, confidence: 0.5 }, "250": { count: 3, confidence: 0.5 } },
      250,
    ],
    ["missing confidence ranks below any", { "250": { count: 3 }, "270": { count: 3, confidence: 0 } }, 270],
    [
      "unplaced areas are skipped",
      { "900": { count: 9, confidence: 1 }, "901": { count: 8 }, "905": { count: 1 } },
      905,
    ],
    ["only unplaced areas", { "900": { count: 9, confidence: 1 }, "901": { count: 8 } }, null],
    [
      "keys that are not integers are skipped",
      { abc: { count: 9 }, "2.5": { count: 9 }, "": { count: 9 }, "100": null },
      100,
    ],
    ["no entries", {}, null],
  ])("%s", (_, confidences, area) => {
    expect(normalizeOne(evaluation(confidences)).p2pUserquakeAreaCode).toBe(area);
  });

  it("names an evaluation without an area after the service", () => {
    const record = normalizeOne(evaluation({ "900": { count: 9 } }));
    expect(record.hypocenter).toEqual({ name: "P2P地震感知", region: "P2P地震情報", latitude: null, longitude: null });
    expect(record.p2pUserquakeConfidenceDisplay).toBeNull();
  });

  it("reports the top entry for the logs without skipping unplaced areas", () => {
    expect(
      topAreaConfidence(evaluation({ "900": { count: 9, confidence: -1, display: "F" }, "250": { count: 5 } })),
    ).toEqual({ code: 900, count: 9, confidence: -1, display: "F" });
    expect(topAreaConfidence({ code: 561, area: 250 })).toEqual({
      code: null,
      count: null,
      confidence: null,
      display: null,
    });
  });

  it.each([
    ["evaluation with 3 reports and some confidence", 9611, 3, 0.01, true],
    ["evaluation with 2 reports", 9611, 2, 0.99, false],
    ["evaluation with no confidence", 9611, 18, 0, false],
    ["detection with 3 reports at 0.6", 561, 3, 0.6, true],
    ["detection below 0.6", 561, 5, 0.59, false],
    ["detection without a count", 561, undefined, 1, false],
    ["negative figures count as none", 9611, -5, -1, false],
  ])("%s: notifiable %s", (_, code, count, confidence, notifiable) => {
    const item = { code, time: "2026/06/08 09:49:00", area: 250, count, confidence, area_confidences: {} };
    expect(normalizeOne(item).p2pUserquakeNotifiable).toBe(notifiable);
  });

  it("reads a single-peer detection", () => {
    const record = normalizeOne(detection(250, "2026/06/08 12:00:59.500"));
    expect(record).toMatchObject({
      id: "p2p-2026-06-08T12:00:59.500+09:00-東京都-unknown",
      eventId: null,
      trackingKey: "p2p-userquake-detected:250:2026-06-08T12:00",
      headline: "P2P揺れ検知",
      description: "P2Pユーザーの揺れ検知",
      hypocenter: { name: "東京都", region: "東京都", latitude: 35.699, longitude: 139.502 },
      p2pUserquakeKind: "detected",
      p2pUserquakeCount: null,
      p2pUserquakeConfidence: null,
      p2pUserquakeNotifiable: false,
    });
  });

  it("groups detections of one area by minute", () => {
    const key = (area: unknown, at: string) => normalizeOne(detection(area, at)).trackingKey;
    expect(key(250, "2026/06/08 12:00:01")).toBe(key(250, "2026/06/08 12:00:59.999"));
    expect(key(250, "2026/06/08 12:00:59")).not.toBe(key(250, "2026/06/08 12:01:00"));
    expect(key(270, "2026/06/08 12:00:01")).not.toBe(key(250, "2026/06/08 12:00:01"));
    expect(key(2.5, "2026/06/08 12:00:01")).toBe("p2p-userquake-detected:unknown:2026-06-08T12:00");
  });

  it("names an area missing from the table by its code, without a point", () => {
    const record = normalizeOne(detection(999, "2026/06/08 12:00:00"));
    expect(record.hypocenter).toEqual({
      name: "P2P地域コード999",
      region: "P2P地震情報",
      latitude: null,
      longitude: null,
    });
  });

  it("takes a detection's own confidence entry when the service sends one", () => {
    const record = normalizeOne(
      detection(250, "2026/06/08 12:00:00", {
        area_confidences: { "250": { count: 2, confidence: 0.7, display: " B " } },
      }),
    );
    expect(record.p2pUserquakeConfidenceDisplay).toBe("B");
    expect(record.description).toBe("P2Pユーザーの揺れ検知 / 地域件数: 2 / 地域信頼度: 0.7 / 表示: B");
  });

  it("falls back through the start and update instants", () => {
    expect(normalizeOne({ code: 9611, created_at: "2026/06/08 09:49:01", time: "2026/06/08 09:49:09" })).toMatchObject({
      occurredAt: "2026-06-08T09:49:01+09:00",
      updatedAt: "2026-06-08T09:49:09+09:00",
      announcedAt: "2026-06-08T09:49:09+09:00",
      p2pUserquakeStartedAt: "2026-06-08T09:49:01+09:00",
      p2pUserquakeUpdatedAt: "2026-06-08T09:49:09+09:00",
    });
    expect(normalizeOne({ code: 9611, created_at: "2026/06/08 09:49:01" })).toMatchObject({
      occurredAt: "2026-06-08T09:49:01+09:00",
      updatedAt: "2026-06-08T09:49:01+09:00",
      announcedAt: "2026-06-08T09:49:01+09:00",
    });
  });
});

describe("a batch", () => {
  it.each([
    ["an update 30 minutes old", "2026/06/08 09:30:00", true],
    ["an update just over 30 minutes old", "2026/06/08 09:29:59.999", false],
    ["an update in the future", "2026/06/08 11:00:00", true],
    ["an unreadable update", "2026/13/45 99:99", false],
  ])("%s is new: %s", (_, time, isNew) => {
    const [record] = normalizeP2PQuakeItems([{ code: 554, id: "d", time }], NOW);
    expect(record.isNew).toBe(isNew);
  });

  it("sorts newest first by announced instant and skips what is not an object", () => {
    const items = [
      { code: 554, id: "older", time: "2026/06/08 09:00:00" },
      null,
      "551",
      [jmaReport()],
      { code: 554, id: "newest", time: "2026/06/08 09:59:00" },
      { code: 554, id: "unreadable", time: "2026/13/45 99:99" },
      jmaReport(),
    ] as P2PQuakeItem[];
    expect(normalizeP2PQuakeItems(items, NOW).map((r) => r.id)).toEqual(["newest", "jma-1", "older", "unreadable"]);
  });

  it("does not depend on the machine's time zone", () => {
    // The suite also runs with TZ=UTC and TZ=Asia/Tokyo; the results must be identical text.
    const [record] = normalizeP2PQuakeItems([jmaReport({ time: "2026/06/08 00:10:00" })], NOW);
    expect(record.occurredAt).toBe("2026-06-08T00:10:00+09:00");
    expect(parseInstant(record.occurredAt)).toBe(Date.UTC(2026, 5, 7, 15, 10, 0));
  });
});

describe("hostile items", () => {
  const long = (text: string) => text.repeat(100_000);

  it("cuts over-long texts to their caps and still shows the record", () => {
    const [report] = normalizeP2PQuakeItems(
      [
        jmaReport(
          { hypocenter: { name: ` ${long("震")} `, latitude: 35.5, longitude: 139.8 } },
          {
            id: long("i"),
            issue: { source: long("気"), time: "2026/06/08 09:52:00" },
            comments: { freeFormComment: long("注") },
          },
        ),
      ],
      NOW,
    );
    expect(report.hypocenter.name).toBe("震".repeat(MAX_SERVICE_NAME_LENGTH));
    expect(report.hypocenter.region).toBe("気".repeat(MAX_SERVICE_NAME_LENGTH));
    expect(report.id).toBe("i".repeat(MAX_SERVICE_NAME_LENGTH));
    expect(report.description).toBe("注".repeat(MAX_SERVICE_COMMENT_LENGTH));

    const warning = normalizeOne(
      eew("1", { areas: [{ pref: long("県"), name: long("域"), scaleFrom: 40, arrivalTime: long("9") }] }),
    );
    expect(warning.eewAreas?.[0]).toMatchObject({
      pref: "県".repeat(MAX_SERVICE_NAME_LENGTH),
      name: "域".repeat(MAX_SERVICE_NAME_LENGTH),
      arrivalTime: "9".repeat(MAX_SERVICE_NAME_LENGTH),
    });
    expect(normalizeOne({ code: 554, id: "d", time: "2026/06/08 09:49:01", type: long("F") }).description).toBe(
      `検出種類: ${"F".repeat(MAX_SERVICE_NAME_LENGTH)}`,
    );
    const display = normalizeOne(evaluation({ "250": { count: 5, confidence: 0.85, display: long("A") } }));
    expect(display.p2pUserquakeConfidenceDisplay).toBe("A".repeat(MAX_SERVICE_NAME_LENGTH));
  });

  it("never cuts a character in half", () => {
    const name = normalizeOne(jmaReport({ hypocenter: { name: `a${"𩸽".repeat(200)}` } })).hypocenter.name;
    expect(name).toBe(`a${"𩸽".repeat((MAX_SERVICE_NAME_LENGTH - 2) / 2)}`);
  });

  it.each<[string, P2PQuakeItem, Partial<EarthquakeEvent>]>([
    [
      "a latitude off the globe",
      jmaReport({ hypocenter: { name: "東京湾", latitude: 91, longitude: 139.8 } }),
      { hypocenter: { name: "東京湾", region: "気象庁", latitude: null, longitude: 139.8 } },
    ],
    [
      "a latitude at the pole",
      jmaReport({ hypocenter: { name: "東京湾", latitude: -90, longitude: 180 } }),
      { hypocenter: { name: "東京湾", region: "気象庁", latitude: -90, longitude: 180 } },
    ],
    ["a huge magnitude", jmaReport({ hypocenter: { name: "東京湾", magnitude: 2e307 } }), { magnitude: null }],
    ["a magnitude above 10", jmaReport({ hypocenter: { name: "東京湾", magnitude: 12 } }), { magnitude: null }],
    ["a depth below the mantle", jmaReport({ hypocenter: { name: "東京湾", depth: 1e21 } }), { depthKm: null }],
    [
      "an EEW depth below the mantle",
      eew("1", {
        earthquake: { originTime: "2026/06/08 09:49:00", hypocenter: { name: "千葉県東方沖", depth: 5000 } },
      }),
      { depthKm: null },
    ],
    ["a serial in exponent form", eew("1", { issue: { serial: "1e21" } }), { reportNumber: 1, eewSerial: "1e21" }],
    ["a serial no warning reaches", eew("1", { issue: { serial: "1000" } }), { reportNumber: 1 }],
    [
      "a confidence above 1",
      evaluation({}, { confidence: 1.5 }),
      { p2pUserquakeConfidence: null, p2pUserquakeNotifiable: false },
    ],
    ["a confidence too small to print", evaluation({}, { confidence: 1e-7 }), { p2pUserquakeConfidence: 0 }],
    ["a count beyond the service's integers", evaluation({}, { count: 1e21 }), { p2pUserquakeCount: null }],
    ["a fractional count", evaluation({}, { count: 3.7 }), { p2pUserquakeCount: 3 }],
  ])("refuses %s", (_, item, expected) => {
    expect(normalizeOne(item)).toMatchObject(expected);
  });

  it("leaves out a confidence above 1 and prints a tiny one in plain decimals", () => {
    const record = normalizeOne(
      evaluation({ "250": { count: 5, confidence: 1e-7, display: "E" } }, { count: 3, confidence: 5.5 }),
    );
    expect(record.description).toBe("P2P地震感知情報の解析結果 / 件数: 3 / 地域件数: 5 / 地域信頼度: 0 / 表示: E");
  });

  it("gives items that share an id records that do not", () => {
    const items = [
      jmaReport({}, { id: "same" }),
      eew("1", { id: "same" }),
      { code: 554, id: "same", time: "2026/06/08 09:49:01" },
    ];
    const ids = normalizeP2PQuakeItems(items, NOW).map((record) => record.id);
    expect(new Set(ids).size).toBe(3);
    expect(ids).toContain("same");
  });

  it("ranks at most the first thousand areas of an evaluation", () => {
    const areas: Record<string, unknown> = {};
    for (let code = 1000; code < 1000 + MAX_PEER_AREA_ENTRIES; code += 1) areas[code] = { count: 1 };
    areas["250"] = { count: 9 };
    expect(normalizeOne(evaluation(areas)).p2pUserquakeAreaCode).toBe(250);
    areas[String(1000 + MAX_PEER_AREA_ENTRIES)] = { count: 99 };
    expect(normalizeOne(evaluation(areas)).p2pUserquakeAreaCode).toBe(250);
  });
});

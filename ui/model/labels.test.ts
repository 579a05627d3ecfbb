import { describe, expect, it } from "vitest";
import {
  alertKindLabel,
  alertKindShortLabel,
  areaNamesOrNone,
  areaNamesOrUnknown,
  connectionStatusLabel,
  feedDeliveryLabel,
  intensityLabel,
  intensitySeverity,
  reportLabel,
  reportNumberLabel,
  tsunamiActionText,
  tsunamiGradeLabel,
  tsunamiGradeTone,
  tsunamiHeadlineText,
  tsunamiPanelAccent,
  tsunamiStateLabel,
  worldSourceText,
  type BadgeTone,
} from "./labels";
import {
  isActiveTsunamiGrade,
  TSUNAMI_GRADES,
  tsunamiSeverityOrder,
  type AlertKind,
  type ConnectionStatus,
  type IntensityLevel,
  type TsunamiGrade,
  type TsunamiTargetArea,
} from "./records";

describe("report numbers", () => {
  it.each<[number | null | undefined, string]>([
    [1, "第一報"],
    [2, "第二報"],
    [10, "第十報"],
    [11, "第11報"],
    [12, "第12報"],
    [undefined, "第一報"],
    [null, "第一報"],
    [0, "第一報"],
    [-3, "第一報"],
    [11.5, "第11報"],
    // A number that would print in exponent form is no report number.
    [1e21, "第一報"],
  ])("reportNumberLabel(%s) = %s", (reportNumber, text) => {
    expect(reportNumberLabel(reportNumber)).toBe(text);
  });

  it("shows 最終報 for a final report whatever its number", () => {
    expect(reportLabel({ isFinal: true, reportNumber: 3 })).toBe("最終報");
    expect(reportLabel({ isFinal: true })).toBe("最終報");
    expect(reportLabel({ isFinal: false, reportNumber: 2 })).toBe("第二報");
  });
});

describe("intensity", () => {
  it.each<[IntensityLevel, string, string]>([
    ["7", "震度7", "emergency"],
    ["6+", "震度6+", "emergency"],
    ["6-", "震度6-", "emergency"],
    ["5+", "震度5+", "warning"],
    ["5-", "震度5-", "warning"],
    ["4", "震度4", "advisory"],
    ["3", "震度3", "advisory"],
    ["2", "震度2", "none"],
    ["0", "震度0", "none"],
    ["unknown", "不明", "info"],
  ])("%s: %s, %s", (level, label, severity) => {
    expect(intensityLabel(level)).toBe(label);
    expect(intensitySeverity(level)).toBe(severity);
  });

  it("gives an intensity off the scale the quiet severity", () => {
    expect(intensitySeverity("toString" as IntensityLevel)).toBe("none");
  });
});

describe("alert kind and delivery", () => {
  it.each<[AlertKind | undefined | string, string, string]>([
    ["earthquake_early_warning", "緊急地震速報", "緊急地震速報"],
    ["earthquake_early_warning_detected", "緊急地震速報 発表検出", "EEW検出"],
    ["earthquake_early_warning_cancelled", "緊急地震速報 取消", "EEW取消"],
    ["p2p_userquake_evaluation", "P2P地震感知 解析結果", "P2P感知解析"],
    ["p2p_userquake_detected", "P2P揺れ検知", "P2P揺れ検知"],
    ["normal_earthquake_information", "地震情報", "地震情報"],
    [undefined, "地震情報", "地震情報"],
    ["something_new", "地震情報", "地震情報"],
  ])("%s", (alertKind, long, short) => {
    const event = { alertKind: alertKind as AlertKind | undefined };
    expect(alertKindLabel(event)).toBe(long);
    expect(alertKindShortLabel(event)).toBe(short);
  });

  it.each([
    ["websocket", "WebSocket"],
    ["history", "履歴補完"],
    [undefined, "---"],
    ["carrier pigeon", "---"],
  ])("feedDeliveryLabel(%s) = %s", (feedDelivery, text) => {
    expect(feedDeliveryLabel({ feedDelivery: feedDelivery as "websocket" | undefined })).toBe(text);
  });
});

describe("status and tsunami tables", () => {
  const statuses = Object.keys({
    idle: 0,
    connecting: 0,
    connected: 0,
    degraded: 0,
    error: 0,
    offline: 0,
  } satisfies Record<ConnectionStatus, 0>) as ConnectionStatus[];

  it("names every connection status in its own words, and nothing else", () => {
    const labels = statuses.map(connectionStatusLabel);
    expect(new Set(labels).size).toBe(statuses.length);
    expect(labels).not.toContain("---");
    expect(connectionStatusLabel("toString" as ConnectionStatus)).toBe("---");
  });

  // Quiet to loud; a grade's tone never falls as its severity rises.
  const TONES: BadgeTone[] = ["none", "info", "advisory", "warning", "major_warning"];

  it("names every tsunami grade in its own words and colours it no quieter than a less severe one", () => {
    const grades = [...TSUNAMI_GRADES].sort((a, b) => tsunamiSeverityOrder(a) - tsunamiSeverityOrder(b));
    expect(new Set(grades.map(tsunamiGradeLabel)).size).toBe(grades.length);
    const loudness = grades.map((grade) => TONES.indexOf(tsunamiGradeTone(grade)));
    expect(loudness).not.toContain(-1);
    loudness.slice(1).forEach((value, index) => expect(value).toBeGreaterThanOrEqual(loudness[index]));
  });

  it("frames a bulletin in force in a warning colour, and reads an unknown grade as unknown", () => {
    for (const grade of TSUNAMI_GRADES.filter(isActiveTsunamiGrade)) {
      expect(["yellow", "red"]).toContain(tsunamiPanelAccent(grade));
    }
    expect(tsunamiPanelAccent("major_tsunami_warning")).toBe("red");
    const odd = "tsunami_watch" as TsunamiGrade;
    expect([tsunamiGradeLabel(odd), tsunamiGradeTone(odd), tsunamiPanelAccent(odd)]).toEqual([
      tsunamiGradeLabel("unknown"),
      tsunamiGradeTone("unknown"),
      tsunamiPanelAccent("unknown"),
    ]);
  });

  it.each<[TsunamiGrade, boolean, string, string, string]>([
    ["cleared", false, "解除", "津波情報は発令されておりません", "現在、津波に関する有効な警報・注意報はありません。"],
    ["none", false, "平常", "津波情報は発令されておりません", "現在、津波に関する有効な警報・注意報はありません。"],
    ["tsunami_warning", true, "発表中", "津波警報", "直ちに避難"],
    ["forecast", false, "情報", "津波警報", "直ちに避難"],
  ])("%s (active %s): %s", (grade, isActive, state, headline, action) => {
    const tsunami = { grade, isActive, headline: "津波警報", actionMessage: "直ちに避難" };
    expect(tsunamiStateLabel(tsunami)).toBe(state);
    expect(tsunamiHeadlineText(tsunami)).toBe(headline);
    expect(tsunamiActionText(tsunami)).toBe(action);
  });
});

describe("area names", () => {
  const area = (areaName: string): TsunamiTargetArea => ({
    areaName,
    grade: "tsunami_advisory",
    firstWaveEta: null,
    maxHeightMeter: null,
    maxHeightText: "不明",
    arrivalPoint: null,
    arrivalEta: null,
  });

  it("joins the names in order with ・", () => {
    const areas = [area("岩手県"), area("宮城県"), area("福島県")];
    expect(areaNamesOrNone({ targetAreas: areas })).toBe("岩手県・宮城県・福島県");
    expect(areaNamesOrUnknown(areas)).toBe("岩手県・宮城県・福島県");
  });

  it("names the empty case", () => {
    expect(areaNamesOrNone({ targetAreas: [] })).toBe("対象地域なし");
    expect(areaNamesOrUnknown([])).toBe("対象地域不明");
  });
});

describe("worldSourceText", () => {
  it.each([
    [null, "Source: Dummy data"],
    [{ sourceLabel: "USGS", isLoading: false }, "USGS"],
    [{ sourceLabel: "USGS", isLoading: true }, "USGS / updating"],
  ])("%j gives %s", (status, text) => {
    expect(worldSourceText(status)).toBe(text);
  });
});

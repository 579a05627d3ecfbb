import { describe, expect, it } from "vitest";
import { DEMO_EARTHQUAKES, DEMO_TSUNAMI_BULLETINS, DEMO_WORLD_EARTHQUAKES } from "../demo/demoData";
import { tsunamiFeedStatus, type TsunamiFetchState } from "../feeds/tsunamiFeedStatus";
import { noTsunamiBulletin } from "../feeds/tsunamiNormalize";
import { formatDateTime } from "../model/format";
import type { TsunamiFeedStatus, TsunamiStatus, TsunamiTargetArea } from "../model/records";
import {
  anchorPixelRadius,
  breakingTickerText,
  isTickerAnimated,
  tsunamiAreaAnchor,
  tsunamiAreaMarkers,
  tsunamiPanelView,
  type TickerInputs,
} from "./tsunamiDisplay";

const { advisory, warning, cleared, normal } = DEMO_TSUNAMI_BULLETINS;
const NOW = Date.parse("2026-06-08T01:00:00.000Z");

function areas(...names: string[]): TsunamiTargetArea[] {
  return names.map((areaName) => ({ ...advisory.targetAreas[0], areaName }));
}

const sevenAreas: TsunamiStatus = {
  ...advisory,
  targetAreas: areas(
    "北海道太平洋沿岸東部",
    "青森県太平洋沿岸",
    "岩手県",
    "宮城県",
    "福島県",
    "茨城県",
    "千葉県九十九里・外房",
  ),
};

const quiet: TickerInputs = { tsunami: normal, earthquakes: [], worldEarthquake: null, clearedTsunami: null };

describe("breakingTickerText", () => {
  it.each<{ case: string; inputs: Partial<TickerInputs>; text: string }>([
    {
      case: "an advisory with seven areas names five and counts the rest",
      inputs: { tsunami: sevenAreas, earthquakes: DEMO_EARTHQUAKES },
      text: "津波注意報発表中！対象地域：北海道太平洋沿岸東部・青森県太平洋沿岸・岩手県・宮城県・福島県 ほか2地域　海岸から離れてください",
    },
    {
      case: "an issued grade wins even when the record is not flagged active",
      inputs: { tsunami: { ...warning, isActive: false } },
      text: "津波警報発表中！対象地域：宮城県・福島県　ただちに高台や避難ビルなど安全な場所へ避難してください",
    },
    {
      case: "a forecast falls through to the cleared notice",
      inputs: { tsunami: { ...warning, grade: "forecast" }, clearedTsunami: { ...cleared, targetAreas: [] } },
      text: "津波注意報・警報解除：対象地域なし　最新の公式情報を確認してください",
    },
    {
      case: "a significant overseas earthquake",
      inputs: { worldEarthquake: DEMO_WORLD_EARTHQUAKES[0], earthquakes: DEMO_EARTHQUAKES },
      text: "海外地震情報：Mindanao, Philippines M6.0 深さ35km / USGS",
    },
    {
      case: "the newest earthquake",
      inputs: { earthquakes: DEMO_EARTHQUAKES },
      text: "地震情報：奄美大島北西沖 M6.0 最大震度3",
    },
    {
      case: "a peer shaking detection",
      inputs: { earthquakes: [{ ...DEMO_EARTHQUAKES[2], alertKind: "p2p_userquake_detected" }] },
      text: "P2P地震感知速報：宮城県沖 M3.7 最大震度1",
    },
    { case: "nothing to show", inputs: {}, text: "現在、発表中の津波警報・注意報はありません" },
    {
      case: "nothing to show while the tsunami information cannot be fetched",
      inputs: { tsunamiUnavailable: true },
      text: "津波情報を取得できません　最新の公式情報を確認してください",
    },
  ])("$case", ({ inputs, text }) => {
    expect(breakingTickerText({ ...quiet, ...inputs })).toBe(text);
  });

  it("scrolls texts longer than 32 UTF-16 units", () => {
    expect(isTickerAnimated("現在、発表中の津波警報・注意報はありません")).toBe(false);
    expect(isTickerAnimated("あ".repeat(32))).toBe(false);
    expect(isTickerAnimated("あ".repeat(31) + "𠮷")).toBe(true);
    expect(isTickerAnimated(breakingTickerText({ ...quiet, tsunami: sevenAreas }))).toBe(true);
  });
});

describe("tsunamiAreaAnchor", () => {
  it.each([
    ["奄美群島・トカラ列島", { latitude: 28.1, longitude: 129.4, radiusM: 64_000 }],
    ["鹿児島県東部", { latitude: 31.7, longitude: 131.2, radiusM: 84_000 }],
    ["伊勢・三河湾", { latitude: 36.5, longitude: 139.2, radiusM: 65_000 }],
    ["北海道 太平洋沿岸東部", { latitude: 42.7, longitude: 143.4, radiusM: 85_000 }],
    ["福\u3000島\u0085県", { latitude: 38.2, longitude: 141.6, radiusM: 82_000 }],
    ["対象地域不明", null],
    ["\u3000不明 ", null],
    ["", null],
  ])("%s", (name, anchor) => {
    expect(tsunamiAreaAnchor(name)).toEqual(anchor);
  });

  it("sizes markers by the anchor radius within 10–26 px and skips areas without an anchor", () => {
    expect(anchorPixelRadius(64_000)).toBeCloseTo(15.2, 1);
    expect([anchorPixelRadius(10_000), anchorPixelRadius(200_000)]).toEqual([10, 26]);
    const markers = tsunamiAreaMarkers({ targetAreas: [...areas("対象地域不明", "宮城県"), ...warning.targetAreas] });
    expect(markers.map((marker) => [marker.id, marker.grade])).toEqual([
      ["宮城県-1", "tsunami_advisory"],
      ["宮城県-2", "tsunami_warning"],
      ["福島県-3", "tsunami_warning"],
    ]);
  });
});

function status(state: Partial<TsunamiFetchState>, record: TsunamiStatus = normal): TsunamiFeedStatus {
  const base: TsunamiFetchState = {
    dataMode: "live",
    displayedDataMode: "live",
    dummyScenario: "advisory",
    isLoading: false,
    errorMessage: null,
    lastFetchedAt: "2026-06-08T00:59:30.000Z",
    lastSuccessfulFetchedAt: "2026-06-08T00:59:30.000Z",
    nextRefreshAt: null,
  };
  return tsunamiFeedStatus({ ...base, ...state }, record, NOW);
}

describe("tsunamiPanelView", () => {
  it("says that nothing could be fetched, with the error and the last attempt, instead of an all-clear", () => {
    const placeholder = noTsunamiBulletin(NOW);
    const failing = status({ lastSuccessfulFetchedAt: null, errorMessage: "津波情報の取得元に接続できません" });
    const view = tsunamiPanelView(placeholder, failing);
    expect(view).toMatchObject({
      unavailable: true,
      issued: false,
      headline: "津波情報を取得できません",
      stateLabel: null,
      notice: { text: "津波情報の取得元に接続できません", isError: true },
    });
    expect(view.footer).toBe(`最終取得試行 ${formatDateTime("2026-06-08T00:59:30.000Z")}`);
    expect(JSON.stringify(view)).not.toContain("発表されていません");

    const first = tsunamiPanelView(placeholder, status({ lastSuccessfulFetchedAt: null, lastFetchedAt: null }));
    expect(first).toMatchObject({
      unavailable: true,
      headline: "津波情報を取得しています",
      notice: null,
      footer: "取得待ち",
    });

    // The 3.11 reproduction's bulletin, shown while the service is unreachable, is drawn as it is.
    expect(tsunamiPanelView(warning, failing)).toMatchObject({ unavailable: false, headline: "津波警報 発表中" });
  });

  it.each([
    { case: "fresh", state: {}, notice: null },
    {
      case: "stale",
      state: { lastSuccessfulFetchedAt: "2026-06-08T00:56:00.000Z" },
      notice: "津波情報が古い可能性があります",
    },
  ])("a known bulletin, $case", ({ state, notice }) => {
    const view = tsunamiPanelView(warning, status(state, warning));
    expect(view).toMatchObject({
      unavailable: false,
      grade: "tsunami_warning",
      issued: true,
      symbol: "!",
      headline: "津波警報 発表中",
      stateLabel: "発表中",
      notice: notice === null ? null : { text: notice, isError: false },
    });
    expect(view.footer).toBe(`発表 ${formatDateTime(warning.announcedAt)}`);
  });

  it("keeps the last bulletin after a failure and shows the error in the error style", () => {
    const view = tsunamiPanelView(
      cleared,
      status({ errorMessage: "P2P津波情報 APIがHTTP 503を返しました", lastFetchedAt: "2026-06-08T01:00:00.000Z" }),
    );
    expect(view).toMatchObject({
      grade: "cleared",
      symbol: "i",
      headline: "津波情報は発令されておりません",
      stateLabel: "解除",
    });
    expect(view.notice?.isError).toBe(true);
    expect(view.notice?.text).toBe(
      `P2P津波情報 APIがHTTP 503を返しました（最終取得試行 ${formatDateTime("2026-06-08T01:00:00.000Z")}）`,
    );
  });

  it("marks demo data in dummy mode", () => {
    const dummy = status({ dataMode: "dummy", lastSuccessfulFetchedAt: null }, advisory);
    expect(tsunamiPanelView(advisory, dummy)).toMatchObject({ unavailable: false, issued: true, notice: null });
    expect(tsunamiPanelView(advisory, dummy).footer).toMatch(/ \/ Dummy mode$/);
  });
});

import { describe, expect, it } from "vitest";
import { DEMO_MONITOR_STATUS, DEMO_TSUNAMI_BULLETINS } from "../demo/demoData";
import { earthquakeFeedStatus } from "../feeds/feedStatus";
import { tsunamiFeedStatus } from "../feeds/tsunamiFeedStatus";
import type { EarthquakeFeedStatus, RealtimeMetrics, TsunamiFeedStatus, TsunamiStatus } from "../model/records";
import { defaultNotificationSettings } from "../settings/settings";
import {
  feedErrorText,
  millisecondsText,
  secondsText,
  systemStatusRows,
  thresholdToggleLabels,
  type StatusRow,
} from "./systemStatusRows";

function tsunamiStatus(
  record: TsunamiStatus = DEMO_TSUNAMI_BULLETINS.advisory,
  change: Partial<{ isLoading: boolean; errorMessage: string | null }> = {},
): TsunamiFeedStatus {
  const at = new Date().toISOString();
  return tsunamiFeedStatus(
    {
      dataMode: "live",
      displayedDataMode: "live",
      dummyScenario: null,
      isLoading: false,
      errorMessage: null,
      lastFetchedAt: at,
      lastSuccessfulFetchedAt: at,
      nextRefreshAt: null,
      ...change,
    },
    record,
    Date.now(),
  );
}

function rowsOf(
  feed: EarthquakeFeedStatus,
  tsunami = tsunamiStatus(),
  mutedUntil: string | null = null,
): Record<string, StatusRow["value"]> {
  const rows = systemStatusRows({
    status: DEMO_MONITOR_STATUS,
    settings: { notificationsEnabled: false },
    feedStatus: feed,
    notificationDelayMs: 12.6,
    tsunamiStatus: tsunami,
    lastNotificationAt: null,
    mutedUntil,
  });
  return Object.fromEntries(rows.map((row) => [row.label, row.value]));
}

const metrics = (change: Partial<RealtimeMetrics>) => ({ ...change }) as RealtimeMetrics;

describe("systemStatusRows", () => {
  it("lists every row in order", () => {
    expect(Object.keys(rowsOf(earthquakeFeedStatus("live")))).toEqual([
      "地震情報取得",
      "津波情報取得",
      "WebSocket",
      "HTTP履歴補完",
      "P2P感知速報",
      "最終raw code",
      "最終561/9611受信",
      "最終受信",
      "最終反映",
      "アプリ内部遅延",
      "通知判定遅延",
      "外部配信遅延",
      "津波最終取得",
      "地震取得方式",
      "津波取得元",
      "地震表示",
      "津波情報",
      "起動時刻",
      "バージョン",
      "最終通知",
      "最終通知dispatch",
      "通知出力",
      "通知一時停止",
    ]);
  });

  it("says until when the mute lasts, and what it lets through", () => {
    const at = new Date(2026, 0, 5, 14, 7).toISOString();
    expect(rowsOf(earthquakeFeedStatus("live"))["通知一時停止"]).toBe("なし");
    expect(rowsOf(earthquakeFeedStatus("live"), undefined, at)["通知一時停止"]).toBe(
      "14:07まで（津波警報・強い揺れは通知）",
    );
  });

  it("shows demo mode as stopped", () => {
    const rows = rowsOf(earthquakeFeedStatus("dummy", { webSocketStatus: "connected", historyStatus: "connected" }));
    expect(rows["地震情報取得"]).toEqual({ state: "idle", text: "停止中" });
    expect(rows["WebSocket"]).toBe("無効");
    expect(rows["HTTP履歴補完"]).toEqual({ state: "idle", text: "停止中" });
    expect(rows["P2P感知速報"]).toBe("停止中");
    expect(rows["通知出力"]).toBe("OFF");
    expect(rows["バージョン"]).toBe("v0.2.0");
  });

  it.each([
    ["connected", { state: "connected", text: "リアルタイム受信中" }, "接続中"],
    ["connecting", { state: "connecting", text: "リアルタイム接続再試行中" }, "接続中"],
    ["reconnecting", { state: "connecting", text: "リアルタイム接続再試行中" }, "リアルタイム接続再試行中"],
    ["error", { state: "degraded", text: "リアルタイム接続再試行中" }, "リアルタイム接続再試行中"],
    ["disabled", { state: "connecting", text: "リアルタイム接続再試行中" }, "無効"],
  ] as const)("live socket %s: badge and WebSocket row", (webSocketStatus, badge, socketText) => {
    const rows = rowsOf(earthquakeFeedStatus("live", { webSocketStatus }));
    expect(rows["地震情報取得"]).toEqual(badge);
    expect(rows["WebSocket"]).toBe(socketText);
    expect(rows["P2P感知速報"]).toBe("受信対象");
  });

  it.each([
    ["idle", { state: "idle", text: "停止中" }],
    ["loading", { state: "connecting", text: "履歴補完中" }],
    ["error", { state: "degraded", text: "履歴補完エラー" }],
    ["connected", { state: "connected", text: "履歴補完正常" }],
  ] as const)("history %s", (historyStatus, badge) => {
    expect(rowsOf(earthquakeFeedStatus("live", { historyStatus }))["HTTP履歴補完"]).toEqual(badge);
  });

  it("formats the delays and the figures", () => {
    const rows = rowsOf(
      earthquakeFeedStatus("live", {
        realtimeMetrics: metrics({ externalDelayMs: 1234, stateDelayMs: null }),
        lastRawCode: 551,
        displayedCount: 7,
      }),
    );
    expect(rows["外部配信遅延"]).toBe("1.2 秒");
    expect(rows["アプリ内部遅延"]).toBe("---");
    expect(rows["通知判定遅延"]).toBe("13 ms");
    expect(rows["最終raw code"]).toBe("551");
    expect(rows["地震表示"]).toBe("7件");
    expect(rows["最終通知"]).toBe("---");
    expect(millisecondsText(Number.NaN)).toBe("---");
    expect(secondsText(Number.POSITIVE_INFINITY)).toBe("---");
    expect(secondsText(1250)).toBe("1.3 秒");
  });

  it.each([
    [
      "an error",
      tsunamiStatus(DEMO_TSUNAMI_BULLETINS.advisory, { errorMessage: "津波情報取得失敗" }),
      "error",
      "エラー",
      "取得失敗",
    ],
    [
      "loading",
      tsunamiStatus(DEMO_TSUNAMI_BULLETINS.warning, { isLoading: true }),
      "connecting",
      "接続中",
      "津波警報あり",
    ],
    ["a cleared bulletin", tsunamiStatus(DEMO_TSUNAMI_BULLETINS.cleared), "connected", "正常", "解除済み"],
    ["no bulletin", tsunamiStatus(DEMO_TSUNAMI_BULLETINS.normal), "connected", "正常", "なし"],
  ])("tsunami feed with %s", (_, tsunami, state, text, info) => {
    const rows = rowsOf(earthquakeFeedStatus("live"), tsunami);
    expect(rows["津波情報取得"]).toEqual({ state, text });
    expect(rows["津波情報"]).toBe(info);
  });
});

describe("feedErrorText", () => {
  it("takes the earthquake error, then its history error, then the tsunami error", () => {
    const failing = tsunamiStatus(DEMO_TSUNAMI_BULLETINS.normal, { errorMessage: "津波情報取得失敗" });
    expect(feedErrorText(earthquakeFeedStatus("live", { errorMessage: "A", historyErrorMessage: "B" }), failing)).toBe(
      "A",
    );
    expect(feedErrorText(earthquakeFeedStatus("live", { historyErrorMessage: "B" }), failing)).toBe("B");
    expect(feedErrorText(earthquakeFeedStatus("live"), failing)).toBe("津波情報取得失敗");
    expect(feedErrorText(earthquakeFeedStatus("live"), tsunamiStatus())).toBeNull();
  });
});

describe("thresholdToggleLabels", () => {
  it("names the stored thresholds", () => {
    expect(thresholdToggleLabels(defaultNotificationSettings())).toEqual({
      earthquake: "震度2以上",
      strong: "震度5-以上で強通知",
      world: "海外M6.0以上",
    });
    expect(
      thresholdToggleLabels({
        earthquakeIntensityThreshold: "4",
        strongEarthquakeThreshold: "6-",
        worldMagnitudeThreshold: 6.55,
      }),
    ).toEqual({ earthquake: "震度4以上", strong: "震度6-以上で強通知", world: "海外M6.6以上" });
  });
});

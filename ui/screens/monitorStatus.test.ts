import { describe, expect, it } from "vitest";
import type { EarthquakeFeedStatus, TsunamiFeedStatus } from "../model/records";
import { buildMonitorStatus, DEFAULT_STATUS_MESSAGE, headerStatusText } from "./monitorStatus";

function quakeStatus(change: Partial<EarthquakeFeedStatus> = {}): EarthquakeFeedStatus {
  return {
    sourceLabel: "P2P地震情報 WebSocketリアルタイム / 履歴補完",
    isLoading: false,
    isStale: false,
    errorMessage: null,
    lastFetchedAt: null,
    lastSuccessfulFetchedAt: null,
    displayedCount: 5,
    dataMode: "live",
    displayedDataMode: "live",
    webSocketStatus: "connected",
    webSocketMessage: null,
    historyStatus: "connected",
    historyMessage: null,
    historyErrorMessage: null,
    lastReceivedAt: null,
    lastStateUpdatedAt: null,
    lastRawCode: null,
    lastRawReceivedAt: null,
    lastUserquakeReceivedAt: null,
    realtimeMetrics: null,
    ...change,
  };
}

function tsunamiStatus(change: Partial<TsunamiFeedStatus> = {}): TsunamiFeedStatus {
  return {
    sourceLabel: "P2P地震情報 津波予報",
    isLoading: false,
    isStale: false,
    errorMessage: null,
    lastFetchedAt: null,
    lastSuccessfulFetchedAt: null,
    displayedCount: 1,
    dataMode: "live",
    displayedDataMode: "live",
    dummyScenario: null,
    nextRefreshAt: null,
    nextRefreshInSeconds: null,
    activeGrade: "none",
    hasActiveTsunami: false,
    ...change,
  };
}

describe("buildMonitorStatus roll-up", () => {
  it.each<[string, Partial<EarthquakeFeedStatus>, Partial<TsunamiFeedStatus> | null, string, string]>([
    ["all well", {}, {}, "connected", "connected"],
    ["no tsunami feed yet", {}, null, "connected", "connected"],
    ["history refill running", { isLoading: true }, {}, "connecting", "connecting"],
    ["socket connecting", { webSocketStatus: "connecting" }, {}, "connecting", "connecting"],
    ["socket reconnecting", { webSocketStatus: "reconnecting" }, {}, "connecting", "connecting"],
    ["socket error only is degraded, shown as connected to the server", { webSocketStatus: "error" }, {}, "degraded", "connected"],
    ["earthquake error beats a connecting tsunami feed", { errorMessage: "x" }, { isLoading: true }, "error", "error"],
    ["tsunami error beats a connecting socket", { webSocketStatus: "reconnecting" }, { errorMessage: "x" }, "error", "error"],
    ["tsunami loading beats a degraded socket", { webSocketStatus: "error" }, { isLoading: true }, "connecting", "connecting"],
    ["connecting beats a socket error text", { isLoading: true, errorMessage: "x" }, {}, "connecting", "connecting"],
  ])("%s", (_name, quake, tsunami, dataFetch, server) => {
    const status = buildMonitorStatus(quakeStatus(quake), tsunami === null ? null : tsunamiStatus(tsunami));
    expect(status.dataFetchStatus).toBe(dataFetch);
    expect(status.serverConnectionStatus).toBe(server);
  });

  it.each<[string, Partial<EarthquakeFeedStatus>, Partial<TsunamiFeedStatus> | null, string]>([
    ["earthquake error first", { errorMessage: "E", webSocketMessage: "W" }, { errorMessage: "T" }, "E"],
    ["then the socket message", { webSocketMessage: "リアルタイム受信中" }, { errorMessage: "T" }, "リアルタイム受信中"],
    ["then the tsunami error", {}, { errorMessage: "T" }, "T"],
    ["else the default", {}, {}, DEFAULT_STATUS_MESSAGE],
    ["empty texts count as unset", { errorMessage: "", webSocketMessage: "" }, null, DEFAULT_STATUS_MESSAGE],
  ])("message: %s", (_name, quake, tsunami, message) => {
    expect(buildMonitorStatus(quakeStatus(quake), tsunami === null ? null : tsunamiStatus(tsunami)).message).toBe(message);
  });

  it.each<[Partial<EarthquakeFeedStatus>, string]>([
    [{ lastSuccessfulFetchedAt: "2026-06-08T01:00:00.000Z", lastFetchedAt: "2026-06-08T02:00:00.000Z" }, "2026-06-08T01:00:00.000Z"],
    [{ lastFetchedAt: "2026-06-08T02:00:00.000Z" }, "2026-06-08T02:00:00.000Z"],
    [{}, "2026-06-08T09:51:23+09:00"],
  ])("lastFetchedAt from %o", (quake, expected) => {
    const status = buildMonitorStatus(quakeStatus(quake), null);
    expect(status.lastFetchedAt).toBe(expected);
    expect(status.startedAt).toBe("2026-06-08T08:30:12+09:00");
    expect(status.version).toBe("v0.2.0");
  });
});

describe("headerStatusText", () => {
  it.each([
    ["error", "接続エラー"],
    ["offline", "接続エラー"],
    ["connecting", "接続中"],
    ["degraded", "要確認"],
    ["connected", "監視中"],
    ["idle", "監視中"],
  ] as const)("%s → %s", (status, text) => {
    expect(headerStatusText(status)).toBe(text);
  });
});

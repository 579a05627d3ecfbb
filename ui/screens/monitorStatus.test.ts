import { describe, expect, it } from "vitest";
import { DEMO_MONITOR_STATUS } from "../demo/demoData";
import { earthquakeFeedStatus } from "../feeds/feedStatus";
import type { EarthquakeFeedStatus, TsunamiFeedStatus } from "../model/records";
import { buildMonitorStatus, DEFAULT_STATUS_MESSAGE, headerStatusText } from "./monitorStatus";

/** A live feed with its socket and its refill both well. */
function quakeStatus(change: Partial<EarthquakeFeedStatus> = {}): EarthquakeFeedStatus {
  return earthquakeFeedStatus("live", {
    displayedDataMode: "live",
    webSocketStatus: "connected",
    historyStatus: "connected",
    displayedCount: 5,
    ...change,
  });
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
    [
      "socket error only is degraded, shown as connected to the server",
      { webSocketStatus: "error" },
      {},
      "degraded",
      "connected",
    ],
    ["earthquake error beats a connecting tsunami feed", { errorMessage: "x" }, { isLoading: true }, "error", "error"],
    [
      "tsunami error beats a connecting socket",
      { webSocketStatus: "reconnecting" },
      { errorMessage: "x" },
      "error",
      "error",
    ],
    [
      "tsunami loading beats a degraded socket",
      { webSocketStatus: "error" },
      { isLoading: true },
      "connecting",
      "connecting",
    ],
    ["connecting beats a socket error text", { isLoading: true, errorMessage: "x" }, {}, "connecting", "connecting"],
  ])("%s", (_name, quake, tsunami, dataFetch, server) => {
    const status = buildMonitorStatus(quakeStatus(quake), tsunami === null ? null : tsunamiStatus(tsunami));
    expect(status.dataFetchStatus).toBe(dataFetch);
    expect(status.serverConnectionStatus).toBe(server);
  });

  it.each<[string, Partial<EarthquakeFeedStatus>, Partial<TsunamiFeedStatus> | null, string]>([
    ["earthquake error first", { errorMessage: "E", webSocketMessage: "W" }, { errorMessage: "T" }, "E"],
    [
      "then the socket message",
      { webSocketMessage: "リアルタイム受信中" },
      { errorMessage: "T" },
      "リアルタイム受信中",
    ],
    ["then the tsunami error", {}, { errorMessage: "T" }, "T"],
    ["else the default", {}, {}, DEFAULT_STATUS_MESSAGE],
    ["empty texts count as unset", { errorMessage: "", webSocketMessage: "" }, null, DEFAULT_STATUS_MESSAGE],
  ])("message: %s", (_name, quake, tsunami, message) => {
    expect(buildMonitorStatus(quakeStatus(quake), tsunami === null ? null : tsunamiStatus(tsunami)).message).toBe(
      message,
    );
  });

  it.each<[Partial<EarthquakeFeedStatus>, string]>([
    [
      { lastSuccessfulFetchedAt: "2026-06-08T01:00:00.000Z", lastFetchedAt: "2026-06-08T02:00:00.000Z" },
      "2026-06-08T01:00:00.000Z",
    ],
    [{ lastFetchedAt: "2026-06-08T02:00:00.000Z" }, "2026-06-08T02:00:00.000Z"],
    [{}, DEMO_MONITOR_STATUS.lastFetchedAt],
  ])("lastFetchedAt from %o; start and version from the demo status", (quake, expected) => {
    const status = buildMonitorStatus(quakeStatus(quake), null);
    expect(status.lastFetchedAt).toBe(expected);
    expect(status.startedAt).toBe(DEMO_MONITOR_STATUS.startedAt);
    expect(status.version).toBe(DEMO_MONITOR_STATUS.version);
  });
});

describe("start time", () => {
  it("is the page's own start in live mode, the demo's in dummy mode", () => {
    const started = "2026-12-15T21:47:00.000Z";
    expect(buildMonitorStatus(quakeStatus({ dataMode: "live" }), null, started).startedAt).toBe(started);
    expect(buildMonitorStatus(quakeStatus({ dataMode: "dummy" }), null, started).startedAt).toBe(
      DEMO_MONITOR_STATUS.startedAt,
    );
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

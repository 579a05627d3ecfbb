import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { ManualClock } from "../../tests/fakes/manualClock";
import {
  loadP2PQuakeFixture,
  startFakeP2PQuakeServer,
  type FakeP2PQuakeServer,
} from "../../tests/fakes/p2pquakeServer.mjs";
import type { EarthquakeEvent } from "../model/records";
import { DEMO_EARTHQUAKES, DEMO_MONITOR_STATUS } from "../demo/demoData";
import { EarthquakeFeed, type EarthquakeFeedOptions } from "./earthquakeFeed";
import { reconnectDelayMs } from "./feedStatus";
import type { P2PQuakeItem } from "./p2pquakeNormalize";
import type { RealtimeLogRecord } from "../logging/realtimeLog";
import { connected, NodeWebSocket, refillDone, waitForSnapshot } from "../../tests/support/feedHarness";
import { consoleRecords } from "../../tests/support/consoleRecords";

const jma = loadP2PQuakeFixture("p2pquake-551-issue-types-7items.json") as P2PQuakeItem[];
const [kumamoto, , miyake, yamagata, iburi, foreign] = jma;
const tsunamiOnly = loadP2PQuakeFixture("p2pquake-552-tsunami-4items.json");
const [eew] = loadP2PQuakeFixture("p2pquake-556-eew-20220811-soya.json") as P2PQuakeItem[];
const [areaPeers] = loadP2PQuakeFixture("p2pquake-555-areapeers-20201204.json") as P2PQuakeItem[];
const [detection] = loadP2PQuakeFixture("p2pquake-561-userquake-20201203-areas275-225.json") as P2PQuakeItem[];
const [weakEvaluation] = loadP2PQuakeFixture("p2pquake-9611-userquake-evaluation-2items.json") as P2PQuakeItem[];

const RECONNECT_MESSAGE = "リアルタイム接続再試行中";

let server: FakeP2PQuakeServer;
let info: MockInstance<typeof console.info>;
let realtime: RealtimeLogRecord[];
const feeds: EarthquakeFeed[] = [];

beforeEach(async () => {
  server = await startFakeP2PQuakeServer();
  info = vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  realtime = [];
  globalThis.__TREMORA_REALTIME_LOG__ = (record) => {
    realtime.push(record);
  };
});

afterEach(async () => {
  for (const feed of feeds.splice(0)) feed.stop();
  delete globalThis.__TREMORA_REALTIME_LOG__;
  vi.restoreAllMocks();
  await server.close();
});

function createFeed(options: EarthquakeFeedOptions & { at?: number } = {}) {
  const clock = new ManualClock(options.at);
  const feed = new EarthquakeFeed({
    endpoints: { p2pquakeApi: server.apiBase, p2pquakeWs: server.wsUrl },
    clock,
    WebSocket: NodeWebSocket,
    ...options,
  });
  feeds.push(feed);
  return { feed, clock };
}

function waitForRealtime(stage: string, count: number): Promise<void> {
  return vi.waitFor(
    () => {
      expect(realtime.filter((record) => record.stage === stage)).toHaveLength(count);
    },
    { timeout: 10_000, interval: 5 },
  );
}

/** A started live feed with its socket open and its first refill finished. */
async function liveFeed(options: EarthquakeFeedOptions & { at?: number } = {}) {
  const made = createFeed(options);
  made.feed.start();
  await waitForSnapshot(made.feed, (s) => connected(s) && refillDone(s), "connection and first refill");
  return made;
}

function byId(list: readonly EarthquakeEvent[], id: unknown): EarthquakeEvent[] {
  return list.filter((event) => event.id === id);
}

async function closedPortEndpoints() {
  const gone = await startFakeP2PQuakeServer();
  const endpoints = { p2pquakeApi: gone.apiBase, p2pquakeWs: gone.wsUrl };
  await gone.close();
  return endpoints;
}

describe("start and history refill", () => {
  it("starts live with an empty list, never the demo morning, until the history fills it", async () => {
    server.setHistory([yamagata, tsunamiOnly[0], iburi]);
    const { feed, clock } = createFeed();
    const before = feed.getSnapshot();
    expect(before.earthquakes).toEqual([]);
    expect(before.feedStatus).toMatchObject({
      displayedDataMode: "dummy",
      webSocketStatus: "disabled",
      historyStatus: "idle",
      sourceLabel: "P2P地震情報 WebSocketリアルタイム / 履歴補完",
      displayedCount: 0,
    });

    feed.start();
    feed.start();
    const after = await waitForSnapshot(
      feed,
      (s) => connected(s) && s.feedStatus.historyStatus === "connected",
      "live list",
    );

    const fetchedAt = new Date(clock.now()).toISOString();
    expect(after.earthquakes.map((event) => event.id)).toEqual([yamagata.id, iburi.id]);
    expect(after.earthquakes.every((event) => event.feedDelivery === "history" && !event.realtimeMetrics)).toBe(true);
    expect(after.earthquakes[0]).toMatchObject({
      receivedAt: fetchedAt,
      normalizedAt: fetchedAt,
      stateUpdatedAt: fetchedAt,
    });
    expect(after.feedStatus).toMatchObject({
      displayedDataMode: "live",
      historyMessage: "HTTP履歴補完成功",
      historyErrorMessage: null,
      lastFetchedAt: fetchedAt,
      lastSuccessfulFetchedAt: fetchedAt,
      lastReceivedAt: fetchedAt,
      lastStateUpdatedAt: fetchedAt,
      webSocketMessage: "リアルタイム受信中",
      displayedCount: 2,
      isStale: false,
      errorMessage: null,
    });
    // Starting twice is one start: one refill, one socket.
    expect(server.requests.map((request) => request.url).sort()).toEqual([
      "/v2/history?codes=551&codes=552&codes=554&codes=556&limit=20",
      "/v2/ws",
    ]);
    expect(realtime).toEqual([]);
  });

  it.each([
    {
      what: "a history holding no earthquake",
      arrange: () => server.setHistory(tsunamiOnly),
      message: "P2P地震情報 APIから地震情報が取得できませんでした",
      answeredWithList: true,
    },
    {
      what: "an HTTP 429",
      arrange: () => server.failHistory({ status: 429, times: 1 }),
      message: "P2P地震情報 APIがHTTP 429を返しました",
      answeredWithList: false,
    },
  ])("keeps the list and shows why after $what", async ({ arrange, message, answeredWithList }) => {
    arrange();
    const { feed } = await liveFeed();
    const snapshot = feed.getSnapshot();

    expect(snapshot.earthquakes).toEqual([]);
    expect(snapshot.feedStatus).toMatchObject({
      historyStatus: "error",
      historyMessage: "HTTP履歴補完エラー",
      historyErrorMessage: message,
      displayedDataMode: "dummy",
      lastSuccessfulFetchedAt: null,
      isLoading: false,
    });
    expect(snapshot.feedStatus.lastReceivedAt !== null).toBe(answeredWithList);
  });
});

describe("reconnection", () => {
  it("retries an unreachable service after 3, 6, 9 … s, never waiting more than 30 s", async () => {
    const { feed, clock } = createFeed({ endpoints: await closedPortEndpoints() });
    const messages: (string | null)[] = [];
    feed.subscribe((s) => {
      if (messages.at(-1) !== s.feedStatus.webSocketMessage) messages.push(s.feedStatus.webSocketMessage);
    });
    feed.start();

    const delays: number[] = [];
    for (let attempt = 0; attempt < 12; attempt += 1) {
      const delay = await clock.waitForTimeout();
      delays.push(delay);
      if (attempt === 0) {
        await waitForSnapshot(feed, refillDone, "the refill after the close");
        expect(feed.getSnapshot().feedStatus).toMatchObject({
          webSocketStatus: "reconnecting",
          historyErrorMessage: "取得元に接続できません",
        });
      }
      clock.advance(delay);
      expect(feed.getSnapshot().feedStatus.webSocketMessage).toBe("WebSocket再接続中");
    }

    expect(delays).toEqual([
      3_000, 6_000, 9_000, 12_000, 15_000, 18_000, 21_000, 24_000, 27_000, 30_000, 30_000, 30_000,
    ]);
    expect(messages.slice(0, 5)).toEqual([
      null,
      "WebSocket接続中",
      "WebSocket接続エラー",
      RECONNECT_MESSAGE,
      "WebSocket再接続中",
    ]);
  });

  it.each([
    [1, 3_000],
    [9, 27_000],
    [10, 30_000],
    [1_000, 30_000],
  ])("waits %i closes → %i ms", (closes, delay) => {
    expect(reconnectDelayMs(closes)).toBe(delay);
  });

  // A server that accepts and drops at once must not reset the delay on every open.
  it.each([
    { proof: "delivers a frame", nextDelay: 3_000 },
    { proof: "stays up 30 s", nextDelay: 3_000 },
    { proof: "is dropped at once", nextDelay: 9_000 },
  ])(
    "a reconnection that $proof after two failures waits $nextDelay ms at the next loss, and refills on its open",
    async ({ proof, nextDelay }) => {
      server.refuseConnections();
      const { feed, clock } = createFeed();
      feed.start();
      clock.advance(await clock.waitForTimeout());
      expect(await clock.waitForTimeout()).toBe(6_000);
      await waitForSnapshot(feed, refillDone, "the refill after the second close");

      server.acceptConnections();
      const from = server.requests.length;
      clock.advance(6_000);
      await waitForSnapshot(feed, connected, "the reconnection");
      await waitForSnapshot(feed, refillDone, "the refill after the open");
      expect(
        server.requests
          .slice(from)
          .map((request) => request.kind)
          .sort(),
      ).toEqual(["history", "websocket"]);

      if (proof === "delivers a frame") {
        server.push(areaPeers);
        await waitForSnapshot(feed, (s) => s.feedStatus.lastRawCode === 555, "the frame");
      } else if (proof === "stays up 30 s") {
        clock.advance(30_000);
      }
      server.dropConnections();
      expect(await clock.waitForTimeout()).toBe(nextDelay);
      expect(feed.getSnapshot().feedStatus.webSocketMessage).toBe(RECONNECT_MESSAGE);
    },
  );

  it("finds an item relayed while the socket was down in the refill after reconnecting", async () => {
    const { feed, clock } = await liveFeed();
    server.dropConnections();
    const delay = await clock.waitForTimeout();
    await waitForSnapshot(feed, refillDone, "the refill after the drop");

    expect(server.push(eew)).toBe(0);
    clock.advance(delay);
    const after = await waitForSnapshot(
      feed,
      (s) => byId(s.earthquakes, eew.id).length === 1,
      "the missed item from the history",
    );

    expect(after.feedStatus.webSocketStatus).toBe("connected");
    expect(byId(after.earthquakes, eew.id)[0]).toMatchObject({ feedDelivery: "history", p2pCode: 556 });
  });

  it("goes without realtime when the platform has no WebSocket, filled by the first refill only", async () => {
    server.setHistory([iburi]);
    const { feed, clock } = createFeed({ WebSocket: null });
    feed.start();
    const snapshot = await waitForSnapshot(feed, (s) => s.feedStatus.historyStatus === "connected", "the refill");

    expect(snapshot.feedStatus).toMatchObject({
      webSocketStatus: "error",
      webSocketMessage: "この環境ではWebSocketを利用できません",
    });
    expect(clock.pendingTimeouts()).toEqual([]);
    expect(server.requests.filter((request) => request.kind === "history")).toHaveLength(1);
  });
});

describe("socket deliveries", () => {
  it("stamps, measures, merges and logs a socket item in order", async () => {
    // Receipt 2.5 s after issue and 3 min 2.5 s after the origin time (Japan time).
    const { feed } = await liveFeed({ at: Date.parse("2016-04-14T21:29:02.500+09:00") });
    info.mockClear();
    server.push(kumamoto);
    const snapshot = await waitForSnapshot(feed, (s) => s.feedStatus.lastRawCode === 551, "the socket item");

    const metrics = { externalDelayMs: 182_500, announceToReceiveDelayMs: 2_500, stateDelayMs: 0 };
    expect(snapshot.earthquakes).toHaveLength(1);
    expect(snapshot.earthquakes[0]).toMatchObject({
      id: kumamoto.id,
      feedDelivery: "websocket",
      receivedAt: "2016-04-14T12:29:02.500Z",
      reportNumber: 1,
      realtimeMetrics: { ...metrics, detailDelayMs: null, mapDelayMs: null, notificationDelayMs: null },
    });
    expect(snapshot.feedStatus).toMatchObject({
      realtimeMetrics: metrics,
      displayedDataMode: "live",
      lastSuccessfulFetchedAt: "2016-04-14T12:29:02.500Z",
      lastRawReceivedAt: "2016-04-14T12:29:02.500Z",
      lastUserquakeReceivedAt: null,
    });
    const trail = consoleRecords(info).map(([tag, record]) => `${tag} ${String(record.stage)}`);
    expect(trail).toEqual([
      "[p2pquake-ws-raw-code] p2pquake-ws-raw-code",
      "[p2pquake-ws-raw-code] p2pquake-ws-raw-code",
      "[earthquake-feed] websocket-received",
      "[realtime] realtime-ws-received",
      "[realtime] realtime-normalized",
      "[earthquake-feed] state-reflected",
      "[realtime] realtime-state-reflected",
    ]);
    const analysis = consoleRecords(info)[1][1];
    expect(analysis).toMatchObject({ normalizedCount: 1, notificationCandidate: true, droppedReason: null });
    expect(realtime.at(-1)).toMatchObject({
      stage: "realtime-state-reflected",
      eventId: kumamoto.id,
      trackingKey: "p2p:2016-04-14T21:26:00+09:00",
      place: "震源地不明",
      hasHypocenterLatLng: false,
      ...metrics,
    });
  });

  it("keeps one record with an unchanged report number when the same item comes twice", async () => {
    const { feed } = await liveFeed();
    server.push(iburi);
    server.push(iburi);
    await waitForRealtime("realtime-state-reflected", 2);

    const records = byId(feed.getSnapshot().earthquakes, iburi.id);
    expect(feed.getSnapshot().earthquakes).toHaveLength(1);
    expect(records).toEqual([expect.objectContaining({ reportNumber: 1, feedDelivery: "websocket" })]);
  });

  it("reads 'error' after a malformed frame while later items still merge", async () => {
    const { feed } = await liveFeed();
    server.sendRaw('{"code": 551,');
    await waitForSnapshot(feed, (s) => s.feedStatus.webSocketStatus === "error", "the error");
    server.push(miyake);
    const after = await waitForSnapshot(feed, (s) => byId(s.earthquakes, miyake.id).length === 1, "the next item");

    expect(after.feedStatus.webSocketStatus).toBe("error");
    expect(after.feedStatus.webSocketMessage).toMatch(/^WebSocket JSON解析失敗: /);
  });

  it.each([
    {
      name: "a 555 peer count is logged and dropped",
      item: areaPeers,
      listChanges: false,
      analysis: { droppedReason: "non-earthquake-feed-code", unsupportedReason: null, candidateSuppressedReason: null },
      userquake: false,
    },
    {
      name: "an unknown code is logged as unsupported",
      item: { ...areaPeers, code: 777 },
      listChanges: false,
      analysis: { droppedReason: "unsupported-code", unsupportedReason: "unknown-code" },
      userquake: false,
    },
    {
      name: "a single-peer 561 detection is listed but not a candidate",
      item: detection,
      listChanges: true,
      analysis: {
        droppedReason: null,
        notificationCandidate: false,
        candidateSuppressedReason: "single-userquake-detected-without-analysis-threshold",
      },
      userquake: true,
    },
    {
      name: "a weak 9611 evaluation is listed but not a candidate",
      item: weakEvaluation,
      listChanges: true,
      analysis: {
        notificationCandidate: false,
        candidateSuppressedReason: "userquake-evaluation-below-count-or-confidence-threshold",
      },
      userquake: true,
    },
  ])("$name", async ({ item, listChanges, analysis, userquake }) => {
    const { feed } = await liveFeed();
    const before = feed.getSnapshot().earthquakes;
    info.mockClear();
    server.push(item);
    const after = await waitForSnapshot(feed, (s) => s.feedStatus.lastRawCode === item.code, "the raw code");

    const raw = consoleRecords(info)
      .filter(([tag]) => tag === "[p2pquake-ws-raw-code]")
      .map(([, record]) => record);
    expect(raw).toHaveLength(2);
    expect(raw[1]).toMatchObject({ code: item.code, normalizedCount: listChanges ? 1 : 0, ...analysis });
    expect(after.earthquakes === before).toBe(!listChanges);
    expect(after.feedStatus.lastUserquakeReceivedAt !== null).toBe(userquake);
    expect(realtime.some((record) => String(record.stage).startsWith("realtime-"))).toBe(listChanges);
  });

  it("reads stale after three quiet minutes even with the socket open", async () => {
    const { feed, clock } = await liveFeed();
    server.push(iburi);
    await waitForSnapshot(feed, (s) => s.feedStatus.lastSuccessfulFetchedAt !== null, "a delivery");

    clock.advance(179_000);
    expect(feed.getSnapshot().feedStatus.isStale).toBe(false);
    clock.advance(1_000);
    expect(feed.getSnapshot().feedStatus).toMatchObject({ isStale: true, webSocketStatus: "connected" });
  });
});

describe("stop and dummy mode", () => {
  /** A request of our own: once answered, the server has handled everything sent before it. */
  async function serverRoundTrip(): Promise<void> {
    await fetch(`${server.apiBase}/v2/history?codes=555&limit=1`);
  }

  it("after stop: no timers, no network activity and no publishes, even from a refill in flight", async () => {
    const { feed, clock } = await liveFeed();
    server.holdHistory();
    const from = server.requests.length;
    server.dropConnections();
    await clock.waitForTimeout();
    await server.waitForRequest((request) => request.kind === "history", { fromIndex: from });
    expect(feed.getSnapshot().feedStatus.isLoading).toBe(true);

    feed.stop();
    feed.stop();
    const publishes = vi.fn();
    feed.subscribe(publishes);
    const settled = feed.getSnapshot();
    expect(settled.feedStatus.isLoading).toBe(false);
    expect(clock.pendingCount).toBe(0);

    server.releaseHistory();
    server.push(iburi);
    clock.advance(300_000);
    await serverRoundTrip();
    expect(server.requests.slice(from).map((request) => request.kind)).toEqual(["history", "history"]);
    expect(publishes).not.toHaveBeenCalled();
    expect(feed.getSnapshot()).toBe(settled);
  });

  it("can start again after a stop", async () => {
    const { feed } = await liveFeed();
    feed.stop();
    server.setHistory([iburi]);
    feed.start();
    await waitForSnapshot(feed, (s) => connected(s) && byId(s.earthquakes, iburi.id).length === 1, "a fresh start");
  });

  it("switching to dummy mode in a reconnection wait cancels it and restores the demo list", async () => {
    server.setHistory([iburi]);
    const { feed, clock } = await liveFeed();
    server.dropConnections();
    await clock.waitForTimeout();
    const from = server.requests.length;

    feed.setDataMode("dummy");
    const snapshot = feed.getSnapshot();
    expect(snapshot.dataMode).toBe("dummy");
    expect(snapshot.earthquakes).toBe(DEMO_EARTHQUAKES);
    expect(snapshot.feedStatus).toMatchObject({
      dataMode: "dummy",
      displayedDataMode: "dummy",
      sourceLabel: "Dummy mode",
      webSocketStatus: "disabled",
      webSocketMessage: null,
      historyStatus: "idle",
      historyMessage: null,
      historyErrorMessage: null,
      lastFetchedAt: DEMO_MONITOR_STATUS.lastFetchedAt,
      lastSuccessfulFetchedAt: null,
      lastRawCode: null,
      realtimeMetrics: null,
      isLoading: false,
      isStale: false,
    });
    expect(clock.pendingTimeouts()).toEqual([]);

    clock.advance(120_000);
    await serverRoundTrip();
    expect(server.requests.slice(from).filter((request) => request.kind === "websocket")).toEqual([]);
  });
});

describe("test injection", () => {
  const injected: EarthquakeEvent = {
    ...DEMO_EARTHQUAKES[0],
    id: "test-311",
    eventId: "test-311",
    kind: "test",
    occurredAt: "2026-06-08T08:59:30+09:00",
    announcedAt: "2026-06-08T08:59:50+09:00",
    updatedAt: "2026-06-08T08:59:50+09:00",
    normalizedAt: "2026-06-07T23:59:55.000Z",
  };

  it("takes ready-made records as a socket delivery, without network, in dummy mode", async () => {
    const { feed } = createFeed({ dataMode: "dummy", at: Date.parse("2026-06-08T09:00:00+09:00") });
    feed.start();
    feed.injectTestEarthquakeEvents([injected]);
    const snapshot = feed.getSnapshot();

    expect(snapshot.earthquakes.map((event) => event.id)).toEqual([
      ...DEMO_EARTHQUAKES.map((event) => event.id),
      "test-311",
    ]);
    expect(byId(snapshot.earthquakes, "test-311")[0]).toMatchObject({
      feedDelivery: "websocket",
      receivedAt: "2026-06-08T00:00:00.000Z",
      normalizedAt: "2026-06-07T23:59:55.000Z",
      realtimeMetrics: { externalDelayMs: 30_000, announceToReceiveDelayMs: 10_000, stateDelayMs: 0 },
    });
    expect(snapshot.feedStatus).toMatchObject({
      displayedDataMode: "live",
      lastRawCode: null,
      webSocketStatus: "disabled",
    });
    expect(realtime.map((record) => record.stage)).toEqual([
      "realtime-ws-received",
      "realtime-normalized",
      "realtime-state-reflected",
    ]);
    await expect(fetch(`${server.apiBase}/v2/history?limit=1`)).resolves.toBeTruthy();
    expect(server.requests).toHaveLength(1);
  });

  it("takes raw items as one batch; items yielding nothing change only the logs", async () => {
    const { feed } = createFeed({ dataMode: "dummy" });
    const before = feed.getSnapshot();
    feed.injectTestP2PQuakeItems([foreign]);
    expect(feed.getSnapshot()).toBe(before);
    expect(consoleRecords(info).find(([tag]) => tag === "[p2pquake-ws-raw-code]")?.[1]).toMatchObject({
      droppedReason: "foreign-jma-quake",
    });
    expect(realtime.filter((record) => String(record.stage).startsWith("realtime-"))).toEqual([]);

    feed.injectTestP2PQuakeItems([iburi, detection]);
    const after = feed.getSnapshot();
    expect(after.feedStatus).toMatchObject({ lastRawCode: 551, displayedDataMode: "live" });
    expect(after.feedStatus.lastUserquakeReceivedAt).not.toBeNull();
    const analyses = consoleRecords(info)
      .filter(([tag]) => tag === "[p2pquake-ws-raw-code]")
      .slice(1);
    expect(analyses.map(([, record]) => record.normalizedCount)).toEqual([2, 2]);
  });
});

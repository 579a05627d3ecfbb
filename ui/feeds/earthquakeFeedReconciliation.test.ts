// The feed against a service that misbehaves the way real links do: a socket
// that goes silent while looking connected, earthquakes that only the history
// has, refills that fail, bursts longer than a page, a flapping server.

import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { ManualClock } from "../../tests/fakes/manualClock";
import {
  loadP2PQuakeFixture,
  newestFirst,
  startFakeP2PQuakeServer,
  type FakeP2PQuakeServer,
} from "../../tests/fakes/p2pquakeServer.mjs";
import {
  advanceSettled,
  connected,
  mostInAnyWindow,
  firstReports,
  movedReport,
  quakeAt,
  recordingTransport,
  refillDone,
  waitForSnapshot,
} from "../../tests/support/feedHarness";
import { utcStamp, type EarthquakeEvent } from "../model/records";
import { EarthquakeFeed, type EarthquakeFeedOptions } from "./earthquakeFeed";
import { REQUESTS_PER_MINUTE, SOCKET_SILENCE_LIMIT_MS } from "./feedSchedule";
import type { P2PQuakeItem } from "./p2pquakeNormalize";
import { consoleRecords } from "../../tests/support/consoleRecords";

const jma = loadP2PQuakeFixture("p2pquake-551-issue-types-7items.json") as P2PQuakeItem[];
const [, , miyake, , iburi] = jma;
const [tsunami] = loadP2PQuakeFixture("p2pquake-552-tsunami-4items.json") as P2PQuakeItem[];
const [eew] = loadP2PQuakeFixture("p2pquake-556-eew-20220811-soya.json") as P2PQuakeItem[];
const [detection] = loadP2PQuakeFixture("p2pquake-561-userquake-20201203-areas275-225.json") as P2PQuakeItem[];
// The peer counts of a real half hour, oldest first: the service's sign of life on a quiet socket.
const peerCounts = newestFirst(
  (loadP2PQuakeFixture("p2pquake-561-555-dbrecords-20220206-1300-1327.json") as P2PQuakeItem[]).filter(
    (item) => item.code === 555,
  ),
).reverse();

const FIRST_PAGE = "codes=551&codes=552&codes=554&codes=556&limit=20";
const laterPage = (offset: number) => `codes=551&codes=552&codes=554&codes=556&limit=100&offset=${offset}`;
// The tsunami poll asks the same history twice a minute.
const TSUNAMI_POLLS_PER_MINUTE = 2;
const SERVICE_LIMIT_PER_MINUTE = 60;

const listed = (list: readonly EarthquakeEvent[], id: unknown) => list.filter((event) => event.id === id);

let server: FakeP2PQuakeServer;
let warn: MockInstance<typeof console.warn>;
const feeds: EarthquakeFeed[] = [];

beforeEach(async () => {
  server = await startFakeP2PQuakeServer();
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(async () => {
  for (const feed of feeds.splice(0)) feed.stop();
  vi.restoreAllMocks();
  await server.close();
});

function createFeed(options: EarthquakeFeedOptions = {}) {
  const clock = new ManualClock();
  const transport = recordingTransport(clock);
  const feed = new EarthquakeFeed({
    endpoints: { p2pquakeApi: server.apiBase, p2pquakeWs: server.wsUrl },
    clock,
    WebSocket: transport.WebSocket,
    fetch: transport.fetch,
    ...options,
  });
  feeds.push(feed);
  return { feed, clock, transport, startMs: clock.now() };
}

async function liveFeed() {
  const made = createFeed();
  made.feed.start();
  await waitForSnapshot(made.feed, (s) => connected(s) && refillDone(s), "connection and first refill");
  return made;
}

describe("a silently dead link", () => {
  it("closes a socket silent for 10 minutes and reconnects; what was sent meanwhile comes by the refill", async () => {
    const { feed, clock, transport, startMs } = await liveFeed();
    expect(server.silenceConnections()).toBe(1);
    // The link looks connected throughout; the minute reconciliations keep running.
    for (let minute = 1; minute < SOCKET_SILENCE_LIMIT_MS / 60_000; minute += 1) {
      await advanceSettled(feed, clock, 60_000);
    }
    await advanceSettled(feed, clock, 59_000);
    expect(feed.getSnapshot().feedStatus.webSocketStatus).toBe("connected");
    expect(server.push(eew)).toBe(0);

    expect(warn).not.toHaveBeenCalled();
    clock.advance(1_000);
    expect(feed.getSnapshot().feedStatus).toMatchObject({
      webSocketStatus: "reconnecting",
      webSocketMessage: "リアルタイム接続再試行中",
    });
    expect(consoleRecords(warn)).toContainEqual([
      "[earthquake-feed]",
      expect.objectContaining({ stage: "socket-silent", silentMs: SOCKET_SILENCE_LIMIT_MS }),
    ]);
    const refilled = await waitForSnapshot(feed, (s) => listed(s.earthquakes, eew.id).length === 1, "the missed EEW");
    expect(listed(refilled.earthquakes, eew.id)[0].feedDelivery).toBe("history");
    // The feed let go of the dead socket itself, and the next attempt is the first of a new series.
    await server.waitForClients(0);
    expect(await clock.waitForTimeout()).toBe(3_000);
    clock.advance(3_000);
    await waitForSnapshot(feed, connected, "the new socket");
    expect(transport.socketAt.map((at) => at - startMs)).toEqual([0, SOCKET_SILENCE_LIMIT_MS + 3_000]);
  });
});

describe("reconciliation with the history", () => {
  it("lists an earthquake the socket never delivered within a minute, socket up", async () => {
    const { feed, clock } = await liveFeed();
    server.setHistory([iburi, ...server.historyItems]);

    await advanceSettled(feed, clock, 59_000);
    expect(listed(feed.getSnapshot().earthquakes, iburi.id)).toEqual([]);
    await advanceSettled(feed, clock, 1_000);
    expect(listed(feed.getSnapshot().earthquakes, iburi.id)).toEqual([
      expect.objectContaining({ feedDelivery: "history" }),
    ]);
    expect(feed.getSnapshot().feedStatus.webSocketStatus).toBe("connected");
  });

  it.each([
    { what: "a JMA earthquake report", item: miyake, reads: 1 },
    { what: "an EEW", item: eew, reads: 1 },
    { what: "a peer detection", item: detection, reads: 0 },
  ])("reads the history 5 s after $what arrives live: $reads time(s)", async ({ item, reads }) => {
    const { feed, clock, transport } = await liveFeed();
    const before = transport.historyAt.length;
    server.push(item);
    await waitForSnapshot(feed, (s) => s.feedStatus.lastRawCode === item.code, "the live item");

    await advanceSettled(feed, clock, 4_000);
    expect(transport.historyAt.length).toBe(before);
    await advanceSettled(feed, clock, 1_000);
    expect(transport.historyAt.length).toBe(before + reads);
  });

  it.each([
    { status: 503, retriesAfterMs: [15_000, 30_000, 60_000] },
    { status: 429, retriesAfterMs: [60_000, 60_000, 60_000] },
  ])(
    "retries a start refill failing with $status after $retriesAfterMs ms, then every minute",
    async ({ status, retriesAfterMs }) => {
      server.setHistory([iburi]);
      server.failHistory({ status, times: retriesAfterMs.length });
      const { feed, clock, transport } = await liveFeed();
      expect(feed.getSnapshot().feedStatus.historyErrorMessage).toBe(`P2P地震情報 APIがHTTP ${status}を返しました`);

      const waits: number[] = [];
      for (let attempt = 0; attempt <= retriesAfterMs.length; attempt += 1) {
        const from = transport.historyAt.length;
        while (transport.historyAt.length === from) await advanceSettled(feed, clock, 1_000);
        waits.push(transport.historyAt[from] - transport.historyAt[from - 1]);
      }
      expect(waits).toEqual([...retriesAfterMs, 60_000]);
      expect(listed(feed.getSnapshot().earthquakes, iburi.id)).toHaveLength(1);
    },
  );
  it("asks nothing more after a drop while the history fails, until the retry is due", async () => {
    server.failHistory({ status: 503 });
    const { feed, clock, transport, startMs } = await liveFeed();
    server.dropConnections();
    clock.advance(await clock.waitForTimeout());
    await waitForSnapshot(feed, connected, "the reconnection");
    for (let second = 3; second < 16; second += 1) await advanceSettled(feed, clock, 1_000);

    // Neither the drop nor the reopening asked: both waited for the retry at 15 s.
    expect(transport.historyAt.map((at) => at - startMs)).toEqual([0, 15_000]);
  });
});

describe("paging back through the history", () => {
  const tsunamiItems = (count: number, prefix: string) =>
    Array.from({ length: count }, (_, n) => ({ ...tsunami, id: `${prefix}-${n}` }));

  it.each([
    { what: "the history runs out", history: firstReports(0, 14), pages: [FIRST_PAGE], listedCount: 15 },
    {
      what: "the list is full of newer records",
      history: firstReports(0, 149),
      pages: [FIRST_PAGE, laterPage(20)],
      listedCount: 30,
    },
    {
      what: "five pages are read",
      history: tsunamiItems(500, "old"),
      pages: [FIRST_PAGE, laterPage(20), laterPage(120), laterPage(220), laterPage(320)],
      listedCount: 0,
    },
  ])("reads back at start until $what", async ({ history, pages, listedCount }) => {
    server.setHistory(history);
    const { feed, transport } = await liveFeed();

    expect(transport.historyUrls).toEqual(pages);
    expect(feed.getSnapshot().earthquakes).toHaveLength(listedCount);
  });

  it("after a drop, reads past a burst longer than a page until it meets an item already read", async () => {
    server.setHistory([...firstReports(0, 2), ...tsunamiItems(120, "old")]);
    const { feed, clock, transport } = await liveFeed();
    server.dropConnections();
    const delay = await clock.waitForTimeout();
    await waitForSnapshot(feed, refillDone, "the refill after the drop");

    const burst = firstReports(3, 27);
    for (const item of [...burst].reverse()) expect(server.push(item)).toBe(0);
    const from = transport.historyUrls.length;
    clock.advance(delay);
    const after = await waitForSnapshot(
      feed,
      (s) => burst.every((item) => listed(s.earthquakes, item.id).length === 1),
      "the whole burst",
    );

    expect(transport.historyUrls.slice(from)).toEqual([FIRST_PAGE, laterPage(20)]);
    expect(after.earthquakes).toHaveLength(28);
  });
});

describe("request rate", () => {
  it("a flapping server gets a growing reconnect delay and at most the request budget", async () => {
    server.flapConnections();
    const { feed, clock, transport, startMs } = createFeed();
    feed.start();
    const delays: number[] = [];
    while (clock.now() - startMs < 10 * 60_000) {
      const delay = await clock.waitForTimeout();
      delays.push(delay);
      clock.advance(delay);
    }

    expect(delays).toEqual([
      3_000,
      6_000,
      9_000,
      12_000,
      15_000,
      18_000,
      21_000,
      24_000,
      27_000,
      ...delays.slice(9).map(() => 30_000),
    ]);
    expect(mostInAnyWindow(transport.socketAt)).toBeLessThanOrEqual(6);
    const historyPerMinute = mostInAnyWindow(transport.historyAt);
    expect(historyPerMinute).toBeLessThanOrEqual(REQUESTS_PER_MINUTE);
    expect(historyPerMinute + TSUNAMI_POLLS_PER_MINUTE).toBeLessThan(SERVICE_LIMIT_PER_MINUTE / 2);
  });

  it("an hour of quiet, peer counts at their recorded spacing: one socket, one history request a minute", async () => {
    server.setHistory(firstReports(0, 2));
    const { feed, clock, transport, startMs } = await liveFeed();
    const sentMs = peerCounts.map((item) => Date.parse(`${String(item.time).replaceAll("/", "-")}+09:00`));
    const gapsMs = sentMs.slice(1).map((at, n) => at - sentMs[n]);
    let sent = 0;
    while (clock.now() - startMs < 3_600_000) {
      // Second by second, so that each refill ends where it would on a real clock.
      for (let gap = gapsMs[sent % gapsMs.length]; gap > 0; gap -= 1_000) {
        await advanceSettled(feed, clock, Math.min(gap, 1_000));
      }
      expect(server.push(peerCounts[sent % peerCounts.length])).toBe(1);
      sent += 1;
      const at = utcStamp(clock.now());
      await waitForSnapshot(feed, (s) => s.feedStatus.lastRawReceivedAt === at, "the peer count");
    }

    expect(transport.socketAt).toHaveLength(1);
    expect(mostInAnyWindow(transport.historyAt)).toBeLessThanOrEqual(2);
    const minutes = (clock.now() - startMs) / 60_000;
    expect(transport.historyAt.length).toBeGreaterThanOrEqual(Math.floor(minutes));
    expect(transport.historyAt.length).toBeLessThanOrEqual(Math.ceil(minutes) + 1);
    expect(feed.getSnapshot().feedStatus).toMatchObject({ webSocketStatus: "connected", isStale: false });
  });
});

describe("a bad hour of the service", () => {
  /** Reports of earthquake n: "a" (震源・震度情報) and, for two-report quakes, the later "b" (各地の震度). */
  function quakeReports(n: number, count: 1 | 2): P2PQuakeItem[] {
    const first = movedReport(miyake, quakeAt(n), { id: `quake-${n}-a`, issueDelayMs: 120_000 });
    if (count === 1) return [first];
    return [first, movedReport(iburi, quakeAt(n), { id: `quake-${n}-b`, issueDelayMs: 300_000 })];
  }

  it("drops, failing refills around them, a burst longer than a page and repeated frames: every quake once, reports counted", async () => {
    const reportCount = new Map<number, number>();
    const pushLive = async (feed: EarthquakeFeed, clock: ManualClock, n: number, count: 1 | 2) => {
      for (const item of quakeReports(n, count)) {
        await advanceSettled(feed, clock, 1_000);
        const at = utcStamp(clock.now());
        expect(server.push(item, { copies: 2 })).toBe(1);
        await waitForSnapshot(feed, (s) => s.feedStatus.lastRawReceivedAt === at, "a live report");
      }
      reportCount.set(n, count);
    };
    const pushMissed = (n: number, count: 1 | 2) => {
      for (const item of quakeReports(n, count)) expect(server.push(item)).toBe(0);
      reportCount.set(n, count);
    };
    const run = async (feed: EarthquakeFeed, clock: ManualClock, ms: number) => {
      for (let left = ms; left > 0; left -= 1_000) await advanceSettled(feed, clock, 1_000);
    };

    server.setHistory([3, 2, 1, 0].flatMap((n) => quakeReports(n, 1)).reverse());
    for (const n of [0, 1, 2, 3]) reportCount.set(n, 1);
    const { feed, clock, transport } = await liveFeed();

    // Live, every frame twice; quake 4 gets its later report too.
    await pushLive(feed, clock, 4, 2);
    await pushLive(feed, clock, 5, 1);
    await run(feed, clock, 10_000);

    // A drop with the history failing around it, and 17 quakes (27 reports) relayed meanwhile.
    server.failHistory({ status: 503, times: 2 });
    server.dropConnections();
    await clock.waitForTimeout();
    for (let n = 6; n <= 22; n += 1) pushMissed(n, n <= 15 ? 2 : 1);
    await run(feed, clock, 60_000);
    expect(feed.getSnapshot().feedStatus.webSocketStatus).toBe("connected");

    // Back live: an earlier report of a quake whose later one came by the history, twice; then a 429 drop.
    const [earlier] = quakeReports(6, 2);
    server.push(earlier, { copies: 2, history: false });
    await pushLive(feed, clock, 23, 1);
    server.failHistory({ status: 429, times: 1 });
    server.dropConnections();
    await clock.waitForTimeout();
    pushMissed(24, 2);
    await run(feed, clock, 120_000);

    const list = feed.getSnapshot().earthquakes;
    const found = [...reportCount].map(([n, reports]) => {
      const records = list.filter((event) => Date.parse(event.occurredAt ?? "") === quakeAt(n).originMs);
      return { n, records: records.length, reportNumber: records[0]?.reportNumber, reports };
    });
    expect(found.filter(({ records }) => records !== 1)).toEqual([]);
    expect(found.filter(({ reportNumber, reports }) => reportNumber !== reports)).toEqual([]);
    expect(list).toHaveLength(reportCount.size);
    // All of it inside the budget, with room for the tsunami poll.
    expect(mostInAnyWindow(transport.historyAt)).toBeLessThanOrEqual(REQUESTS_PER_MINUTE);
  });
});

// The world feed on a manual clock against the fake USGS service: the clock
// decides when polls happen, real HTTP decides when they end.

import { createServer } from "node:net";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ManualClock } from "../../tests/fakes/manualClock";
import {
  loadUsgsFixture,
  startFakeUsgsServer,
  USGS_SUMMARY_PATH,
  type FakeUsgsServer,
} from "../../tests/fakes/usgsServer.mjs";
import { waitForSnapshot } from "../../tests/support/feedHarness";
import { DEMO_WORLD_EARTHQUAKES } from "../demo/demoData";
import { fetchUsgsSummary, USGSClientError } from "./usgsTransport";
import { WorldFeed, type WorldFeedOptions, type WorldFeedSnapshot } from "./worldFeed";

const START = Date.parse("2023-10-11T20:00:00.000Z");
const PERIOD = 300_000;
// Eight earthquakes of M6 or more; the two newest are us6000len8 (M6.3) and us6000ldqf (M6.9).
const SIGNIFICANT_MONTH = "usgs-significant_month-20231011.geojson";

interface Feed {
  type: string;
  features: { id: string }[];
}

let server: FakeUsgsServer;
const feeds: WorldFeed[] = [];

beforeEach(async () => {
  server = await startFakeUsgsServer({ feed: SIGNIFICANT_MONTH });
});

afterEach(async () => {
  for (const feed of feeds.splice(0)) feed.stop();
  server.release();
  await server.close();
});

function createFeed(options: WorldFeedOptions = {}) {
  const clock = new ManualClock(START);
  const feed = new WorldFeed({ endpoints: { usgs: server.baseUrl }, clock, ...options });
  feeds.push(feed);
  return { feed, clock };
}

const summaryRequests = () => server.requests.filter((request) => request.kind === "summary");

/** Waits until the fetch that `count` summary requests started has ended. */
function fetched(feed: WorldFeed, count: number): Promise<WorldFeedSnapshot> {
  return waitForSnapshot<WorldFeedSnapshot>(
    feed,
    (s) => summaryRequests().length === count && !s.worldStatus.isLoading && s.worldStatus.lastFetchedAt !== null,
    `fetch ${count}`,
  );
}

async function poll(feed: WorldFeed, clock: ManualClock): Promise<WorldFeedSnapshot> {
  const count = summaryRequests().length + 1;
  clock.advance(PERIOD);
  return fetched(feed, count);
}

/** The recorded feed without its first `dropped` features. */
function recordedWithout(dropped: number): Feed {
  const feed = loadUsgsFixture<Feed>(SIGNIFICANT_MONTH);
  return { ...feed, features: feed.features.slice(dropped) };
}

describe("WorldFeed in live mode", () => {
  it("starts empty, never with the demo list, and lists the feed's records after one fetch", async () => {
    const { feed } = createFeed();
    const initial = feed.getSnapshot();
    expect(initial.worldEarthquakes).toEqual([]);
    expect(initial.worldStatus).toMatchObject({
      sourceKind: "live",
      sourceLabel: "Source: USGS (nothing fetched yet)",
      isStale: true,
      lastFetchedAt: null,
      nextRefreshAt: null,
      displayedCount: 0,
    });

    feed.start();
    expect(feed.getSnapshot().worldStatus.isLoading).toBe(true);
    const first = await fetched(feed, 1);
    expect(first.worldEarthquakes).toHaveLength(16);
    expect(first.worldEarthquakes[0]).toMatchObject({ id: "usgs-us6000len8", source: "usgs", magnitude: 6.3 });
    expect(first.worldStatus).toEqual({
      sourceKind: "live",
      sourceLabel: "Source: USGS Real-time GeoJSON",
      isLoading: false,
      isStale: false,
      errorMessage: null,
      lastFetchedAt: new Date(START).toISOString(),
      lastSuccessfulFetchedAt: new Date(START).toISOString(),
      nextRefreshAt: new Date(START + PERIOD).toISOString(),
      nextRefreshInSeconds: 300,
      displayedCount: 16,
    });
    // Earthquakes already listed at the first answer are never announced.
    expect(first.latestSignificantEvent).toBeNull();
    expect(summaryRequests().map((request) => request.url)).toEqual([USGS_SUMMARY_PATH]);
  });

  it("points out new M6+ earthquakes from the second fetch on: the newest of two, then none", async () => {
    server.setFeed(recordedWithout(2));
    const { feed, clock } = createFeed();
    feed.start();
    expect((await fetched(feed, 1)).latestSignificantEvent).toBeNull();

    server.serveFixture(SIGNIFICANT_MONTH);
    const second = await poll(feed, clock);
    expect(second.latestSignificantEvent).toBe(second.worldEarthquakes[0]);
    expect(second.latestSignificantEvent).toMatchObject({ eventId: "us6000len8", magnitude: 6.3 });

    const third = await poll(feed, clock);
    expect(third.latestSignificantEvent).toBeNull();
  });

  it("polls every 5 minutes on a fixed period that failures do not stretch, and counts down to the next poll", async () => {
    const { feed, clock } = createFeed();
    feed.start();
    await fetched(feed, 1);
    clock.advance(1_400);
    // Rounded up: 298.6 s left reads 299.
    expect(feed.getSnapshot().worldStatus.nextRefreshInSeconds).toBe(299);

    server.fail({ status: 503, times: 1 });
    clock.advance(PERIOD - 1_400 - 1);
    expect(summaryRequests()).toHaveLength(1);
    clock.advance(1);
    const failed = await fetched(feed, 2);
    expect(failed.worldStatus.nextRefreshAt).toBe(new Date(START + 2 * PERIOD).toISOString());

    clock.advance(PERIOD - 1);
    expect(summaryRequests()).toHaveLength(2);
    clock.advance(1);
    const recovered = await fetched(feed, 3);
    expect(recovered.worldStatus).toMatchObject({ sourceKind: "live", errorMessage: null });
  });

  // [what the service does, how to make it, the message shown]
  const FAILURES: [string, (service: FakeUsgsServer) => void, string][] = [
    ["answers 503", (s) => s.fail({ status: 503 }), "USGS GeoJSON FeedがHTTP 503を返しました"],
    [
      "sends malformed JSON",
      (s) => s.setRawBody('{"type":"FeatureCollection","features":[{"type":'),
      "USGS GeoJSON FeedのJSON解析に失敗しました",
    ],
    [
      "sends features lacking fields",
      (s) =>
        s.setFeed({
          features: [
            { type: "Feature", id: "no-properties", geometry: { coordinates: [140, 35, 10] } },
            { type: "Feature", id: "no-geometry", properties: { mag: 6.2, time: START } },
            { type: "Feature", id: "no-time", properties: { mag: 6.2 }, geometry: { coordinates: [140, 35] } },
          ],
        }),
      "USGS GeoJSON Feedから表示可能なM4.5以上の地震が取得できませんでした",
    ],
    ["sends a list instead of a feed", (s) => s.setFeed([]), "USGS GeoJSON Feedのレスポンス形式が想定外です"],
  ];

  it.each(FAILURES)(
    "when the service %s: fallback with its message; empty at first, the last list later",
    async (_, breakService, message) => {
      breakService(server);
      const { feed, clock } = createFeed();
      feed.start();
      const first = await fetched(feed, 1);
      expect(first.worldEarthquakes).toEqual([]);
      expect(first.worldStatus).toMatchObject({
        sourceKind: "fallback",
        sourceLabel: "Source: USGS (nothing fetched yet)",
        errorMessage: message,
        lastFetchedAt: new Date(START).toISOString(),
        lastSuccessfulFetchedAt: null,
        nextRefreshAt: new Date(START + PERIOD).toISOString(),
        isStale: true,
      });

      server.resetFailures();
      server.setFeed(recordedWithout(1));
      const live = await poll(feed, clock);
      server.serveFixture(SIGNIFICANT_MONTH);
      const withNews = await poll(feed, clock);
      expect(withNews.latestSignificantEvent?.eventId).toBe("us6000len8");

      breakService(server);
      const failed = await poll(feed, clock);
      expect(failed.worldEarthquakes).toBe(withNews.worldEarthquakes);
      expect(failed.latestSignificantEvent).toBe(withNews.latestSignificantEvent);
      expect(failed.worldStatus).toMatchObject({
        sourceKind: "fallback",
        sourceLabel: expect.stringMatching(/^Source: USGS \(last fetched \d\d:\d\d\)$/),
        errorMessage: message,
        lastSuccessfulFetchedAt: withNews.worldStatus.lastSuccessfulFetchedAt,
        displayedCount: 16,
      });
      expect(live.worldEarthquakes).toHaveLength(15);
    },
  );

  it("takes an empty feature list as a quiet day: live, and the earlier list gone", async () => {
    const { feed, clock } = createFeed();
    feed.start();
    await fetched(feed, 1);
    server.setFeed({ type: "FeatureCollection", features: [] });
    const quiet = await poll(feed, clock);
    expect(quiet.worldEarthquakes).toEqual([]);
    expect(quiet.latestSignificantEvent).toBeNull();
    expect(quiet.worldStatus).toMatchObject({
      sourceKind: "live",
      sourceLabel: "Source: USGS Real-time GeoJSON",
      errorMessage: null,
      lastSuccessfulFetchedAt: new Date(START + PERIOD).toISOString(),
      displayedCount: 0,
    });
  });

  it("reads stale 15 minutes after the last success, while fallback data is shown", async () => {
    const { feed, clock } = createFeed();
    feed.start();
    await fetched(feed, 1);
    server.fail({ status: 500 });
    await poll(feed, clock);
    expect(feed.getSnapshot().worldStatus.isStale).toBe(false);
    await poll(feed, clock);
    clock.advance(PERIOD - 1);
    expect(feed.getSnapshot().worldStatus).toMatchObject({ sourceKind: "fallback", isStale: false });
    clock.advance(1);
    expect(feed.getSnapshot().worldStatus.isStale).toBe(true);
  });

  it("cancels a fetch still running when the next one starts, and stop cancels everything", async () => {
    server.hold();
    const { feed, clock } = createFeed();
    feed.start();
    await server.waitForRequest((request) => request.held === true);
    clock.advance(PERIOD);
    await server.waitForRequest((request) => request.held === true, { fromIndex: 1 });
    server.setFeed(recordedWithout(3));
    server.release();
    const done = await waitForSnapshot(feed, (s) => s.worldStatus.lastFetchedAt !== null, "the newest fetch");
    expect(done.worldEarthquakes).toHaveLength(14);
    expect(done.worldStatus.lastFetchedAt).toBe(new Date(START + PERIOD).toISOString());

    server.hold();
    clock.advance(PERIOD);
    await server.waitForRequest((request) => request.held === true, { fromIndex: 2 });
    feed.stop();
    expect(clock.pendingCount).toBe(0);
    expect(feed.getSnapshot().worldStatus.isLoading).toBe(false);
    server.release();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(feed.getSnapshot().worldEarthquakes).toBe(done.worldEarthquakes);
  });

  it("takes a manual refresh at most once per 10 s", async () => {
    const { feed, clock } = createFeed();
    feed.start();
    await fetched(feed, 1);
    feed.refresh();
    await fetched(feed, 2);
    clock.advance(9_999);
    feed.refresh();
    clock.advance(1);
    feed.refresh();
    await fetched(feed, 3);
    expect(summaryRequests()).toHaveLength(3);
  });
});

describe("WorldFeed in dummy mode", () => {
  it("shows the demo list without asking the service, and starts afresh in live mode", async () => {
    const { feed } = createFeed({ dataMode: "dummy" });
    feed.start();
    expect(feed.getSnapshot()).toMatchObject({
      worldEarthquakes: DEMO_WORLD_EARTHQUAKES,
      worldStatus: { sourceKind: "dummy", sourceLabel: "Dummy mode", nextRefreshAt: null, isStale: false },
      latestSignificantEvent: null,
    });
    feed.refresh();
    expect(summaryRequests()).toHaveLength(0);

    feed.setDataMode("live");
    expect(feed.getSnapshot().worldEarthquakes).toEqual([]);
    const live = await fetched(feed, 1);
    expect(live.worldEarthquakes).toHaveLength(16);
    expect(live.latestSignificantEvent).toBeNull();
    feed.setDataMode("dummy");
    expect(feed.getSnapshot().worldEarthquakes).toBe(DEMO_WORLD_EARTHQUAKES);
  });
});

describe("fetchUsgsSummary", () => {
  it("reports an unreachable service as kind network, and raises a cancellation unchanged", async () => {
    const closed = createServer();
    await new Promise<void>((done) => closed.listen(0, "127.0.0.1", done));
    const { port } = closed.address() as { port: number };
    await new Promise((done) => closed.close(done));
    const error = await fetchUsgsSummary(undefined, { base: `http://127.0.0.1:${port}` }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(USGSClientError);
    expect(error).toMatchObject({ name: "USGSClientError", kind: "network", message: "USGSに接続できません" });

    server.hold();
    const controller = new AbortController();
    const pending = fetchUsgsSummary(controller.signal, { base: server.baseUrl });
    await server.waitForRequest((request) => request.held === true);
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
  });

  it("carries the HTTP status", async () => {
    server.fail({ status: 429 });
    await expect(fetchUsgsSummary(undefined, { base: server.baseUrl })).rejects.toMatchObject({
      kind: "http",
      status: 429,
      message: "USGS GeoJSON FeedがHTTP 429を返しました",
    });
  });
});

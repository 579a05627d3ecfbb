// The tsunami feed on a manual clock against the fake P2PQuake service: the
// clock decides when polls happen, real HTTP decides when they end.

import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ManualClock } from "../../tests/fakes/manualClock";
import { startFakeP2PQuakeServer, type FakeP2PQuakeServer } from "../../tests/fakes/p2pquakeServer.mjs";
import { waitForSnapshot } from "../../tests/support/feedHarness";
import { DEMO_TSUNAMI_BULLETINS } from "../demo/demoData";
import { TsunamiFeed, type TsunamiFeedOptions, type TsunamiFeedSnapshot } from "./tsunamiFeed";
import { NO_TSUNAMI_ID } from "./tsunamiNormalize";
import { fetchTsunamiHistory, TsunamiClientError } from "./tsunamiTransport";

const START = Date.parse("2026-06-08T01:00:00.000Z");

const warning = {
  code: 552,
  id: "tsunami-warning-1",
  time: "2026/06/08 10:05:00.100",
  issue: { source: "気象庁", time: "2026/06/08 10:04:00", type: "Focus" },
  cancelled: false,
  areas: [
    { name: "宮城県", grade: "Warning", immediate: false, maxHeight: { value: 3, description: "３ｍ" } },
    { name: "岩手県", grade: "Watch", immediate: false },
  ],
};

let server: FakeP2PQuakeServer;
const feeds: TsunamiFeed[] = [];

beforeEach(async () => {
  server = await startFakeP2PQuakeServer({ history: [] });
});

afterEach(async () => {
  for (const feed of feeds.splice(0)) feed.stop();
  server.releaseHistory();
  await server.close();
});

function createFeed(options: TsunamiFeedOptions = {}) {
  const clock = new ManualClock(START);
  const feed = new TsunamiFeed({ endpoints: { p2pquakeApi: server.apiBase }, clock, ...options });
  feeds.push(feed);
  return { feed, clock };
}

const settled = (snapshot: TsunamiFeedSnapshot) => !snapshot.tsunamiStatus.isLoading;
const historyRequests = () => server.requests.filter((request) => request.kind === "history");

describe("TsunamiFeed in live mode", () => {
  it("starts from the no-bulletin record, never a demo bulletin, and shows the service's bulletin after one fetch", async () => {
    server.setHistory([warning]);
    const { feed } = createFeed();
    const initial = feed.getSnapshot();
    expect(initial.tsunami).toMatchObject({ id: NO_TSUNAMI_ID, source: "p2p_quake", grade: "none", isActive: false });
    expect(initial.tsunamiStatus).toMatchObject({
      dataMode: "live",
      displayedDataMode: "dummy",
      sourceLabel: "P2P地震情報 API（津波予報）",
      isStale: true,
      lastFetchedAt: null,
      hasActiveTsunami: false,
    });

    feed.start();
    const fetched = await waitForSnapshot(feed, (s) => s.tsunamiStatus.lastSuccessfulFetchedAt !== null, "a fetch");
    expect(fetched.tsunami).toMatchObject({ id: "tsunami-warning-1", grade: "tsunami_warning", isActive: true });
    expect(fetched.tsunamiStatus).toMatchObject({
      displayedDataMode: "live",
      isLoading: false,
      isStale: false,
      errorMessage: null,
      displayedCount: 2,
      activeGrade: "tsunami_warning",
      hasActiveTsunami: true,
      nextRefreshInSeconds: 30,
    });
    expect(historyRequests().map((request) => request.query)).toEqual([{ codes: ["552"], limit: "20", offset: null }]);
  });

  it("polls on a fixed period that failures do not change, and publishes a new record after every success", async () => {
    const { feed, clock } = createFeed();
    const initial = feed.getSnapshot().tsunami;
    const published: TsunamiFeedSnapshot[] = [];
    feed.subscribe((snapshot) => published.push(snapshot));
    feed.start();
    await waitForSnapshot(feed, (s) => s.tsunamiStatus.lastSuccessfulFetchedAt !== null, "the first fetch");
    const first = feed.getSnapshot().tsunami;

    server.failHistory({ status: 500, times: 1 });
    clock.advance(30_000);
    const failed = await waitForSnapshot(feed, (s) => s.tsunamiStatus.errorMessage !== null && settled(s), "a failure");
    expect(failed.tsunamiStatus.errorMessage).toBe("P2P津波情報 APIがHTTP 500を返しました");
    // A failure keeps the record on screen.
    expect(failed.tsunami).toBe(first);

    clock.advance(29_999);
    expect(historyRequests()).toHaveLength(2);
    clock.advance(1);
    const recovered = await waitForSnapshot(
      feed,
      (s) => s.tsunamiStatus.errorMessage === null && settled(s),
      "a success",
    );
    expect(historyRequests()).toHaveLength(3);
    // Nothing changed at the service, yet the record is a new publication with a new instant.
    expect(recovered.tsunami).not.toBe(first);
    expect(recovered.tsunami.announcedAt).not.toBe(first.announcedAt);
    const records = new Set(published.map((snapshot) => snapshot.tsunami));
    records.delete(initial);
    expect([...records]).toEqual([first, recovered.tsunami]);
  });

  it("counts down to the next poll and stays at 0 while a poll is late", async () => {
    const { feed, clock } = createFeed();
    feed.start();
    await waitForSnapshot(feed, (s) => s.tsunamiStatus.nextRefreshInSeconds === 30, "the first fetch");
    clock.advance(1_000);
    expect(feed.getSnapshot().tsunamiStatus.nextRefreshInSeconds).toBe(29);
    clock.advance(400);
    // Rounded up: 28.6 s left reads 29.
    expect(feed.getSnapshot().tsunamiStatus.nextRefreshInSeconds).toBe(29);

    server.holdHistory();
    clock.advance(28_600);
    await server.waitForRequest((request) => request.held === true);
    clock.advance(5_000);
    expect(feed.getSnapshot().tsunamiStatus).toMatchObject({ isLoading: true, nextRefreshInSeconds: 0 });
  });

  it("cancels a poll still running when the next one starts; only the newest writes its result", async () => {
    server.holdHistory();
    const { feed, clock } = createFeed();
    feed.start();
    await server.waitForRequest((request) => request.held === true);
    server.setHistory([warning]);
    clock.advance(30_000);
    await server.waitForRequest((request) => request.held === true, { fromIndex: 1 });
    server.releaseHistory();
    const done = await waitForSnapshot(
      feed,
      (s) => s.tsunamiStatus.lastSuccessfulFetchedAt !== null,
      "the second poll",
    );
    expect(done.tsunami.id).toBe("tsunami-warning-1");
    expect(done.tsunamiStatus.isLoading).toBe(false);
    expect(historyRequests()).toHaveLength(2);
  });

  it("keeps saying why while every fetch fails, and goes stale three minutes after the last success", async () => {
    const { feed, clock } = createFeed();
    feed.start();
    await waitForSnapshot(feed, (s) => s.tsunamiStatus.lastSuccessfulFetchedAt !== null, "the first fetch");
    server.failHistory({ status: 429 });
    for (let poll = 1; poll <= 6; poll += 1) {
      clock.advance(30_000);
      // The last error stays on while the retry runs.
      expect(feed.getSnapshot().tsunamiStatus.errorMessage).toBe(
        poll === 1 ? null : "P2P津波情報 APIがHTTP 429を返しました（レート制限の可能性）",
      );
      await waitForSnapshot(feed, (s) => s.tsunamiStatus.errorMessage !== null && settled(s), `failure ${poll}`);
    }
    const status = feed.getSnapshot().tsunamiStatus;
    expect(status).toMatchObject({
      isStale: true,
      lastFetchedAt: new Date(START + 180_000).toISOString(),
      lastSuccessfulFetchedAt: new Date(START).toISOString(),
    });
  });

  it("ignores a manual refresh sooner than 5 s after the last accepted one", async () => {
    const { feed, clock } = createFeed();
    feed.start();
    await waitForSnapshot(feed, settled, "the first fetch");
    feed.refresh();
    clock.advance(3_000);
    feed.refresh();
    await waitForSnapshot(feed, settled, "the refresh");
    expect(historyRequests()).toHaveLength(2);
    clock.advance(2_000);
    feed.refresh();
    await waitForSnapshot(feed, settled, "the second refresh");
    expect(historyRequests()).toHaveLength(3);
  });

  it("restarts the cycle when the scenario changes, and leaves no timer or fetch behind when stopped", async () => {
    server.holdHistory();
    const { feed, clock } = createFeed();
    feed.start();
    feed.start();
    await server.waitForRequest((request) => request.held === true);
    clock.advance(10_000);
    feed.setDummyScenario("warning");
    expect(feed.getSnapshot().dummyScenario).toBe("warning");
    // Live mode keeps showing the service's record; only the cycle restarts.
    expect(feed.getSnapshot().tsunami.id).toBe(NO_TSUNAMI_ID);
    await server.waitForRequest((request) => request.held === true, { fromIndex: 1 });
    clock.advance(29_999);
    expect(historyRequests()).toHaveLength(2);

    feed.stop();
    feed.stop();
    expect(clock.pendingCount).toBe(0);
    expect(feed.getSnapshot().tsunamiStatus.isLoading).toBe(false);
    server.releaseHistory();
    clock.advance(60_000);
    expect(historyRequests()).toHaveLength(2);
  });
});

describe("TsunamiFeed in dummy mode", () => {
  it("shows the chosen demo bulletin and does no network work", () => {
    const { feed, clock } = createFeed({ dataMode: "dummy" });
    feed.start();
    expect(feed.getSnapshot().tsunami).toBe(DEMO_TSUNAMI_BULLETINS.advisory);
    expect(feed.getSnapshot().tsunamiStatus).toMatchObject({
      dataMode: "dummy",
      displayedDataMode: "dummy",
      sourceLabel: "Dummy mode",
      dummyScenario: "advisory",
      lastFetchedAt: DEMO_TSUNAMI_BULLETINS.advisory.updatedAt,
      isStale: false,
      nextRefreshAt: null,
      nextRefreshInSeconds: null,
      hasActiveTsunami: true,
    });

    feed.setDummyScenario("major_warning");
    expect(feed.getSnapshot().tsunami).toBe(DEMO_TSUNAMI_BULLETINS.major_warning);
    expect(feed.getSnapshot().tsunamiStatus).toMatchObject({ activeGrade: "major_tsunami_warning", displayedCount: 2 });
    feed.setDummyScenario("tsunami");
    expect(feed.getSnapshot().dummyScenario).toBe("major_warning");
    feed.refresh();
    clock.advance(120_000);
    expect(feed.getSnapshot().tsunami).toBe(DEMO_TSUNAMI_BULLETINS.major_warning);
    expect(server.requests).toHaveLength(0);
  });

  it("drops a live record and any fetch on entering dummy mode, and the demo record on leaving it", async () => {
    server.setHistory([warning]);
    const { feed } = createFeed();
    feed.start();
    await waitForSnapshot(feed, (s) => s.tsunami.id === "tsunami-warning-1", "the live bulletin");
    feed.setDataMode("dummy");
    expect(feed.getSnapshot().tsunami).toBe(DEMO_TSUNAMI_BULLETINS.advisory);
    expect(feed.getSnapshot().tsunamiStatus).toMatchObject({ lastSuccessfulFetchedAt: null, errorMessage: null });
    feed.setDataMode("live");
    expect(feed.getSnapshot().tsunami.id).toBe(NO_TSUNAMI_ID);
    await waitForSnapshot(feed, (s) => s.tsunami.id === "tsunami-warning-1", "the live bulletin again");
  });
});

describe("fetchTsunamiHistory", () => {
  it.each([
    { status: 429, message: "P2P津波情報 APIがHTTP 429を返しました（レート制限の可能性）" },
    { status: 500, message: "P2P津波情報 APIがHTTP 500を返しました" },
  ])("reports HTTP $status", async ({ status, message }) => {
    server.failHistory({ status, times: 1 });
    const failure = await fetchTsunamiHistory({ apiBase: server.apiBase }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TsunamiClientError);
    expect(failure).toMatchObject({ name: "TsunamiClientError", kind: "http", status, message });
  });

  it.each([
    { body: "<html>", kind: "json", message: "P2P津波情報 APIのJSON解析に失敗しました" },
    { body: "{}", kind: "shape", message: "P2P津波情報 APIのレスポンス形式が想定外です" },
  ])("reports a $kind failure", async ({ body, kind, message }) => {
    const fetchBody: typeof fetch = async () => new Response(body, { status: 200 });
    await expect(fetchTsunamiHistory({ apiBase: server.apiBase, fetch: fetchBody })).rejects.toMatchObject({
      kind,
      message,
      status: undefined,
    });
  });

  it("reports an unreachable service, and passes a cancellation through unchanged", async () => {
    const apiBase = server.apiBase;
    await server.close();
    await expect(fetchTsunamiHistory({ apiBase })).rejects.toMatchObject({
      kind: "network",
      message: "津波情報の取得元に接続できません",
    });
    server = await startFakeP2PQuakeServer();

    const controller = new AbortController();
    controller.abort();
    const cancelled = await fetchTsunamiHistory({ apiBase: server.apiBase, signal: controller.signal }).catch(
      (error: unknown) => error,
    );
    expect(cancelled).not.toBeInstanceOf(TsunamiClientError);
    expect((cancelled as Error).name).toBe("AbortError");
  });
});

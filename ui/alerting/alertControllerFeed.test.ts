// Announced exactly once: the real feeds against the fake P2PQuake and USGS
// services, joined to the alert controller as the root joins them, from the
// feeds' own start records. The service may send one item twice, and sends it
// again in the history refill after a drop; an important update is still
// announced; what is in force at start is not; a socket that is down does not
// keep a fresh report quiet; a reloaded page remembers what it announced.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ManualClock } from "../../tests/fakes/manualClock";
import {
  loadP2PQuakeFixture,
  startFakeP2PQuakeServer,
  type FakeP2PQuakeServer,
} from "../../tests/fakes/p2pquakeServer.mjs";
import { startFakeUsgsServer, type FakeUsgsServer } from "../../tests/fakes/usgsServer.mjs";
import {
  connected,
  movedReport,
  recordingTransport,
  refillDone,
  serviceTime,
  waitForSnapshot,
} from "../../tests/support/feedHarness";
import { recordingChannels } from "../../tests/support/recordingChannels";
import { EarthquakeFeed } from "../feeds/earthquakeFeed";
import { RECONCILE_PERIOD_MS } from "../feeds/feedSchedule";
import type { P2PQuakeItem } from "../feeds/p2pquakeNormalize";
import { TSUNAMI_POLL_SECONDS, TsunamiFeed } from "../feeds/tsunamiFeed";
import { WorldFeed } from "../feeds/worldFeed";
import { defaultNotificationSettings } from "../settings/settings";
import type { KeyValueStorage } from "../settings/store";
import { AlertController } from "./alertController";
import { alertInputsFromFeeds } from "./alertInputs";
import { DispatchMemory } from "./dispatchMemory";

const [EEW] = loadP2PQuakeFixture("p2pquake-556-eew-20220811-soya.json") as P2PQuakeItem[];
const REPORT = (loadP2PQuakeFixture("p2pquake-551-issue-types-7items.json") as P2PQuakeItem[])[2];
// A recorded day of overseas earthquakes: old, so the overseas rule stays quiet.
const USGS_FEED = "usgs-4.5_day-20230919.geojson";
const [TSUNAMI_WARNING] = loadP2PQuakeFixture("p2pquake-552-tsunami-4items.json") as P2PQuakeItem[];

let server: FakeP2PQuakeServer;
let usgs: FakeUsgsServer;
const running: { stop(): void }[] = [];

beforeEach(async () => {
  server = await startFakeP2PQuakeServer();
  usgs = await startFakeUsgsServer({ feed: USGS_FEED });
  for (const level of ["info", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(async () => {
  for (const part of running.splice(0)) part.stop();
  vi.restoreAllMocks();
  await Promise.all([server.close(), usgs.close()]);
});

function memoryStorage(): KeyValueStorage {
  const values = new Map<string, string>();
  return { getItem: (key) => values.get(key) ?? null, setItem: (key, value) => void values.set(key, value) };
}

/**
 * One page: the three feeds and the controller as the root joins them, with channels that count
 * popups, started from the feeds' start records; resolves once the socket is open and every feed
 * has read its service once. `storage` is the page's persistent store, shared by a reloaded page.
 */
async function monitoring(options: { clock?: ManualClock; storage?: KeyValueStorage; socket?: boolean } = {}) {
  const clock = options.clock ?? new ManualClock();
  const transport = recordingTransport(clock);
  const endpoints = { p2pquakeApi: server.apiBase, p2pquakeWs: server.wsUrl, usgs: usgs.baseUrl };
  const feed = new EarthquakeFeed({ endpoints, clock, WebSocket: transport.WebSocket, fetch: transport.fetch });
  const tsunamiFeed = new TsunamiFeed({ endpoints, clock, fetch: transport.fetch });
  const worldFeed = new WorldFeed({ endpoints, clock });
  const { channels, popups } = recordingChannels(() => clock.now());
  const controller = new AlertController({
    now: () => clock.now(),
    channels,
    dispatchMemory: new DispatchMemory(options.storage ?? memoryStorage()),
  });
  const settings = {
    displayMode: "normal" as const,
    homeLocation: null,
    notificationSettings: defaultNotificationSettings(),
  };
  const evaluate = () =>
    controller.update(
      alertInputsFromFeeds(
        { earthquakes: feed.getSnapshot(), tsunami: tsunamiFeed.getSnapshot(), world: worldFeed.getSnapshot() },
        settings,
      ),
    );
  for (const publisher of [feed, tsunamiFeed, worldFeed]) publisher.subscribe(evaluate);
  controller.start();
  evaluate();
  for (const part of [feed, tsunamiFeed, worldFeed]) {
    part.start();
    running.push(part);
  }
  running.push(controller);
  await waitForSnapshot(
    feed,
    (s) => (options.socket === false || connected(s)) && s.historyRead && refillDone(s),
    "the first read",
  );
  await waitForSnapshot(tsunamiFeed, (s) => s.tsunamiStatus.lastSuccessfulFetchedAt !== null, "the first tsunami poll");
  await waitForSnapshot(worldFeed, (s) => s.worldStatus.lastSuccessfulFetchedAt !== null, "the first USGS read");
  /** Drops the socket, lets the feed reconnect and refill from the history. */
  const dropAndRefill = async () => {
    const requestsBefore = server.requests.length;
    server.dropConnections();
    await waitForSnapshot(feed, (s) => !connected(s), "the drop");
    clock.advance(await clock.waitForTimeout());
    await waitForSnapshot(feed, connected, "the reconnection");
    await server.waitForRequest((request) => request.kind === "history", { fromIndex: requestsBefore });
    await waitForSnapshot(feed, refillDone, "the refill");
  };
  /** The next tsunami poll, with what the service then holds. */
  const nextTsunamiPoll = async () => {
    const before = tsunamiFeed.getSnapshot().tsunamiStatus.lastSuccessfulFetchedAt;
    clock.advance(TSUNAMI_POLL_SECONDS * 1000);
    await waitForSnapshot(tsunamiFeed, (s) => s.tsunamiStatus.lastSuccessfulFetchedAt !== before, "the next poll");
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  const stop = () => {
    for (const part of [feed, tsunamiFeed, worldFeed, controller]) part.stop();
  };
  return { clock, feed, popups, dropAndRefill, nextTsunamiPoll, stop };
}

/** The Soya EEW as serial `serial` of one event, its origin `originMs`. */
function eewSerial(originMs: number, serial: number): P2PQuakeItem {
  const earthquake = EEW.earthquake as Record<string, unknown>;
  const issued = originMs + 20_000 + serial * 1000;
  return {
    ...EEW,
    id: `${String(EEW.id)}-${serial}`,
    time: serviceTime(issued),
    issue: { ...(EEW.issue as object), time: serviceTime(issued), serial: String(serial) },
    earthquake: { ...earthquake, originTime: serviceTime(originMs), arrivalTime: serviceTime(originMs + 10_000) },
  };
}

const has = (id: string) => (s: ReturnType<EarthquakeFeed["getSnapshot"]>) =>
  s.earthquakes.some((event) => event.id === id || event.eventId === id);

describe("announced exactly once", { timeout: 20_000 }, () => {
  it("an EEW sent twice over the socket, again, and again in the refill after a drop: one notification", async () => {
    const { clock, feed, popups, dropAndRefill } = await monitoring();
    const origin = clock.now() - 20_000;
    const earthquake = EEW.earthquake as Record<string, unknown>;
    const item: P2PQuakeItem = {
      ...EEW,
      time: serviceTime(origin + 24_000),
      issue: { ...(EEW.issue as object), time: serviceTime(origin + 24_000) },
      earthquake: { ...earthquake, originTime: serviceTime(origin), arrivalTime: serviceTime(origin + 10_000) },
    };
    server.push(item, { copies: 2 });
    await waitForSnapshot(feed, has(String(EEW.id)), "the EEW");
    await vi.waitFor(() => expect(popups).toHaveLength(1));
    server.push(item);
    await waitForSnapshot(feed, (s) => s.feedStatus.lastRawReceivedAt !== null, "the third copy");
    await dropAndRefill();
    await new Promise((resolve) => setTimeout(resolve, 50));
    // The refill read the item back, twice over.
    expect((server.historyItems as P2PQuakeItem[]).map((entry) => entry.id)).toEqual([EEW.id, EEW.id]);
    expect(popups.map((candidate) => candidate.dedupeKey)).toEqual([expect.stringMatching(/^earthquake-eew:/)]);
  });

  it("a report is announced again when its intensity rises, and each version only once across a refill", async () => {
    const { clock, popups, dropAndRefill } = await monitoring();
    const quake = { originMs: clock.now() - 3 * 60_000, name: "茨城県南部", latitude: 36.1, longitude: 140.1 };
    const report = (id: string, maxScale: number): P2PQuakeItem => {
      const item = movedReport(REPORT, quake, { id, issueDelayMs: 60_000 });
      return { ...item, earthquake: { ...(item.earthquake as object), maxScale } };
    };
    server.push(report("r-1", 30), { copies: 2 });
    await vi.waitFor(() => expect(popups).toHaveLength(1));
    server.push(report("r-2", 45));
    await vi.waitFor(() => expect(popups).toHaveLength(2));
    await dropAndRefill();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect((server.historyItems as P2PQuakeItem[]).map((entry) => entry.id)).toEqual(["r-2", "r-1"]);
    expect(popups.map((candidate) => candidate.soundTarget.intensity)).toEqual(["3", "5-"]);
  });

  it("a tsunami warning in force at start is not announced; an unchanged re-issue is not; a raised or added coast is", async () => {
    const areas = TSUNAMI_WARNING.areas as { name: string; grade: string }[];
    const bulletin = (id: string, minutes: number, change: (list: typeof areas) => typeof areas) => ({
      ...TSUNAMI_WARNING,
      id,
      issue: {
        ...(TSUNAMI_WARNING.issue as object),
        time: `2016/11/22 07:${String(26 + minutes).padStart(2, "0")}:00`,
      },
      areas: change(areas.map((area) => ({ ...area }))),
    });
    server.setHistory([TSUNAMI_WARNING]);
    const { popups, nextTsunamiPoll } = await monitoring();
    await nextTsunamiPoll();
    expect(popups).toEqual([]);

    // Re-issued: the first wave was observed, the grades and coasts are the same.
    server.setHistory([bulletin("reissue", 10, (list) => list), TSUNAMI_WARNING]);
    await nextTsunamiPoll();
    expect(popups).toEqual([]);

    server.setHistory([
      bulletin("raised", 20, (list) =>
        list.map((area) => (area.name === "宮城県" ? { ...area, grade: "Warning" } : area)),
      ),
    ]);
    await nextTsunamiPoll();
    server.setHistory([
      bulletin("added", 30, (list) => [
        ...list.map((area) => (area.name === "宮城県" ? { ...area, grade: "Warning" } : area)),
        { ...list[1], name: "北海道太平洋沿岸東部" },
      ]),
    ]);
    await nextTsunamiPoll();
    await nextTsunamiPoll();
    expect(popups.map((candidate) => candidate.body.split("\n")[0])).toEqual([
      "津波警報・注意報が更新されました。宮城県 津波警報（津波注意報から引き上げ）。詳細を確認してください。",
      "津波警報・注意報が更新されました。北海道太平洋沿岸東部 津波注意報（追加）。詳細を確認してください。",
    ]);
  });

  it("with the socket refused, a fresh strong report that only the history brings is announced once", async () => {
    const quake = { name: "石川県能登地方", latitude: 37.5, longitude: 137.2 };
    const strong = (id: string, originMs: number) => {
      const item = movedReport(REPORT, { ...quake, originMs }, { id, issueDelayMs: 90_000 });
      return { ...item, earthquake: { ...(item.earthquake as object), maxScale: 55 } };
    };
    const clock = new ManualClock();
    // An old report is what the first read finds: the start, not news.
    server.setHistory([strong("old", clock.now() - 3 * 3_600_000)]);
    server.refuseConnections();
    const { feed, popups } = await monitoring({ clock, socket: false });
    expect(popups).toEqual([]);

    const fresh = strong("fresh", clock.now() - 2 * 60_000);
    server.push(fresh);
    clock.advance(RECONCILE_PERIOD_MS);
    await waitForSnapshot(feed, has("fresh"), "the refill bringing the fresh report");
    await vi.waitFor(() => expect(popups).toHaveLength(1));
    expect(popups[0]).toMatchObject({ title: "Tremora：国内地震", soundPolicy: "earthquake_early_warning" });

    // The socket comes back and brings the same report: not news.
    // Only once the refused attempt has ended (its retry set): on a loaded machine it can still be on its
    // way, and would otherwise be let in and leave no retry to wait for.
    const retryMs = await clock.waitForTimeout();
    server.acceptConnections();
    clock.advance(retryMs);
    await waitForSnapshot(feed, connected, "the socket");
    const before = feed.getSnapshot().feedStatus.lastRawReceivedAt;
    server.push(fresh, { history: false });
    await waitForSnapshot(feed, (s) => s.feedStatus.lastRawReceivedAt !== before, "the socket copy");
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(popups).toHaveLength(1);
  });

  it("a page reloaded during an EEW does not announce its next serial again", async () => {
    const storage = memoryStorage();
    const clock = new ManualClock();
    const origin = clock.now() - 20_000;
    const first = await monitoring({ clock, storage });
    server.push(eewSerial(origin, 1));
    await vi.waitFor(() => expect(first.popups).toHaveLength(1));
    first.stop();

    // The new page finds nothing in the history (its read came too late, or failed); serial 2
    // arrives over the socket with the origin revised by a second.
    server.setHistory([]);
    clock.advance(5_000);
    const second = await monitoring({ clock, storage });
    expect(second.feed.getSnapshot().earthquakes).toEqual([]);
    server.push(eewSerial(origin + 1000, 2));
    await waitForSnapshot(second.feed, has(`${String(EEW.id)}-2`), "serial 2");
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(second.popups).toEqual([]);
  });
});

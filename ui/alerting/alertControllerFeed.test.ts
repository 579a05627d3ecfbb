// Announced exactly once: the real earthquake feed against the fake P2PQuake
// service, with the alert controller reading every snapshot it publishes. The
// service may send one item twice, and sends it again in the history refill
// after a drop; an important update is still announced.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ManualClock } from "../../tests/fakes/manualClock";
import {
  loadP2PQuakeFixture,
  startFakeP2PQuakeServer,
  type FakeP2PQuakeServer,
} from "../../tests/fakes/p2pquakeServer.mjs";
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
import type { P2PQuakeItem } from "../feeds/p2pquakeNormalize";
import { defaultNotificationSettings } from "../settings/settings";
import { AlertController } from "./alertController";

const [EEW] = loadP2PQuakeFixture("p2pquake-556-eew-20220811-soya.json") as P2PQuakeItem[];
const REPORT = (loadP2PQuakeFixture("p2pquake-551-issue-types-7items.json") as P2PQuakeItem[])[2];

let server: FakeP2PQuakeServer;
let feed: EarthquakeFeed;

beforeEach(async () => {
  server = await startFakeP2PQuakeServer();
  for (const level of ["info", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(async () => {
  feed?.stop();
  vi.restoreAllMocks();
  await server.close();
});

/** The feed and the controller as the root joins them, with channels that count popups. */
async function monitoring() {
  const clock = new ManualClock();
  const transport = recordingTransport(clock);
  feed = new EarthquakeFeed({
    endpoints: { p2pquakeApi: server.apiBase, p2pquakeWs: server.wsUrl },
    clock,
    WebSocket: transport.WebSocket,
    fetch: transport.fetch,
  });
  const { channels, popups } = recordingChannels(() => clock.now());
  const controller = new AlertController({ now: () => clock.now(), channels });
  const notificationSettings = defaultNotificationSettings();
  feed.subscribe((snapshot) =>
    controller.update({
      earthquakes: snapshot.earthquakes,
      tsunami: null,
      worldEarthquakes: [],
      dataMode: snapshot.dataMode,
      displayMode: "normal",
      dummyScenario: null,
      homeLocation: null,
      notificationSettings,
    }),
  );
  controller.start();
  feed.start();
  await waitForSnapshot(feed, (s) => connected(s) && refillDone(s), "connection and first refill");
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
  return { clock, popups, dropAndRefill };
}

const has = (id: string) => (s: ReturnType<EarthquakeFeed["getSnapshot"]>) =>
  s.earthquakes.some((event) => event.id === id || event.eventId === id);

describe("announced exactly once", () => {
  it("an EEW sent twice over the socket, again, and again in the refill after a drop: one notification", async () => {
    const { clock, popups, dropAndRefill } = await monitoring();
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
});

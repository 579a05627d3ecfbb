// Helpers for driving the feeds against the fake service on a manual clock:
// waiting for published snapshots, recording when (on the
// manual clock) the feed opened sockets and asked the history, and real
// 551 items moved to other earthquakes.

import WebSocket from "ws";
import type { EarthquakeFeed, EarthquakeFeedSnapshot } from "../../ui/feeds/earthquakeFeed";
import type { P2PQuakeItem } from "../../ui/feeds/p2pquakeNormalize";
import type { WebSocketConstructorLike } from "../../ui/feeds/p2pquakeTransport";
import type { ManualClock } from "../fakes/manualClock";
import { loadP2PQuakeFixture } from "../fakes/p2pquakeServer.mjs";

export const NodeWebSocket = WebSocket as unknown as WebSocketConstructorLike;

/** Any feed that publishes snapshots. */
interface PublishingFeed<Snapshot> {
  subscribe(listener: (snapshot: Snapshot) => void): () => void;
  getSnapshot(): Snapshot;
}

function statusOf(snapshot: unknown): unknown {
  const { feedStatus, tsunamiStatus } = snapshot as { feedStatus?: unknown; tsunamiStatus?: unknown };
  return feedStatus ?? tsunamiStatus;
}

export function waitForSnapshot<Snapshot = EarthquakeFeedSnapshot>(
  feed: PublishingFeed<Snapshot>,
  predicate: (snapshot: Snapshot) => boolean,
  what: string,
): Promise<Snapshot> {
  return new Promise((resolve, reject) => {
    let unsubscribe = (): void => {};
    const timer = setTimeout(() => {
      unsubscribe();
      reject(new Error(`timed out waiting for ${what}; status: ${JSON.stringify(statusOf(feed.getSnapshot()))}`));
    }, 10_000);
    const check = (snapshot: Snapshot): void => {
      if (!predicate(snapshot)) return;
      unsubscribe();
      clearTimeout(timer);
      resolve(snapshot);
    };
    unsubscribe = feed.subscribe(check);
    check(feed.getSnapshot());
  });
}

export const connected = (s: EarthquakeFeedSnapshot) => s.feedStatus.webSocketStatus === "connected";
export const refillDone = (s: EarthquakeFeedSnapshot) =>
  !s.feedStatus.isLoading && s.feedStatus.historyStatus !== "loading";

/** Moves the manual clock, then lets a refill it started finish before time moves on. */
export async function advanceSettled(feed: EarthquakeFeed, clock: ManualClock, ms: number): Promise<void> {
  clock.advance(ms);
  await waitForSnapshot(feed, refillDone, `the refill started within ${ms} ms`);
}

/** A fetch and a WebSocket that note the manual-clock instant of every history request and socket. */
export function recordingTransport(clock: ManualClock) {
  const historyAt: number[] = [];
  const historyUrls: string[] = [];
  const socketAt: number[] = [];
  const recordingFetch: typeof fetch = (input, init) => {
    historyAt.push(clock.now());
    historyUrls.push(String(input).replace(/^.*\/v2\/history\?/, ""));
    return fetch(input, init);
  };
  class RecordingWebSocket extends (WebSocket as unknown as new (url: string) => object) {
    constructor(url: string) {
      socketAt.push(clock.now());
      super(url);
    }
  }
  return {
    historyAt,
    historyUrls,
    socketAt,
    fetch: recordingFetch,
    WebSocket: RecordingWebSocket as unknown as WebSocketConstructorLike,
  };
}

/** The most instants that fall in any window of `windowMs`. */
export function mostInAnyWindow(instants: readonly number[], windowMs = 60_000): number {
  const sorted = [...instants].sort((a, b) => a - b);
  let most = 0;
  let start = 0;
  for (let end = 0; end < sorted.length; end += 1) {
    while (sorted[end] - sorted[start] >= windowMs) start += 1;
    most = Math.max(most, end - start + 1);
  }
  return most;
}

export function serviceTime(ms: number): string {
  // The service writes Japan time as "YYYY/MM/DD HH:MM:SS".
  return new Date(ms + 9 * 3_600_000).toISOString().slice(0, 19).replace("T", " ").replaceAll("-", "/");
}

/**
 * A recorded 551 report moved to another earthquake: origin `originMs`, its
 * own hypocentre, and the report issued `issueDelayMs` later with its own id.
 */
export function movedReport(
  recorded: P2PQuakeItem,
  quake: { originMs: number; name: string; latitude: number; longitude: number },
  report: { id: string; issueDelayMs: number; type?: string },
): P2PQuakeItem {
  const earthquake = recorded.earthquake as Record<string, unknown>;
  const issue = recorded.issue as Record<string, unknown>;
  const issuedMs = quake.originMs + report.issueDelayMs;
  return {
    ...recorded,
    id: report.id,
    time: serviceTime(issuedMs + 30_000),
    issue: { ...issue, time: serviceTime(issuedMs), ...(report.type ? { type: report.type } : {}) },
    earthquake: {
      ...earthquake,
      time: serviceTime(quake.originMs),
      hypocenter: {
        ...(earthquake.hypocenter as object),
        name: quake.name,
        latitude: quake.latitude,
        longitude: quake.longitude,
      },
    },
  };
}

const HYPOCENTRES = [
  "三宅島近海",
  "千葉県東方沖",
  "茨城県南部",
  "福島県沖",
  "宮城県沖",
  "岩手県沖",
  "十勝地方南部",
  "釧路沖",
];
const QUAKES_START_MS = Date.parse("2024-01-01T09:00:00+09:00");
// A recorded "ScaleAndDestination" report (三宅島近海, 2020-12-04).
const RECORDED_REPORT = (loadP2PQuakeFixture("p2pquake-551-issue-types-7items.json") as P2PQuakeItem[])[2];

/** Earthquake n of a made-up series: its own minute (seven apart), place and point. */
export function quakeAt(n: number) {
  return {
    originMs: QUAKES_START_MS + n * 7 * 60_000,
    name: HYPOCENTRES[n % HYPOCENTRES.length],
    latitude: 33 + (n % 40) * 0.25,
    longitude: 130 + (n % 37) * 0.3,
  };
}

/** The first report of each earthquake from..to (id "quake-n"), newest first as the history lists them. */
export function firstReports(from: number, to: number): P2PQuakeItem[] {
  const items: P2PQuakeItem[] = [];
  for (let n = to; n >= from; n -= 1) {
    items.push(movedReport(RECORDED_REPORT, quakeAt(n), { id: `quake-${n}`, issueDelayMs: 120_000 }));
  }
  return items;
}

// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { quake } from "../../tests/support/mapFixtures";
import { recordingChannels } from "../../tests/support/recordingChannels";
import { AlertController } from "../alerting/alertController";
import { noTsunamiBulletin } from "../feeds/tsunamiNormalize";
import type { EarthquakeFeedSnapshot } from "../feeds/earthquakeFeed";
import type { TsunamiFeedSnapshot } from "../feeds/tsunamiFeed";
import type { WorldFeedSnapshot } from "../feeds/worldFeed";
import { utcStamp, type EarthquakeEvent } from "../model/records";
import { defaultNotificationSettings } from "../settings/settings";
import { useAlertController, type AlertSettingsInputs } from "./useAlertController";

const NOW = Date.parse("2026-06-08T00:00:00Z");

class Publisher<Snapshot> {
  private readonly listeners = new Set<(snapshot: Snapshot) => void>();
  constructor(private snapshot: Snapshot) {}
  getSnapshot = () => this.snapshot;
  subscribe = (listener: (snapshot: Snapshot) => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  publish(change: Partial<Snapshot>) {
    this.snapshot = { ...this.snapshot, ...change };
    for (const listener of [...this.listeners]) listener(this.snapshot);
  }
}

const socketReport = (id: string, minutesAgo: number): EarthquakeEvent =>
  quake({
    id,
    eventId: id,
    trackingKey: id,
    occurredAt: utcStamp(NOW - minutesAgo * 60_000),
    maxIntensity: "3",
    p2pCode: 551,
    alertKind: "normal_earthquake_information",
    feedDelivery: "websocket",
  });

function setup() {
  const { channels, popups } = recordingChannels(() => NOW);
  const controller = new AlertController({ now: () => NOW, channels });
  const feeds = {
    // Every feed has read the service once.
    earthquakes: new Publisher({
      earthquakes: [],
      dataMode: "live",
      historyRead: true,
    } as unknown as EarthquakeFeedSnapshot),
    tsunami: new Publisher({
      tsunami: noTsunamiBulletin(NOW),
      dummyScenario: "advisory",
      tsunamiStatus: { dataMode: "live", lastSuccessfulFetchedAt: utcStamp(NOW) },
    } as TsunamiFeedSnapshot),
    world: new Publisher({
      worldEarthquakes: [],
      dataMode: "live",
      worldStatus: { lastSuccessfulFetchedAt: utcStamp(NOW) },
    } as unknown as WorldFeedSnapshot),
  };
  const settings: AlertSettingsInputs = {
    displayMode: "normal",
    homeLocation: null,
    notificationSettings: defaultNotificationSettings(),
  };
  return { controller, feeds, settings, popups };
}

describe("useAlertController", () => {
  beforeEach(() => {
    vi.spyOn(console, "info").mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("judges every publication, even two that come before the next render", async () => {
    const { controller, feeds, settings, popups } = setup();
    renderHook(() => useAlertController(controller, feeds, settings), { wrapper: StrictMode });
    const first = socketReport("r-1", 2);
    const second = socketReport("r-2", 1);
    await act(async () => {
      feeds.earthquakes.publish({ earthquakes: [first] });
      feeds.earthquakes.publish({ earthquakes: [second, first] });
    });
    expect(popups.map((candidate) => candidate.relatedEventId)).toEqual(["r-1", "r-2"]);
    expect(controller.history).toHaveLength(2);
  });

  it("follows the settings it is rendered with, and stops hearing the feeds when unmounted", async () => {
    const { controller, feeds, settings, popups } = setup();
    const { rerender, unmount } = renderHook((given) => useAlertController(controller, feeds, given), {
      initialProps: settings,
    });
    rerender({ ...settings, notificationSettings: { ...settings.notificationSettings!, notificationsEnabled: false } });
    await act(async () => feeds.earthquakes.publish({ earthquakes: [socketReport("r-1", 1)] }));
    expect(popups).toEqual([]);
    unmount();
    await act(async () => feeds.earthquakes.publish({ earthquakes: [socketReport("r-2", 1)] }));
    expect(popups).toEqual([]);
  });
});

// The route tests against the real earthquake feed and alert controller,
// joined as the root joins them; only the clock is fake and the channels
// record instead of sounding.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordingChannels } from "../../tests/support/recordingChannels";
import { AlertController } from "../alerting/alertController";
import type { NotificationHistoryEntry } from "../alerting/notificationHistory";
import { SENT } from "../alerting/playbackResult";
import { EarthquakeFeed } from "../feeds/earthquakeFeed";
import { defaultNotificationSettings, type NotificationSettings } from "../settings/settings";
import type { ScenarioLine } from "./scenarioRecords";
import { StartupScenarios } from "./startupScenarios";

let feed: EarthquakeFeed;
let controller: AlertController;

beforeEach(() => {
  vi.useFakeTimers({ now: Date.UTC(2026, 5, 12, 3, 0, 0) });
  for (const level of ["info", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  controller?.stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete globalThis.__TREMORA_REALTIME_LOG__;
  delete globalThis.__TREMORA_NOTIFICATION_JUDGMENT__;
});

/** The feed (never connected) and the controller with its baseline taken, and a runner writing into `lines`. */
function monitoring(options: { history?: () => readonly NotificationHistoryEntry[]; speechMs?: number } = {}) {
  feed = new EarthquakeFeed({ dataMode: "live" });
  const { channels: recording } = recordingChannels(Date.now);
  const speechMs = options.speechMs ?? 0;
  const channels = {
    ...recording,
    speakText: () => new Promise<typeof SENT>((resolve) => setTimeout(() => resolve(SENT), speechMs)),
  };
  controller = new AlertController({ channels, unlockAudioOutput: async () => SENT });
  const notificationSettings: NotificationSettings = defaultNotificationSettings();
  const update = () =>
    controller.update({
      earthquakes: feed.getSnapshot().earthquakes,
      tsunami: null,
      worldEarthquakes: [],
      dataMode: "live",
      displayMode: "normal",
      dummyScenario: null,
      homeLocation: null,
      notificationSettings,
    });
  feed.subscribe(update);
  controller.start();
  update();
  const lines: ScenarioLine[] = [];
  const selected: string[] = [];
  const runner = new StartupScenarios({
    injectTestEarthquakeEvents: (records) => feed.injectTestEarthquakeEvents(records),
    injectTestP2PQuakeItems: (items) => feed.injectTestP2PQuakeItems(items),
    select: (id) => selected.push(id),
    history: options.history ?? (() => controller.history),
    settled: () => controller.settled(),
    notificationSettings: () => notificationSettings,
    write: (line) => lines.push(line),
  });
  return { runner, lines, selected };
}

const steps = (lines: readonly ScenarioLine[]) => lines.map((line) => line.step);
const last = (lines: readonly ScenarioLine[]) => lines[lines.length - 1];

const SOCKET_ROAD = [
  "p2pquake-ws-raw-code",
  "realtime-ws-received",
  "realtime-normalized",
  "realtime-state-reflected",
  "realtime-notification-evaluated",
];

describe("startup scenarios", () => {
  it("realtime route: the socket road of both steps, one announcement, hooks put back", async () => {
    const outer = vi.fn();
    globalThis.__TREMORA_REALTIME_LOG__ = outer;
    const { runner, lines, selected } = monitoring();
    expect(runner.start("realtime-route")).toBe(true);
    await vi.advanceTimersByTimeAsync(7999);
    expect(steps(lines)).not.toContain("realtime-route-summary");
    await vi.advanceTimersByTimeAsync(1);
    expect(steps(lines)).toEqual([
      ...SOCKET_ROAD,
      "realtime-notification-judgment",
      "realtime-notification-dispatched",
      "realtime-route-initial-injected",
      ...SOCKET_ROAD,
      "realtime-notification-judgment",
      "realtime-route-followup-injected",
      "realtime-route-summary",
    ]);
    expect(lines.every((line) => line.scenario === "realtime-route")).toBe(true);
    // A forwarded record keeps its own stage right after the step.
    expect(Object.keys(lines[0]).slice(0, 3)).toEqual(["scenario", "step", "stage"]);
    expect(lines.filter((line) => String(line.step).endsWith("-injected"))).toEqual([
      expect.objectContaining({
        eventId: "test-realtime-route-followup",
        code: 556,
        serial: "1",
        maxScale: 30,
        magnitude: 3.1,
      }),
      expect.objectContaining({
        eventId: "test-realtime-route-followup",
        code: 556,
        serial: "2",
        maxScale: 50,
        magnitude: 5.6,
      }),
    ]);
    expect(last(lines)).toEqual({
      scenario: "realtime-route",
      step: "realtime-route-summary",
      stage: "realtime-route-summary",
      notificationJudgmentDispatchCount: 1,
      notificationCount: 1,
      doubleNotification: false,
    });
    expect(selected).toEqual(["test-realtime-route-followup", "test-realtime-route-followup"]);
    // The earlier hook heard everything first and is back in place.
    expect(outer.mock.calls.length).toBeGreaterThanOrEqual(10);
    expect(globalThis.__TREMORA_REALTIME_LOG__).toBe(outer);
    expect(globalThis.__TREMORA_NOTIFICATION_JUDGMENT__).toBeUndefined();
  });

  it("realtime route: the summary waits for an announcement still speaking at +8000 ms", async () => {
    const { runner, lines } = monitoring({ speechMs: 12_000 });
    runner.start("realtime-route");
    await vi.advanceTimersByTimeAsync(8000);
    expect(steps(lines)).not.toContain("realtime-route-summary");
    await vi.advanceTimersByTimeAsync(6000);
    expect(last(lines)).toMatchObject({ notificationCount: 1, doubleNotification: false });
  });

  it("realtime route: a second history entry for the marker shows as a double notification", async () => {
    const entry = { relatedEventId: null, dedupeKey: "earthquake-eew:test-realtime-route-followup" };
    const { runner, lines } = monitoring({ history: () => [entry, entry] as NotificationHistoryEntry[] });
    runner.start("realtime-route");
    await vi.advanceTimersByTimeAsync(8000);
    expect(last(lines)).toMatchObject({ notificationCount: 2, doubleNotification: true });
  });

  it("user-quake route: the three items, the selection of the evaluation, the summary", async () => {
    const { runner, lines, selected } = monitoring();
    runner.start("p2p-userquake-route");
    await vi.advanceTimersByTimeAsync(8000);
    const own = lines.filter((line) => !SOCKET_ROAD.includes(String(line.step)));
    expect(own.map((line) => line.step)).toEqual([
      "p2p-userquake-notification-judgment",
      "p2p-userquake-561-injected",
      "p2p-userquake-notification-judgment",
      "realtime-notification-dispatched",
      "p2p-userquake-9611-injected",
      "p2p-userquake-notification-judgment",
      // The JMA report joining the detection is announced as the report it is.
      "realtime-notification-dispatched",
      "p2p-userquake-551-injected",
      "p2p-userquake-summary",
    ]);
    // Judgments about the JMA report itself are not the route's.
    expect(lines.filter((line) => line.step === "p2p-userquake-notification-judgment").map((l) => l.code)).toEqual([
      561, 9611, 9611,
    ]);
    expect(selected).toEqual(["test-p2p-userquake-9611"]);
    // The JMA report joining the announced detection renames its place: no second peer notice.
    expect(last(lines)).toMatchObject({
      stage: "p2p-userquake-summary",
      notificationJudgmentDispatchCount: 2,
      notificationCount: 1,
      doubleNotification: false,
      reportNotificationCount: 1,
      testStartedKey: "test-p2p-userquake-started",
    });
  });

  it("yamanashi: placement of each step and the counts per id", async () => {
    const { runner, lines, selected } = monitoring();
    runner.start("yamanashi-followup");
    await vi.advanceTimersByTimeAsync(13500);
    expect(steps(lines)).toEqual([
      "notification-judgment",
      "initial-unknown",
      "notification-judgment",
      "followup-hypocenter",
      "notification-judgment",
      "dictionary-fallback",
      "notification-summary",
    ]);
    const placement = (step: string) => lines.find((line) => line.step === step);
    expect(placement("initial-unknown")).toMatchObject({
      place: "震源調査中",
      inputLatitude: -200,
      zoomSource: "none",
      zoomLatitude: null,
      willZoom: false,
    });
    expect(placement("followup-hypocenter")).toMatchObject({
      zoomSource: "hypocenter",
      zoomLatitude: 35.6,
      willZoom: true,
    });
    expect(placement("dictionary-fallback")).toMatchObject({
      eventId: "test-yamanashi-east-fujigoko-dictionary",
      inputLatitude: null,
      zoomSource: "epicenterDictionary",
      willZoom: true,
    });
    expect(selected).toEqual([
      "test-yamanashi-east-fujigoko-followup",
      "test-yamanashi-east-fujigoko-followup",
      "test-yamanashi-east-fujigoko-dictionary",
    ]);
    // The follow-up names the place and gives a magnitude: announced again under a new key.
    expect(last(lines)).toEqual({
      scenario: "yamanashi-followup",
      step: "notification-summary",
      followupNotificationCount: 2,
      dictionaryNotificationCount: 1,
      followupDoubleNotification: true,
    });
  });

  it("a settings edit at +2000 ms stops yamanashi there; its hook stays, silent", async () => {
    const { runner, lines } = monitoring();
    runner.start("yamanashi-followup");
    await vi.advanceTimersByTimeAsync(2000);
    const written = lines.length;
    const hook = globalThis.__TREMORA_NOTIFICATION_JUDGMENT__;
    runner.cancel();
    await vi.advanceTimersByTimeAsync(20_000);
    hook?.({ trackingKey: "test-yamanashi-east-fujigoko-followup" });
    expect(lines).toHaveLength(written);
    expect(globalThis.__TREMORA_NOTIFICATION_JUDGMENT__).toBe(hook);
    expect(hook).toBeTypeOf("function");
  });

  it("sound guards: exactly eight lines, A to H, at once", () => {
    const { runner, lines } = monitoring();
    runner.start("tsunami-sound-guards");
    expect(
      lines.map((line) => [line.caseId, line.expectedDispatch, line.candidateExists, line.selectedSound, line.reason]),
    ).toEqual([
      ["A", true, true, "earthquake-early-warning.mp3", "blocked-tsunami-preset-for-non-tsunami"],
      ["B", false, false, "none", "no-candidate"],
      ["C", false, false, "none", "no-candidate"],
      ["D", true, true, "tsunami-advisory.mp3", "active-tsunami-alert"],
      ["E", true, true, "tsunami-warning.mp3", "active-tsunami-alert"],
      ["F", true, true, "major-tsunami-warning.mp3", "active-tsunami-alert"],
      ["G", false, false, "none", "no-candidate"],
      ["H", false, true, "none", "initial-history-baseline"],
    ]);
    expect(lines.every((line) => line.scenario === "tsunami-sound-guards" && line.step === "sound-guard")).toBe(true);
  });

  it("an unknown name starts nothing and writes nothing", async () => {
    const { runner, lines } = monitoring();
    expect(runner.start("realtime-route ")).toBe(false);
    expect(runner.start("toString")).toBe(false);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(lines).toEqual([]);
    expect(globalThis.__TREMORA_REALTIME_LOG__).toBeUndefined();
  });
});

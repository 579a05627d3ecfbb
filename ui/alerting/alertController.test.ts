// The alert controller over records the real normaliser and feed make from
// recorded service items: what it announces, what it takes as known, and what
// it writes about each evaluation.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ManualClock } from "../../tests/fakes/manualClock";
import { loadP2PQuakeFixture } from "../../tests/fakes/p2pquakeServer.mjs";
import { movedReport, serviceTime } from "../../tests/support/feedHarness";
import { recordingChannels } from "../../tests/support/recordingChannels";
import { DEMO_EARTHQUAKES, DEMO_TSUNAMI_BULLETINS, DEMO_WORLD_EARTHQUAKES } from "../demo/demoData";
import { EarthquakeFeed } from "../feeds/earthquakeFeed";
import { stampDelivery } from "../feeds/feedStatus";
import { normalizeP2PQuakeItems, type P2PQuakeItem } from "../feeds/p2pquakeNormalize";
import { noTsunamiBulletin, normalizeTsunamiItems } from "../feeds/tsunamiNormalize";
import type { HomeLocation } from "../geo/home";
import { utcStamp, type EarthquakeEvent, type WorldEarthquake } from "../model/records";
import { defaultNotificationSettings, type NotificationSettings } from "../settings/settings";
import { AlertController, UNLOCK_AFTER_START_MS, type AlertInputs } from "./alertController";
import type { LogRecord } from "./alertJudgment";
import { MUTE_DURATION_MS } from "./alertMute";
import type { NotificationCandidate } from "./notificationCandidate";
import { SENT, failed, type PlaybackResult } from "./playbackResult";

const NOW = Date.parse("2026-06-08T00:00:00Z");
const MINUTE = 60_000;

// ---------------------------------------------------------------------------
// Recorded items moved to the test's own time

const [EEW_ITEM] = loadP2PQuakeFixture("p2pquake-556-eew-20220811-soya.json") as P2PQuakeItem[];
// A recorded "ScaleAndDestination" report (三宅島近海, 2020-12-04).
const REPORT_ITEM = (loadP2PQuakeFixture("p2pquake-551-issue-types-7items.json") as P2PQuakeItem[])[2];
const TSUNAMI_ITEMS = loadP2PQuakeFixture("p2pquake-552-tsunami-4items.json") as P2PQuakeItem[];
/** The 2016 bulletin: a warning with advisories; the 2023 one: an advisory. */
const WARNING = normalizeTsunamiItems([TSUNAMI_ITEMS[0]], NOW);
const ADVISORY = normalizeTsunamiItems([TSUNAMI_ITEMS[2]], NOW);

/** The Soya EEW, its origin moved to `originMs`; `serial` and `name` as later updates would carry. */
function eewItem(originMs: number, change: { serial?: number; name?: string } = {}): P2PQuakeItem {
  const serial = change.serial ?? 1;
  const earthquake = EEW_ITEM.earthquake as Record<string, unknown>;
  return {
    ...EEW_ITEM,
    id: `eew-${originMs}-${serial}`,
    time: serviceTime(originMs + 20_000 + serial * 1000),
    issue: {
      ...(EEW_ITEM.issue as object),
      eventId: `eew-${originMs}`,
      serial: String(serial),
      time: serviceTime(originMs + 20_000 + serial * 1000),
    },
    earthquake: {
      ...earthquake,
      originTime: serviceTime(originMs),
      arrivalTime: serviceTime(originMs + 10_000),
      hypocenter: { ...(earthquake.hypocenter as object), ...(change.name ? { name: change.name } : {}) },
    },
  };
}

/** A JMA report of an earthquake at `originMs`, with the given maximum scale (30: intensity 3). */
function reportItem(originMs: number, id: string, maxScale = 30): P2PQuakeItem {
  const item = movedReport(
    REPORT_ITEM,
    { originMs, name: "茨城県南部", latitude: 36.1, longitude: 140.1 },
    { id, issueDelayMs: 120_000 },
  );
  return { ...item, earthquake: { ...(item.earthquake as object), maxScale } };
}

/** Records as the real feed publishes them after socket deliveries of `deliveries`, in order. */
function socketRecords(...deliveries: P2PQuakeItem[][]): readonly EarthquakeEvent[] {
  const clock = new ManualClock(NOW);
  const feed = new EarthquakeFeed({ dataMode: "live", clock });
  for (const items of deliveries) feed.injectTestP2PQuakeItems(items);
  return feed.getSnapshot().earthquakes;
}

function historyRecords(items: P2PQuakeItem[]): EarthquakeEvent[] {
  return stampDelivery(normalizeP2PQuakeItems(items, NOW), {
    path: "history",
    receivedAt: utcStamp(NOW),
    normalizedAt: null,
  });
}

function world(id: string, occurredAt: number, source: WorldEarthquake["source"] = "usgs"): WorldEarthquake {
  return {
    id: `usgs-${id}`,
    source,
    eventId: id,
    occurredAt: utcStamp(occurredAt),
    place: "Off the coast of Chile",
    countryOrRegion: "Chile",
    magnitude: 6.8,
    depthKm: 20,
    latitude: -33,
    longitude: -72,
    updatedAt: utcStamp(occurredAt),
    officialUrl: null,
  };
}

// ---------------------------------------------------------------------------
// The controller with channels that only note what they were asked

function harness(start: { settings?: Partial<NotificationSettings>; displayMode?: AlertInputs["displayMode"] } = {}) {
  let nowMs = NOW;
  const { channels, popups, voices, failPopups } = recordingChannels(() => nowMs);
  const followups: NotificationCandidate[] = [];
  const controller = new AlertController({
    now: () => nowMs,
    channels,
    playRegionVoice: (candidate) => {
      followups.push(candidate);
      return SENT;
    },
  });
  const judgments: LogRecord[] = [];
  const realtime: LogRecord[] = [];
  globalThis.__TREMORA_NOTIFICATION_JUDGMENT__ = (record) => judgments.push(record);
  globalThis.__TREMORA_REALTIME_LOG__ = (record) => realtime.push(record);
  let inputs: AlertInputs = {
    earthquakes: [],
    tsunami: null,
    worldEarthquakes: [],
    dataMode: "live",
    displayMode: start.displayMode ?? "normal",
    dummyScenario: null,
    homeLocation: null,
    notificationSettings: { ...defaultNotificationSettings(), ...start.settings },
  };
  controller.start();
  return {
    controller,
    popups,
    voices,
    followups,
    judgments,
    realtime,
    failPopups,
    /** Feeds changed inputs without waiting for delivery. */
    push(change: Partial<AlertInputs>) {
      inputs = { ...inputs, ...change };
      controller.update(inputs);
    },
    /** Feeds changed inputs and lets delivery finish; returns the judgment of that evaluation. */
    async feed(change: Partial<AlertInputs>): Promise<LogRecord | undefined> {
      const before = judgments.length;
      inputs = { ...inputs, ...change };
      controller.update(inputs);
      await new Promise((resolve) => setTimeout(resolve, 0));
      return judgments.length > before ? judgments[judgments.length - 1] : undefined;
    },
    settings(change: Partial<NotificationSettings>) {
      return this.feed({ notificationSettings: { ...inputs.notificationSettings!, ...change } });
    },
    advance(ms: number) {
      nowMs += ms;
    },
  };
}

const popupKeys = (popups: NotificationCandidate[]) => popups.map((candidate) => candidate.dedupeKey);

describe("AlertController", () => {
  beforeEach(() => {
    for (const level of ["info", "warn"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
    delete globalThis.__TREMORA_NOTIFICATION_JUDGMENT__;
    delete globalThis.__TREMORA_REALTIME_LOG__;
  });

  it("takes what is there at start as known: history records and a tsunami advisory in force", async () => {
    const h = harness();
    const history = historyRecords(
      Array.from({ length: 10 }, (_, n) => reportItem(NOW - n * 7 * MINUTE, `h-${n}`, 40)),
    );
    const judgment = await h.feed({ earthquakes: history, tsunami: ADVISORY });
    expect(judgment).toMatchObject({
      stage: "initial-baseline",
      domesticBaseline: true,
      tsunamiBaseline: true,
      newDomesticCount: 10,
      webSocketNewDomesticCount: 0,
      candidateCount: 2,
      dispatchedCount: 0,
    });
    expect(h.popups).toEqual([]);
    // Another poll of the same bulletin and list changes nothing.
    expect(await h.feed({ earthquakes: [...history], tsunami: { ...ADVISORY } })).toMatchObject({
      stage: "no-dispatch",
    });
    expect(h.popups).toEqual([]);
  });

  it("announces at start an EEW that is already arriving over the socket", async () => {
    const h = harness();
    const records = socketRecords([eewItem(NOW - 20_000)]);
    const judgment = await h.feed({ earthquakes: records });
    expect(judgment).toMatchObject({ stage: "dispatch", dispatchedCount: 1, code: 556, feedDelivery: "websocket" });
    expect(popupKeys(h.popups)).toEqual([`earthquake-eew:${records[0].eventId}`]);
    // The same EEW from the history at start is only a record.
    const later = harness();
    expect(await later.feed({ earthquakes: historyRecords([eewItem(NOW - 20_000)]) })).toMatchObject({
      stage: "initial-baseline",
    });
    expect(later.popups).toEqual([]);
  });

  it.each([
    [14, "dispatch", 1],
    [16, "no-dispatch", 0],
  ])("a new JMA report over the socket %i minutes after its origin: %s", async (minutes, stage, count) => {
    const h = harness();
    await h.feed({});
    const judgment = await h.feed({ earthquakes: socketRecords([reportItem(NOW - minutes * MINUTE, "r-1")]) });
    expect(judgment).toMatchObject({ stage, newDomesticCount: 1, webSocketNewDomesticCount: 1 });
    expect(h.popups).toHaveLength(count);
  });

  it("announces a report again when its intensity goes up, but not an EEW's next serial", async () => {
    const h = harness();
    await h.feed({});
    const origin = NOW - 2 * MINUTE;
    await h.feed({ earthquakes: socketRecords([reportItem(origin, "r-1", 30)]) });
    const raised = await h.feed({
      earthquakes: socketRecords([reportItem(origin, "r-1", 30)], [reportItem(origin, "r-2", 40)]),
    });
    expect(raised).toMatchObject({
      stage: "dispatch",
      importantDomesticUpdateReasons: [{ reason: "max-intensity-up" }],
    });
    expect(h.popups.map((candidate) => candidate.soundTarget.intensity)).toEqual(["3", "4"]);

    const eew = harness();
    await eew.feed({});
    await eew.feed({ earthquakes: socketRecords([eewItem(origin)]) });
    const next = await eew.feed({ earthquakes: socketRecords([eewItem(origin)], [eewItem(origin, { serial: 2 })]) });
    expect(next).toMatchObject({
      stage: "no-dispatch",
      importantDomesticUpdateReasons: [{ reason: "eew-serial-updated" }],
      dedupeReason: "not-new-important-or-dedupe-filtered",
    });
    expect(eew.popups).toHaveLength(1);
  });

  it("while muted, a report is kept in the history as withheld and an EEW of 5- still goes out", async () => {
    const h = harness();
    await h.feed({});
    h.controller.mute();
    expect(h.controller.getSnapshot().mutedUntil).toBe(utcStamp(NOW + MUTE_DURATION_MS));
    const report = reportItem(NOW - MINUTE, "r-1", 30);
    await h.feed({ earthquakes: socketRecords([report]) });
    await h.controller.settled();
    expect(h.popups).toEqual([]);
    expect(h.controller.history[0]).toMatchObject({ type: "earthquake", popupStatus: "withheld" });

    await h.feed({ earthquakes: socketRecords([report], [eewItem(NOW - 20_000)]) });
    await h.controller.settled();
    expect(popupKeys(h.popups)).toEqual([expect.stringMatching(/^earthquake-eew:/)]);
    expect(h.controller.history.map((entry) => entry.popupStatus)).toEqual(["sent", "withheld"]);
    h.controller.stop();
  });

  it("announces an EEW that arrives while a later-issued report stays first in the list", async () => {
    const h = harness();
    await h.feed({});
    const report = reportItem(NOW - MINUTE, "r-1", 30);
    await h.feed({ earthquakes: socketRecords([report]) });
    const both = socketRecords([report], [eewItem(NOW - 20_000)]);
    expect(both.map((record) => record.alertKind)).toEqual([
      "normal_earthquake_information",
      "earthquake_early_warning",
    ]);
    const judgment = await h.feed({ earthquakes: both });
    expect(judgment).toMatchObject({ stage: "dispatch", dispatchedCount: 1 });
    expect(popupKeys(h.popups)).toEqual([
      expect.stringMatching(/^earthquake:/),
      expect.stringMatching(/^earthquake-eew:/),
    ]);
    // Nothing new the next time round.
    expect(await h.feed({ earthquakes: [...both] })).toMatchObject({ stage: "no-dispatch" });
    expect(h.popups).toHaveLength(2);
  });

  it("the earthquake candidate shuts out the shaking-at-home alarm of the same event, then and later", async () => {
    const home: HomeLocation = { id: "home", label: "稚内", address: null, latitude: 45.4, longitude: 141.7 };
    const h = harness();
    await h.feed({ homeLocation: home });
    const origin = NOW - MINUTE;
    const judgment = await h.feed({ earthquakes: socketRecords([eewItem(origin)]) });
    expect(judgment).toMatchObject({ candidateCount: 2, dispatchedCount: 1 });
    expect(h.popups.map((candidate) => candidate.type)).toEqual(["earthquake"]);
    // The next serial is an important update, but the shaking alarm stays shut out.
    await h.feed({ earthquakes: socketRecords([eewItem(origin)], [eewItem(origin, { serial: 2 })]) });
    expect(h.popups.map((candidate) => candidate.type)).toEqual(["earthquake"]);
  });

  it("the history read at start is known; a fresh report a later read brings is announced once, also when the socket copy follows", async () => {
    const h = harness();
    const known = reportItem(NOW - 2 * MINUTE, "r-0", 40);
    expect(await h.feed({ earthquakes: historyRecords([known]) })).toMatchObject({ stage: "initial-baseline" });
    const item = reportItem(NOW - MINUTE, "r-1", 40);
    const stale = reportItem(NOW - 16 * MINUTE, "r-old", 40);
    expect(await h.feed({ earthquakes: historyRecords([item, known, stale]) })).toMatchObject({
      stage: "dispatch",
      newDomesticCount: 2,
      webSocketNewDomesticCount: 0,
    });
    // The same report, this time over the socket: not news.
    expect(await h.feed({ earthquakes: [...socketRecords([item]), ...historyRecords([known, stale])] })).toMatchObject({
      stage: "no-dispatch",
      importantDomesticUpdateReasons: [{ reason: "websocket-upgrade" }],
    });
    expect(popupKeys(h.popups)).toEqual([expect.stringMatching(/^earthquake:.*:震度4$|^earthquake:/)]);
    expect(h.popups.map((candidate) => candidate.relatedEventId)).toEqual([historyRecords([item])[0].id]);
  });

  it("a feed that switches from demo to live data is known at first; what comes after is new", async () => {
    const h = harness();
    await h.feed({
      dataMode: "dummy",
      earthquakes: DEMO_EARTHQUAKES,
      tsunami: DEMO_TSUNAMI_BULLETINS.advisory,
      worldEarthquakes: DEMO_WORLD_EARTHQUAKES,
    });
    const live = await h.feed({
      dataMode: "live",
      earthquakes: [],
      tsunami: ADVISORY,
      worldEarthquakes: [world("us7000a", NOW - 10 * MINUTE)],
    });
    expect(live).toMatchObject({ stage: "no-dispatch", tsunamiBaseline: true, worldBaseline: true });
    expect(h.popups).toEqual([]);
    await h.feed({
      tsunami: WARNING,
      worldEarthquakes: [world("us7000b", NOW - 5 * MINUTE), world("us7000a", NOW - 10 * MINUTE)],
    });
    expect(h.popups.map((candidate) => candidate.type)).toEqual(["tsunami", "world_earthquake"]);
  });

  it("a tsunami advisory upgraded to a warning is announced again; the same bulletin polled again is not", async () => {
    const h = harness();
    // Live, the tsunami feed starts from its no-bulletin record.
    await h.feed({ tsunami: noTsunamiBulletin(NOW) });
    await h.feed({ tsunami: ADVISORY });
    await h.feed({ tsunami: { ...ADVISORY, updatedAt: utcStamp(NOW + 30_000) } });
    await h.feed({ tsunami: WARNING });
    expect(h.popups.map((candidate) => candidate.soundTarget.tsunamiGrade)).toEqual([
      "tsunami_advisory",
      "tsunami_warning",
    ]);
  });

  it("an overseas earthquake older than an hour is not announced", async () => {
    const h = harness();
    await h.feed({ worldEarthquakes: [] });
    await h.feed({ worldEarthquakes: [world("old", NOW - 61 * MINUTE)] });
    await h.feed({ worldEarthquakes: [world("fresh", NOW - 59 * MINUTE), world("old", NOW - 61 * MINUTE)] });
    expect(h.popups.map((candidate) => candidate.dedupeKey)).toEqual(["world:usgs:fresh"]);
  });

  it("a warning issued while notifications are off is not announced when they come back on", async () => {
    const h = harness();
    await h.feed({ tsunami: ADVISORY });
    expect(await h.settings({ notificationsEnabled: false })).toMatchObject({ stage: "disabled" });
    expect(await h.feed({ tsunami: WARNING })).toMatchObject({
      stage: "disabled",
      dedupeReason: "notifications-disabled",
    });
    expect(await h.settings({ notificationsEnabled: true })).toMatchObject({ stage: "no-dispatch" });
    expect(h.popups).toEqual([]);
  });

  it("in character mode an EEW first voiced without a place says its region once when it is named", async () => {
    const h = harness({ displayMode: "character" });
    await h.feed({});
    const origin = NOW - MINUTE;
    const first = eewItem(origin, { name: "震源調査中" });
    await h.feed({ earthquakes: socketRecords([first]) });
    expect(h.popups).toHaveLength(1);
    expect(h.voices).toHaveLength(1);
    const named = socketRecords([first], [eewItem(origin, { serial: 2, name: "山梨県東部・富士五湖" })]);
    await h.feed({ earthquakes: named });
    expect(h.popups).toHaveLength(1);
    expect(h.followups.map((candidate) => candidate.characterVoiceRegionName)).toEqual(["山梨県東部・富士五湖"]);
    const followup = h.judgments.find((record) => record.stage === "character-region-followup-voice-dispatched");
    expect(followup).toMatchObject({
      dedupeKey: `character-region-followup:${named[0].trackingKey}:山梨県東部・富士五湖`,
      popupStatus: "not-dispatched",
      historyStatus: "not-appended",
      soundStatus: "queued",
    });
    expect(h.realtime.find((record) => record.stage === "character-region-followup-voice-result")).toMatchObject({
      soundStatus: "sent",
      soundErrorMessage: null,
    });
    // Later serials say nothing more.
    await h.feed({
      earthquakes: socketRecords([first], [eewItem(origin, { serial: 3, name: "山梨県東部・富士五湖" })]),
    });
    expect(h.followups).toHaveLength(1);
    expect(h.controller.history).toHaveLength(1);
  });

  it("the history keeps the newest 40 entries, newest first", async () => {
    const h = harness();
    await h.feed({});
    for (let n = 1; n <= 41; n += 1) {
      h.advance(1000);
      await h.feed({ earthquakes: socketRecords([reportItem(NOW - 5 * MINUTE + n * 1000, `r-${n}`)]) });
    }
    const { history, lastNotifiedAt } = h.controller;
    expect(history).toHaveLength(40);
    expect(history[0].id).toMatch(/^notify-earthquake-r-41-/);
    expect(history[39].id).toMatch(/^notify-earthquake-r-2-/);
    expect(lastNotifiedAt).toBe(history[0].notifiedAt);
  });

  it("a failed channel shows in the history entry and the error; a batch that ends after a newer evaluation still counts", async () => {
    const h = harness();
    await h.feed({ tsunami: WARNING });
    h.failPopups(failed("デスクトップ通知: no daemon"));
    h.push({ earthquakes: socketRecords([reportItem(NOW - MINUTE, "r-1")]) });
    // A tsunami poll publishes again before delivery has finished.
    await h.feed({ tsunami: { ...WARNING, updatedAt: utcStamp(NOW + 1) } });
    expect(h.controller.history.map((entry) => [entry.popupStatus, entry.soundStatus, entry.errorMessage])).toEqual([
      ["failed", "sent", "デスクトップ通知: no daemon"],
    ]);
    expect(h.controller.errorMessage).toBe("デスクトップ通知: no daemon");
  });

  it("writes what it judged: counts, the newest record, delays and the sound it chose", async () => {
    const h = harness();
    await h.feed({});
    h.advance(3000);
    await h.feed({ earthquakes: socketRecords([eewItem(NOW - 20_000)]) });
    const judgment = h.judgments.at(-1);
    expect(judgment).toMatchObject({
      stage: "dispatch",
      checkedAt: utcStamp(NOW + 3000),
      // The list was empty, not another source: what arrives is news.
      domesticBaseline: false,
      newDomesticCount: 1,
      candidateCount: 1,
      dispatchedCount: 1,
      place: "宗谷地方北部",
      maxIntensity: "5-",
      alertKind: "earthquake_early_warning",
      hasHypocenterLatLng: true,
      notificationDelayMs: 3000,
      externalDelayMs: 20_000,
      droppedReason: null,
      notifications: [
        {
          notificationKind: "earthquake",
          selectedSound: "earthquake-early-warning.mp3",
          selectedCharacterVoice: null,
          reason: "earthquake-early-warning",
          tsunamiIsActive: null,
        },
      ],
    });
    expect(h.controller.lastRealtimeNotificationDelayMs).toBe(3000);
    const controllerRecords = h.realtime.filter((record) => String(record.stage).startsWith("realtime-notification"));
    expect(controllerRecords.map((record) => record.stage)).toEqual([
      "realtime-notification-evaluated",
      "realtime-notification-dispatched",
    ]);
    expect(controllerRecords[1]).toMatchObject({ notificationDelayMs: 3000, dedupeKey: h.popups[0].dedupeKey });
  });
});

describe("AlertController settings and system entries", () => {
  beforeEach(() => {
    vi.spyOn(console, "info").mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it("without an owner it keeps its own settings, with the voice off at first", () => {
    const controller = new AlertController();
    expect(controller.settings).toMatchObject({ notificationsEnabled: true, characterVoiceEnabled: false });
    controller.updateSetting("soundVolumePercent", 20);
    expect(controller.settings.soundVolumePercent).toBe(20);
  });

  it("with an owner it hands every change over whole", () => {
    const controller = new AlertController();
    const onNotificationSettingsChange = vi.fn();
    const notificationSettings = defaultNotificationSettings();
    controller.update({
      earthquakes: [],
      tsunami: null,
      worldEarthquakes: [],
      dataMode: "live",
      displayMode: "normal",
      dummyScenario: null,
      homeLocation: null,
      notificationSettings,
      onNotificationSettingsChange,
    });
    controller.updateSettings({ popupEnabled: false, dedupeMinutes: 3 });
    expect(onNotificationSettingsChange).toHaveBeenCalledWith({
      ...notificationSettings,
      popupEnabled: false,
      dedupeMinutes: 3,
    });
    expect(controller.settings).toBe(notificationSettings);
  });

  it("opens the audio output once, after the first screen, so the first alarm is heard whole", async () => {
    vi.useFakeTimers();
    const unlock = vi.fn<() => Promise<PlaybackResult>>().mockResolvedValue(failed("AudioContextが許可されていません"));
    const controller = new AlertController({ unlockAudioOutput: unlock });
    controller.start();
    controller.start();
    expect(unlock).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(UNLOCK_AFTER_START_MS);
    expect(unlock).toHaveBeenCalledTimes(1);
    // The first real sound reports its own result; the start does not raise an error.
    expect(controller.errorMessage).toBeNull();
    controller.stop();

    // Stopped before the output was opened: it is not opened.
    const early = vi.fn<() => Promise<PlaybackResult>>().mockResolvedValue(SENT);
    const stopped = new AlertController({ unlockAudioOutput: early });
    stopped.start();
    stopped.stop();
    await vi.advanceTimersByTimeAsync(UNLOCK_AFTER_START_MS);
    expect(early).not.toHaveBeenCalled();
    vi.useRealTimers();
  });

  it("turning the sound on prepares audio; a refusal becomes the error, success clears it", async () => {
    const unlock = vi
      .fn<() => Promise<PlaybackResult>>()
      .mockResolvedValueOnce(failed("AudioContextが許可されていません"));
    unlock.mockResolvedValueOnce(SENT);
    const controller = new AlertController({ unlockAudioOutput: unlock });
    controller.setSoundEnabled(false);
    expect(unlock).not.toHaveBeenCalled();
    controller.setSoundEnabled(true);
    await vi.waitFor(() => expect(controller.errorMessage).toBe("AudioContextが許可されていません"));
    expect(await controller.unlockAudio()).toEqual(SENT);
    expect(controller.errorMessage).toBeNull();
  });

  it("a mute ends by itself after the hour; muting again starts the hour again; stop ends it", async () => {
    vi.useFakeTimers({ now: NOW });
    const controller = new AlertController();
    controller.mute();
    await vi.advanceTimersByTimeAsync(MUTE_DURATION_MS / 2);
    controller.mute();
    await vi.advanceTimersByTimeAsync(MUTE_DURATION_MS - 1);
    expect(controller.getSnapshot().mutedUntil).toBe(utcStamp(NOW + MUTE_DURATION_MS * 1.5));
    await vi.advanceTimersByTimeAsync(1);
    expect(controller.getSnapshot().mutedUntil).toBeNull();

    controller.start();
    controller.mute();
    controller.stop();
    expect(controller.getSnapshot().mutedUntil).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
    vi.useRealTimers();
  });

  it("a system entry goes to the front of the history", () => {
    const controller = new AlertController({ now: () => NOW });
    controller.recordSystemHistory("津波詳細ポップアップ自動表示", "大津波警報 / ただちに避難", "critical");
    expect(controller.history).toEqual([
      {
        id: `system-history-${NOW}`,
        type: "system",
        severity: "critical",
        title: "津波詳細ポップアップ自動表示",
        body: "大津波警報 / ただちに避難",
        occurredAt: utcStamp(NOW),
        notifiedAt: utcStamp(NOW),
        source: "manual_dummy",
        relatedEventId: null,
        dedupeKey: `system-history:津波詳細ポップアップ自動表示:${utcStamp(NOW)}`,
        popupStatus: "disabled",
        soundStatus: "disabled",
        speechStatus: "disabled",
        popupErrorMessage: null,
        soundErrorMessage: null,
        speechErrorMessage: null,
        errorMessage: null,
      },
    ]);
    expect(controller.lastNotifiedAt).toBe(utcStamp(NOW));
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { quake } from "../../tests/support/mapFixtures";
import type { EarthquakeEvent, TsunamiStatus } from "../model/records";
import { defaultNotificationSettings, type NotificationSettings } from "../settings/settings";
import { buildEarthquakeCandidate, buildTsunamiCandidate } from "./alertRules";
import { DedupeStore } from "./dedupeStore";
import type { NotificationCandidate } from "./notificationCandidate";
import {
  POPUP_MESSAGES,
  PopupChannel,
  deliverNotification,
  deliverNotifications,
  type DeliveryChannels,
  type HostNotifications,
  type NotificationSoundPlayer,
  type PageNotifications,
} from "./notificationDelivery";
import { DISABLED, SENT, failed, type PlaybackResult } from "./playbackResult";
import { consoleRecords } from "../../tests/support/consoleRecords";

const T0 = Date.parse("2026-06-08T00:00:00Z");
const ORIGIN = "2026-06-08T09:00:00+09:00";

const settings = (change: Partial<NotificationSettings> = {}): NotificationSettings => ({
  ...defaultNotificationSettings(),
  ...change,
});

function candidateOf(event: EarthquakeEvent, change: Partial<NotificationSettings> = {}): NotificationCandidate {
  const candidate = buildEarthquakeCandidate(event, settings(change), null);
  if (!candidate) throw new Error("the rules made no candidate");
  return candidate;
}

const eewCandidate = (maxIntensity: EarthquakeEvent["maxIntensity"] = "5-") =>
  candidateOf(
    quake({
      id: "eew-1",
      eventId: "20260608085958",
      trackingKey: "eew-track",
      occurredAt: ORIGIN,
      p2pCode: 556,
      alertKind: "earthquake_early_warning",
      eewSerial: "1",
      maxIntensity,
    }),
  );

const reportCandidate = (id: string, maxIntensity: EarthquakeEvent["maxIntensity"] = "3") =>
  candidateOf(
    quake({ id, eventId: id, trackingKey: id, p2pCode: 551, alertKind: "normal_earthquake_information", maxIntensity }),
  );

/**
 * Channels that note, on the fake clock, when each one started and ended.
 * Each takes as long as its `…Ms` and answers with its `…Result`.
 */
function fakeChannels(
  plan: {
    popupMs?: number;
    popup?: PlaybackResult;
    soundMs?: number;
    sound?: PlaybackResult;
    voice?: PlaybackResult;
    speechMs?: number;
    speech?: PlaybackResult;
  } = {},
) {
  const timeline: string[] = [];
  const soundCalls: unknown[][] = [];
  const at = () => `${Date.now() - T0}`;
  const take = async <T>(name: string, ms: number, value: T): Promise<T> => {
    timeline.push(`${at()} ${name} start`);
    await new Promise((resolve) => setTimeout(resolve, ms));
    timeline.push(`${at()} ${name} end`);
    return value;
  };
  const sounding =
    (method: string) =>
    (...args: unknown[]) => {
      soundCalls.push([method, ...args]);
      return take("sound", plan.soundMs ?? 2000, plan.sound ?? SENT);
    };
  const sound = {
    playSoundChoice: sounding("playSoundChoice"),
    playTsunamiClip: sounding("playTsunamiClip"),
    playVibrationSound: sounding("playVibrationSound"),
    playIntensitySound: sounding("playIntensitySound"),
    playSeveritySound: sounding("playSeveritySound"),
    playEewSound: sounding("playEewSound"),
  } as unknown as NotificationSoundPlayer;
  const spoken: { text: string; volume: number }[] = [];
  const voiced: { candidate: NotificationCandidate; volume: number }[] = [];
  const channels: DeliveryChannels = {
    showPopup: (candidate) => take(`popup ${candidate.id}`, plan.popupMs ?? 100, plan.popup ?? SENT),
    sound,
    playCandidateVoice: (candidate, volume) => {
      timeline.push(`${at()} voice queued`);
      voiced.push({ candidate, volume });
      return plan.voice ?? SENT;
    },
    speakText: (text, volume) => {
      spoken.push({ text, volume });
      return take("speech", plan.speechMs ?? 1800, plan.speech ?? SENT);
    },
    now: () => Date.now(),
  };
  return { channels, timeline, soundCalls, spoken, voiced };
}

describe("deliverNotification", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: T0 });
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("sends the popup first, plays the alarm to its end, waits for the popup, then speaks", async () => {
    const fake = fakeChannels({ popupMs: 2500, soundMs: 2000, speechMs: 1800 });
    const candidate = eewCandidate("5-");
    const delivery = deliverNotification(candidate, settings({ soundVolumePercent: 30 }), new DedupeStore(10), {
      channels: fake.channels,
    });
    await vi.advanceTimersByTimeAsync(10_000);
    const entry = await delivery;
    expect(fake.timeline).toEqual([
      `0 popup ${candidate.id} start`,
      "0 sound start",
      "2000 sound end",
      `2500 popup ${candidate.id} end`,
      "2500 speech start",
      "4300 speech end",
    ]);
    // The EEW alarm of the forecast intensity, at the raised volume.
    expect(fake.soundCalls).toEqual([["playEewSound", "5-", 80]]);
    expect(fake.spoken).toEqual([{ text: candidate.speechText, volume: 30 }]);
    expect(entry).toMatchObject({
      id: `${candidate.id}-${T0 + 4300}`,
      type: "earthquake",
      dedupeKey: "earthquake-eew:20260608085958",
      notifiedAt: new Date(T0 + 4300).toISOString(),
      popupStatus: "sent",
      soundStatus: "sent",
      speechStatus: "sent",
      errorMessage: null,
    });
  });

  it("every channel fails on its own and the entry shows each failure", async () => {
    const fake = fakeChannels({
      popup: failed(POPUP_MESSAGES.hostNotPermitted),
      sound: failed("通知SE: 再生環境の制限"),
      speech: failed("音声合成を利用できません"),
    });
    const delivery = deliverNotification(eewCandidate(), settings(), new DedupeStore(10), { channels: fake.channels });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await delivery).toMatchObject({
      popupStatus: "failed",
      soundStatus: "failed",
      speechStatus: "failed",
      popupErrorMessage: POPUP_MESSAGES.hostNotPermitted,
      soundErrorMessage: "通知SE: 再生環境の制限",
      speechErrorMessage: "音声合成を利用できません",
      errorMessage: `${POPUP_MESSAGES.hostNotPermitted} / 通知SE: 再生環境の制限 / 音声合成を利用できません`,
    });
  });

  it("a channel that throws is a failed channel; the others still run", async () => {
    const fake = fakeChannels();
    fake.channels.showPopup = () => {
      throw new Error("no daemon");
    };
    const delivery = deliverNotification(eewCandidate(), settings(), new DedupeStore(10), { channels: fake.channels });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await delivery).toMatchObject({
      popupStatus: "failed",
      popupErrorMessage: "no daemon",
      soundStatus: "sent",
      speechStatus: "sent",
      errorMessage: "no daemon",
    });
  });

  it("in character mode the voice is queued at the user's volume instead of speech", async () => {
    const fake = fakeChannels();
    const candidate = eewCandidate();
    const delivery = deliverNotification(candidate, settings({ soundVolumePercent: 40 }), new DedupeStore(10), {
      channels: fake.channels,
      displayMode: "character",
    });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await delivery).toMatchObject({ soundStatus: "sent", speechStatus: "disabled" });
    expect(fake.voiced).toEqual([{ candidate, volume: 40 }]);
    expect(fake.spoken).toEqual([]);
    expect(fake.timeline).toContain("2000 voice queued");
  });

  it.each<[string, Partial<NotificationSettings>, "normal" | "character", boolean, string]>([
    ["normal mode, speech on", {}, "normal", false, "sent"],
    ["normal mode, speech off", { earthquakeSpeechEnabled: false }, "normal", false, "disabled"],
    ["character mode", {}, "character", true, "disabled"],
    ["character mode, voice off", { characterVoiceEnabled: false }, "character", false, "disabled"],
    ["character mode, sound off", { soundEnabled: false }, "character", false, "disabled"],
  ])("%s: voice queued %s, speech %s", async (_, change, displayMode, voiced, speech) => {
    const fake = fakeChannels();
    const delivery = deliverNotification(eewCandidate(), settings(change), new DedupeStore(10), {
      channels: fake.channels,
      displayMode,
    });
    await vi.advanceTimersByTimeAsync(10_000);
    const entry = await delivery;
    expect(fake.voiced).toHaveLength(voiced ? 1 : 0);
    expect(entry?.speechStatus).toBe(speech);
  });

  it.each<[string, PlaybackResult, PlaybackResult, PlaybackResult]>([
    ["alarm sent, voice muted", SENT, { status: "muted", errorMessage: null }, SENT],
    ["alarm disabled, voice sent", DISABLED, SENT, SENT],
    [
      "alarm muted, voice disabled",
      { status: "muted", errorMessage: null },
      DISABLED,
      { status: "muted", errorMessage: null },
    ],
    ["alarm failed, voice sent", failed("通知SE: x"), SENT, failed("通知SE: x")],
    ["both failed", failed("a"), failed("b"), failed("a / b")],
  ])("sound and voice fold into one status: %s", async (_, sound, voice, combined) => {
    const fake = fakeChannels({ sound, voice });
    const delivery = deliverNotification(eewCandidate(), settings(), new DedupeStore(10), {
      channels: fake.channels,
      displayMode: "character",
    });
    await vi.advanceTimersByTimeAsync(10_000);
    const entry = await delivery;
    expect({ status: entry?.soundStatus, errorMessage: entry?.soundErrorMessage }).toEqual(combined);
  });

  it("a key inside its window is not delivered at all; switched off, the key is still taken", async () => {
    const fake = fakeChannels();
    const store = new DedupeStore(10);
    const candidate = eewCandidate();
    const off = await deliverNotification(candidate, settings({ notificationsEnabled: false }), store, {
      channels: fake.channels,
    });
    expect(off).toMatchObject({ popupStatus: "disabled", soundStatus: "disabled", speechStatus: "disabled" });
    expect(off?.errorMessage).toBeNull();
    expect(await deliverNotification(candidate, settings(), store, { channels: fake.channels })).toBeNull();
    expect(fake.timeline).toEqual([]);
  });

  it("a mute withholds every channel of what is not urgent and keeps it in the history; urgent ones go out", async () => {
    const fake = fakeChannels({ popupMs: 100, soundMs: 1000, speechMs: 1000 });
    const store = new DedupeStore(10);
    const muted = { channels: fake.channels, mutedUntilMs: T0 + 60_000 };
    const report = reportCandidate("jma-muted", "3");
    const withheld = await deliverNotification(report, settings(), store, muted);
    expect(withheld).toMatchObject({
      dedupeKey: report.dedupeKey,
      title: report.title,
      popupStatus: "withheld",
      soundStatus: "withheld",
      speechStatus: "withheld",
      errorMessage: null,
    });
    expect(fake.timeline).toEqual([]);
    // Withheld is delivered as far as the duplicate window goes: it is not announced later.
    expect(await deliverNotification(report, settings(), store, { channels: fake.channels })).toBeNull();

    const strong = deliverNotification(eewCandidate("6-"), settings(), store, muted);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await strong).toMatchObject({ popupStatus: "sent", soundStatus: "sent", speechStatus: "sent" });
  });

  it("deliverNotifications plays one candidate after another and leaves suppressed ones out", async () => {
    const fake = fakeChannels({ popupMs: 100, soundMs: 1000, speechMs: 1800 });
    const store = new DedupeStore(10);
    const first = eewCandidate();
    const second = reportCandidate("jma-2");
    store.remember(reportCandidate("jma-3").dedupeKey, T0);
    const delivery = deliverNotifications([first, reportCandidate("jma-3"), second], settings(), store, {
      channels: fake.channels,
    });
    await vi.advanceTimersByTimeAsync(10_000);
    const entries = await delivery;
    expect(entries.map((entry) => entry.dedupeKey)).toEqual([first.dedupeKey, second.dedupeKey]);
    // The second popup goes out only once the first candidate's speech is in; a report of
    // intensity 3 has no speech.
    expect(fake.timeline.filter((line) => line.includes("popup") && line.endsWith("start"))).toEqual([
      `0 popup ${first.id} start`,
      `2800 popup ${second.id} start`,
    ]);
  });
});

// ---------------------------------------------------------------------------

const ADVISORY: TsunamiStatus = {
  id: "tsunami-1",
  source: "p2p_quake",
  announcedAt: ORIGIN,
  grade: "major_tsunami_warning",
  headline: "大津波警報",
  actionMessage: "ただちに避難",
  targetAreas: [],
  summaryText: "",
  isActive: true,
  updatedAt: ORIGIN,
};

function fakeHost(answers: { granted?: boolean; request?: Promise<unknown>; notify?: () => Promise<unknown> } = {}) {
  const calls: unknown[][] = [];
  const host: HostNotifications = {
    isPermissionGranted: async () => {
      calls.push(["query"]);
      return answers.granted ?? true;
    },
    requestPermission: () => {
      calls.push(["request"]);
      return answers.request ?? Promise.resolve("granted");
    },
    notify: (title, body, requireInteraction, eventId) => {
      calls.push(["notify", title, body, requireInteraction, eventId]);
      return answers.notify ? answers.notify() : Promise.resolve(null);
    },
  };
  return { host, calls };
}

function fakePage(permission: string, answer: Promise<string> = Promise.resolve(permission), shown: unknown[][] = []) {
  class Page {
    static permission = permission;
    static requestPermission = vi.fn(() => answer);
    constructor(title: string, options: unknown) {
      shown.push([title, options]);
    }
  }
  return Page as unknown as PageNotifications;
}

const never = new Promise<never>(() => {});

describe("PopupChannel", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: T0 });
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("sends through the host, asking once; warnings and danger stay until dismissed", async () => {
    const { host, calls } = fakeHost();
    const popup = new PopupChannel(() => ({ host, page: null }));
    const tsunami = buildTsunamiCandidate(ADVISORY, settings())!;
    expect(await popup.showPopup(tsunami, settings())).toEqual(SENT);
    expect(await popup.showPopup(reportCandidate("jma-2", "3"), settings())).toEqual(SENT);
    expect(await popup.showPopup(reportCandidate("jma-3", "5+"), settings())).toEqual(SENT);
    expect(calls.map((call) => [call[0], call[3]])).toEqual([
      ["query", undefined],
      ["notify", true],
      ["notify", false],
      ["notify", true],
    ]);
    expect(calls[1]).toEqual(["notify", tsunami.title, tsunami.body, true, ADVISORY.id]);
  });

  it("a host that does not answer the permission request in 2.5 s hands over to the page", async () => {
    const { host } = fakeHost({ granted: false, request: never });
    const shown: unknown[][] = [];
    const popup = new PopupChannel(() => ({ host, page: fakePage("granted", undefined, shown) }));
    const candidate = reportCandidate("jma-2", "5+");
    const result = popup.showPopup(candidate, settings());
    await vi.advanceTimersByTimeAsync(2499);
    expect(shown).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toEqual(SENT);
    expect(shown).toEqual([[candidate.title, { body: candidate.body, requireInteraction: true }]]);
    expect(consoleRecords(vi.mocked(console.warn))).toContainEqual([
      "[notification]",
      { message: POPUP_MESSAGES.hostNotPermitted },
    ]);
  });

  const refusingHost = () => fakeHost({ granted: false, request: Promise.resolve("denied") }).host;
  const throwingPage = class {
    static permission = "granted";
    static requestPermission = () => Promise.resolve("granted");
    constructor() {
      throw new Error();
    }
  } as unknown as PageNotifications;
  it.each<[string, HostNotifications | null, PageNotifications | null, string]>([
    ["no facility at all", null, null, POPUP_MESSAGES.unavailable],
    ["a host that refuses, no page", refusingHost(), null, POPUP_MESSAGES.hostNotPermitted],
    [
      "a host whose notify fails, no page",
      fakeHost({ notify: () => Promise.reject(new Error("no daemon")) }).host,
      null,
      "デスクトップ通知: no daemon",
    ],
    [
      "a host that refuses, page denied",
      refusingHost(),
      fakePage("denied"),
      `${POPUP_MESSAGES.hostNotPermitted} / ${POPUP_MESSAGES.pageDenied}`,
    ],
    [
      "no daemon, page denied",
      fakeHost({ notify: () => Promise.reject(new Error("org.freedesktop.Notifications is not available")) }).host,
      fakePage("denied"),
      `デスクトップ通知: org.freedesktop.Notifications is not available / ${POPUP_MESSAGES.pageDenied}`,
    ],
    ["page still undecided after asking", null, fakePage("default"), POPUP_MESSAGES.pageUndecided],
    [
      "both throw without a message",
      fakeHost({ notify: () => Promise.reject(new Error("")) }).host,
      throwingPage,
      "デスクトップ通知: 通知処理でエラーが発生しました / Web通知: 通知処理でエラーが発生しました",
    ],
  ])("%s: failed, %s", async (_, host, page, message) => {
    const popup = new PopupChannel(() => ({ host, page }));
    const result = popup.showPopup(reportCandidate("jma-2"), settings());
    await vi.advanceTimersByTimeAsync(3000);
    expect(await result).toEqual(failed(message));
  });

  it("a notify the desktop rejects is not sent: the page is tried, and the host's reason kept", async () => {
    const reason = "org.freedesktop.Notifications did not answer within 5 s";
    const { host, calls } = fakeHost({ notify: () => Promise.reject(new Error(reason)) });
    const shown: unknown[][] = [];
    const candidate = eewCandidate();
    const granted = new PopupChannel(() => ({ host, page: fakePage("granted", undefined, shown) }));
    expect(await granted.showPopup(candidate, settings())).toEqual(SENT);
    expect(calls.at(-1)).toEqual(["notify", candidate.title, candidate.body, true, candidate.relatedEventId]);
    expect(shown).toEqual([[candidate.title, { body: candidate.body, requireInteraction: true }]]);
    expect(consoleRecords(vi.mocked(console.warn))).toContainEqual([
      "[notification]",
      { message: `${POPUP_MESSAGES.hostError}${reason}` },
    ]);

    const Page = fakePage("default", Promise.resolve("denied"));
    const refused = new PopupChannel(() => ({ host, page: Page }));
    expect(await refused.showPopup(candidate, settings())).toEqual(
      failed(`${POPUP_MESSAGES.hostError}${reason} / ${POPUP_MESSAGES.pageDenied}`),
    );
    expect(Page.requestPermission).toHaveBeenCalledTimes(1);
  });

  it("inside the host, notify goes over the bridge with the event id and nothing falls back to the host's own Notification", async () => {
    const invoke = vi.fn(async (command: string) => {
      if (command === "notification_notify") throw new Error("org.freedesktop.Notifications is not available");
      return command === "notification_permission_query" ? true : null;
    });
    const HostShim = vi.fn();
    vi.stubGlobal("window", { __TREMORA_HOST__: { invoke } });
    vi.stubGlobal("Notification", Object.assign(HostShim, { permission: "granted" }));
    try {
      const candidate = eewCandidate();
      expect(await new PopupChannel().showPopup(candidate, settings())).toEqual(
        failed("デスクトップ通知: org.freedesktop.Notifications is not available"),
      );
      expect(invoke).toHaveBeenLastCalledWith("notification_notify", {
        title: candidate.title,
        body: candidate.body,
        requireInteraction: true,
        eventId: candidate.relatedEventId,
      });
      expect(HostShim).not.toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("asks an undecided page again on every popup, each time bounded", async () => {
    const Page = fakePage("default", never);
    const popup = new PopupChannel(() => ({ host: null, page: Page }));
    for (const id of ["a", "b"]) {
      const result = popup.showPopup(reportCandidate(id), settings());
      await vi.advanceTimersByTimeAsync(2500);
      expect(await result).toEqual(failed(POPUP_MESSAGES.pageUndecided));
    }
    expect(Page.requestPermission).toHaveBeenCalledTimes(2);
  });

  it("popups switched off: nothing is asked", async () => {
    const { host, calls } = fakeHost();
    const popup = new PopupChannel(() => ({ host, page: null }));
    expect(await popup.showPopup(reportCandidate("a"), settings({ popupEnabled: false }))).toEqual(DISABLED);
    expect(calls).toEqual([]);
  });
});

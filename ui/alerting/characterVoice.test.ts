import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CharacterVoice, VOICE_LEAD_IN_MS, VOICE_WAITING_LIMIT } from "./characterVoice";
import type { NotificationCandidate } from "./notificationCandidate";
import { failed, SENT, type PlaybackResult } from "./playbackResult";
import { VOICE_CATALOGUE } from "./regionVoices";

const CLIP_MS = 1000;

interface Played {
  path: string;
  volume: number;
  startedAt: number;
  endedAt?: number;
}

/** A clip player that takes CLIP_MS per clip on the fake clock and records what it played when. */
function fakePlayer(outcome: (path: string) => PlaybackResult | Error = () => SENT) {
  const played: Played[] = [];
  const play = vi.fn(async (path: string, volume: number) => {
    const entry: Played = { path, volume, startedAt: Date.now() };
    played.push(entry);
    await new Promise((resolve) => setTimeout(resolve, CLIP_MS));
    entry.endedAt = Date.now();
    const result = outcome(path);
    if (result instanceof Error) throw result;
    return result;
  });
  return { play, played };
}

const earthquake = (place: string | null): NotificationCandidate => ({
  id: "notify-earthquake-1",
  dedupeKey: "earthquake-eew:1",
  type: "earthquake",
  severity: "danger",
  soundTarget: { severity: "danger", intensity: "5-", tsunamiGrade: null },
  soundPolicy: "earthquake_early_warning",
  characterVoiceRegionName: place,
  characterVoiceEarthquakeKind: "eew",
  title: "Tremora：国内地震",
  body: "",
  occurredAt: "2024-01-01T16:10:00+09:00",
  source: "p2p_quake",
  relatedEventId: "1",
});

let t0 = 0;
beforeEach(() => {
  vi.useFakeTimers();
  t0 = Date.now();
});
afterEach(() => {
  vi.useRealTimers();
});

const at = (played: Played[]) => played.map(({ path, startedAt }) => [path, startedAt - t0]);

describe("voice queue", () => {
  it("plays one sequence at a time, each after its own lead-in", async () => {
    const { play, played } = fakePlayer();
    const voice = new CharacterVoice(play);

    expect(voice.queueVoiceClips(["/a1.mp3", "/a2.mp3"], 60)).toEqual(SENT);
    expect(voice.queueVoiceClips(["/b1.mp3"], 40)).toEqual(SENT);
    await vi.advanceTimersByTimeAsync(VOICE_LEAD_IN_MS - 1);
    expect(played).toEqual([]);

    await vi.runAllTimersAsync();
    const firstEnds = VOICE_LEAD_IN_MS + 2 * CLIP_MS;
    expect(at(played)).toEqual([
      ["/a1.mp3", VOICE_LEAD_IN_MS],
      ["/a2.mp3", VOICE_LEAD_IN_MS + CLIP_MS],
      ["/b1.mp3", firstEnds + VOICE_LEAD_IN_MS],
    ]);
    expect(played.map((clip) => clip.volume)).toEqual([60, 60, 40]);
  });

  it("starts a sequence queued while another plays only after that one has ended", async () => {
    const { play, played } = fakePlayer();
    const voice = new CharacterVoice(play);
    voice.queueVoiceClips(["/a1.mp3", "/a2.mp3"], 80);
    await vi.advanceTimersByTimeAsync(VOICE_LEAD_IN_MS + 500);
    voice.queueVoiceClips(["/b1.mp3"], 80);

    await vi.runAllTimersAsync();
    const [, a2, b1] = played;
    expect(b1.startedAt - (a2.endedAt ?? NaN)).toBe(VOICE_LEAD_IN_MS);
  });

  it("in a storm keeps the sequence playing and the newest waiting ones, skipping the older", async () => {
    const { play, played } = fakePlayer();
    const voice = new CharacterVoice(play);
    voice.queueVoiceClips(["/q0.mp3"], 80);
    await vi.advanceTimersByTimeAsync(100);
    for (let i = 1; i < 12; i += 1) expect(voice.queueVoiceClips([`/q${i}.mp3`], 80)).toEqual(SENT);
    await vi.runAllTimersAsync();
    const kept = Array.from({ length: VOICE_WAITING_LIMIT }, (_, i) => `/q${12 - VOICE_WAITING_LIMIT + i}.mp3`);
    expect(played.map((clip) => clip.path)).toEqual(["/q0.mp3", ...kept]);
  });

  it.each([
    ["volume 0", ["/a.mp3"], 0, "muted"],
    ["a negative volume", ["/a.mp3"], -5, "muted"],
    ["no clips", [], 80, "disabled"],
  ])("queues nothing for %s", async (_, clips, volume, status) => {
    const { play } = fakePlayer();
    const voice = new CharacterVoice(play);
    expect(voice.queueVoiceClips(clips, volume)).toEqual({ status, errorMessage: null });
    await vi.runAllTimersAsync();
    expect(play).not.toHaveBeenCalled();
  });

  it("plays on past a clip that fails", async () => {
    const { play, played } = fakePlayer((path) => (path === "/a1.mp3" ? failed("通知SE: 404") : SENT));
    const voice = new CharacterVoice(play);
    voice.queueVoiceClips(["/a1.mp3", "/a2.mp3"], 80);
    await vi.runAllTimersAsync();
    expect(played.map((clip) => clip.path)).toEqual(["/a1.mp3", "/a2.mp3"]);
  });

  it.each([
    ["an error", new Error("boom"), "キャラクターボイス: boom"],
    ["an error without a message", new Error(""), "キャラクターボイス: 音声再生でエラーが発生しました"],
  ])("ends only the job a player exception breaks (%s), and tells the observer", async (_, error, message) => {
    const { play, played } = fakePlayer((path) => (path === "/a1.mp3" ? error : SENT));
    const onJobFailed = vi.fn();
    const voice = new CharacterVoice(play, { onJobFailed });
    voice.queueVoiceClips(["/a1.mp3", "/a2.mp3"], 80);
    voice.queueVoiceClips(["/b1.mp3"], 80);
    await vi.runAllTimersAsync();
    expect(played.map((clip) => clip.path)).toEqual(["/a1.mp3", "/b1.mp3"]);
    expect(onJobFailed).toHaveBeenCalledExactlyOnceWith({ status: "failed", errorMessage: message });
  });

  it("stop drops what has not played yet, and the queue takes new sequences afterwards", async () => {
    const { play, played } = fakePlayer();
    const voice = new CharacterVoice(play);
    voice.queueVoiceClips(["/a1.mp3", "/a2.mp3"], 80);
    voice.queueVoiceClips(["/b1.mp3"], 80);
    await vi.advanceTimersByTimeAsync(VOICE_LEAD_IN_MS + 10);
    voice.stop();
    voice.queueVoiceClips(["/c1.mp3"], 80);
    await vi.runAllTimersAsync();
    expect(played.map((clip) => clip.path)).toEqual(["/a1.mp3", "/c1.mp3"]);
  });

  it("stop during the lead-in ends the pause at once", async () => {
    const { play } = fakePlayer();
    const voice = new CharacterVoice(play);
    voice.queueVoiceClips(["/a1.mp3"], 80);
    await vi.advanceTimersByTimeAsync(100);
    voice.stop();
    expect(vi.getTimerCount()).toBe(0);
    await vi.runAllTimersAsync();
    expect(play).not.toHaveBeenCalled();
  });
});

describe("voice operations", () => {
  it.each<[string, (voice: CharacterVoice) => PlaybackResult, string[]]>([
    [
      "a candidate's voice",
      (voice) => voice.playCandidateVoice(earthquake("福島県沖"), 70),
      [
        "/sounds/character/regions/tohoku/fukushima-oki.mp3",
        VOICE_CATALOGUE.deKinkyuJishinSokuhoDesu,
        VOICE_CATALOGUE.checkScreen,
      ],
    ],
    [
      "a candidate without a region",
      (voice) => voice.playCandidateVoice(earthquake("震源調査中"), 70),
      [VOICE_CATALOGUE.intensity4OrMore, VOICE_CATALOGUE.checkScreen],
    ],
    [
      "a region follow-up",
      (voice) => voice.playRegionVoice(earthquake("福島県沖"), 70),
      [
        "/sounds/character/regions/tohoku/fukushima-oki.mp3",
        VOICE_CATALOGUE.deKinkyuJishinSokuhoDesu,
        VOICE_CATALOGUE.checkScreen,
      ],
    ],
    ["a catalogue clip", (voice) => voice.playCatalogueVoice("testStart", 70), [VOICE_CATALOGUE.testStart]],
  ])("%s is queued as one sequence", async (_, operation, clips) => {
    const { play, played } = fakePlayer();
    expect(operation(new CharacterVoice(play))).toEqual(SENT);
    await vi.runAllTimersAsync();
    expect(played.map((clip) => clip.path)).toEqual(clips);
  });

  it("a region follow-up for a place without a clip is disabled", () => {
    const { play } = fakePlayer();
    expect(new CharacterVoice(play).playRegionVoice(earthquake("震源調査中"), 70).status).toBe("disabled");
  });
});

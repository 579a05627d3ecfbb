import { resolveObjectURL } from "node:buffer";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ManualClock } from "../../tests/fakes/manualClock";
import { instantSound, recordingChannels } from "../../tests/support/recordingChannels";
import { defaultNotificationSettings } from "../settings/settings";
import { SPEECH_UNAVAILABLE } from "../bridge/speech";
import { buildBeepWav } from "./beepWav";
import { DedupeStore } from "./dedupeStore";
import type { NotificationCandidate } from "./notificationCandidate";
import { deliverNotifications, type NotificationSoundPlayer } from "./notificationDelivery";
import { SENT, failed, type PlaybackResult } from "./playbackResult";
import {
  SPEECH_RESULT_BOUND_MS,
  SPEECH_SYNTHESIS_LIMIT_MS,
  SPEECH_SKIPPED,
  SpeechPlayback,
  speechReading,
  wavDurationMs,
} from "./speechPlayback";

/** A 1 kHz, 16-bit mono PCM WAV of silence lasting `ms`. */
function pcmWav(ms: number, dataSizeField?: number): ArrayBuffer {
  const dataBytes = ms * 2;
  const view = new DataView(new ArrayBuffer(44 + dataBytes));
  const text = (offset: number, value: string) =>
    [...value].forEach((c, i) => view.setUint8(offset + i, c.charCodeAt(0)));
  text(0, "RIFF");
  view.setUint32(4, 36 + dataBytes, true);
  text(8, "WAVE");
  text(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, 1000, true);
  view.setUint32(28, 2000, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, "data");
  view.setUint32(40, dataSizeField ?? dataBytes, true);
  return view.buffer;
}

/** A clip player that "plays" each URL for `ms` (or gives up after `limitMs`), noting when it ran. */
function fakePlayer(options: { ms: number; limitMs?: number; result?: PlaybackResult }) {
  const plays: { atMs: number; url: string; volume: number; wav: Buffer | null }[] = [];
  const play = vi.fn(async (url: string, volume: number): Promise<PlaybackResult> => {
    const played = { atMs: Date.now(), url, volume, wav: null as Buffer | null };
    plays.push(played);
    const blob = resolveObjectURL(url);
    if (blob) played.wav = Buffer.from(await blob.arrayBuffer());
    await new Promise((resolve) => setTimeout(resolve, Math.min(options.ms, options.limitMs ?? Infinity)));
    return options.result ?? SENT;
  });
  return { play, plays };
}

function track(promise: Promise<PlaybackResult>) {
  const state: { result: PlaybackResult | null; atMs: number | null } = { result: null, atMs: null };
  void promise.then((result) => {
    state.result = result;
    state.atMs = Date.now();
  });
  return state;
}

const T0 = Date.parse("2026-06-08T00:00:00Z");

describe("SpeechPlayback", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: T0 });
    vi.spyOn(console, "info").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("plays the synthesized WAV at the user's volume and says sent when it has ended", async () => {
    const wav = pcmWav(500);
    const synthesize = vi.fn(async () => wav);
    const { play, plays } = fakePlayer({ ms: 500 });
    const speech = new SpeechPlayback({ synthesize, play });
    const result = track(speech.speakText("緊急地震速報。", 35));
    await vi.advanceTimersByTimeAsync(600);
    expect(result).toEqual({ result: SENT, atMs: T0 + 500 });
    expect(synthesize).toHaveBeenCalledWith("緊急地震速報。");
    expect(plays).toHaveLength(1);
    expect(plays[0].volume).toBe(35);
    // The player is handed the bytes as an object URL, given back once the utterance has ended.
    expect(plays[0].wav).toEqual(Buffer.from(wav));
    expect(resolveObjectURL(plays[0].url)).toBeUndefined();
  });

  it("says sent after 1.8 s of a long utterance, which goes on", async () => {
    const { play } = fakePlayer({ ms: 6000 });
    const speech = new SpeechPlayback({ synthesize: async () => pcmWav(6000), play });
    const result = track(speech.speakText("長い読み上げ", 80));
    await vi.advanceTimersByTimeAsync(SPEECH_RESULT_BOUND_MS);
    expect(result).toEqual({ result: SENT, atMs: T0 + SPEECH_RESULT_BOUND_MS });
  });

  it("a second request is synthesized at once, answered 1.8 s after it asked, and heard after the first has ended", async () => {
    const synthesize = vi.fn(async (text: string) => pcmWav(text.length * 1000));
    const { play, plays } = fakePlayer({ ms: 3000 });
    const speech = new SpeechPlayback({ synthesize, play });
    const first = track(speech.speakText("一二三", 80));
    const second = track(speech.speakText("四", 80));
    await vi.advanceTimersByTimeAsync(0);
    expect(synthesize).toHaveBeenCalledTimes(2);
    expect(plays).toHaveLength(1);
    // Waiting its turn counts against the bound: the caller is not held until the first has ended.
    await vi.advanceTimersByTimeAsync(SPEECH_RESULT_BOUND_MS);
    expect(second).toEqual({ result: SENT, atMs: T0 + SPEECH_RESULT_BOUND_MS });
    await vi.advanceTimersByTimeAsync(3000 - SPEECH_RESULT_BOUND_MS);
    expect(first.result).toEqual(SENT);
    expect(plays.map((p) => p.atMs - T0)).toEqual([0, 3000]);
  });

  it("in a storm only the next utterance is synthesized ahead and the older ones behind it are skipped", async () => {
    let running = 0;
    let mostAtOnce = 0;
    const synthesize = vi.fn(async (text: string) => {
      mostAtOnce = Math.max(mostAtOnce, ++running);
      await new Promise((resolve) => setTimeout(resolve, 500));
      running -= 1;
      return pcmWav(3000 + text.length);
    });
    const { play } = fakePlayer({ ms: 3000 });
    const speech = new SpeechPlayback({ synthesize, play });
    const texts = Array.from({ length: 30 }, (_, i) => `地震${i}`);
    const results = texts.map((text, i) => {
      // One bulletin every 150 ms, far faster than they can be spoken.
      const result = track(
        new Promise<PlaybackResult>((resolve) => setTimeout(() => resolve(speech.speakText(text, 80)), i * 150)),
      );
      return result;
    });
    await vi.advanceTimersByTimeAsync(60_000);
    const heard = synthesize.mock.calls.map(([text]) => text);
    // 0 speaks until 3.5 s while 1 is next in line; then the newest waiting (21) moves up and is
    // synthesized, and what is left behind it at the end of the storm is the newest three.
    expect(heard).toEqual(["地震0", "地震1", "地震21", "地震27", "地震28", "地震29"]);
    expect(mostAtOnce).toBe(1);
    expect(play).toHaveBeenCalledTimes(heard.length);
    const skipped = results.filter((r) => r.result?.status === "failed");
    expect(skipped).toHaveLength(texts.length - heard.length);
    expect(skipped.every((r) => r.result?.errorMessage === SPEECH_SKIPPED)).toBe(true);
    // A skipped caller hears so as soon as a newer bulletin pushes it out, not when the queue drains.
    // (地震2 is pushed out by 地震5 at 750 ms: 0 speaks, 1 is next in line, 2–4 wait.)
    expect(results[2].atMs).toBe(T0 + 750);
    expect(results.every((r) => r.result !== null)).toBe(true);
  });

  it("the next utterance waits out one the clip player stopped waiting for", async () => {
    // The engine's clip player resolves after 12 s at most; this utterance lasts 15 s.
    const { play, plays } = fakePlayer({ ms: 15_000, limitMs: 12_000 });
    const speech = new SpeechPlayback({ synthesize: async () => pcmWav(15_000), play });
    void speech.speakText("長文", 80);
    void speech.speakText("次", 80);
    await vi.advanceTimersByTimeAsync(16_000);
    expect(plays.map((p) => p.atMs - T0)).toEqual([0, 15_000]);
  });

  it.each<[string, () => Promise<ArrayBuffer>, string]>([
    ["no speech engine", () => Promise.reject(new Error(SPEECH_UNAVAILABLE)), SPEECH_UNAVAILABLE],
    ["a synthesis error", () => Promise.reject(new Error("時間切れ")), "読み上げ: 時間切れ"],
    ["an error without a message", () => Promise.reject(new Error("")), "読み上げ: 読み上げでエラーが発生しました"],
    [
      "a synthesizer that throws outright",
      () => {
        throw new Error("壊れた");
      },
      "読み上げ: 壊れた",
    ],
  ])("%s fails at once, even behind a long utterance", async (_, failing, message) => {
    const { play } = fakePlayer({ ms: 10_000 });
    let calls = 0;
    const synthesize = () => (calls++ === 0 ? Promise.resolve(pcmWav(10_000)) : failing());
    const speech = new SpeechPlayback({ synthesize, play });
    void speech.speakText("先", 80);
    const result = track(speech.speakText("後", 80));
    await vi.advanceTimersByTimeAsync(0);
    expect(result.result).toEqual(failed(message));
  });

  it("a playback failure is reported under speech's own name", async () => {
    const { play } = fakePlayer({ ms: 10, result: failed("通知SE: 音声ファイル再生に失敗しました") });
    const speech = new SpeechPlayback({ synthesize: async () => pcmWav(10), play });
    const result = track(speech.speakText("テスト", 80));
    await vi.advanceTimersByTimeAsync(10);
    expect(result.result).toEqual(failed("読み上げ: 音声ファイル再生に失敗しました"));
  });

  it.each([
    ["blank text", "  ", 80, "disabled"],
    ["volume 0", "テスト", 0, "muted"],
    ["a negative volume", "テスト", -5, "muted"],
  ])("%s asks for nothing: %s", async (_, text, volume, status) => {
    const synthesize = vi.fn(async () => pcmWav(10));
    const { play } = fakePlayer({ ms: 10 });
    const result = await new SpeechPlayback({ synthesize, play }).speakText(text, volume);
    expect(result).toEqual({ status, errorMessage: null });
    expect(synthesize).not.toHaveBeenCalled();
    expect(play).not.toHaveBeenCalled();
  });
});

// ---------------------------------------------------------------------------
// The bound counted from the request, on the manual clock.

const settle = () => new Promise((resolve) => setImmediate(resolve));

/** Moves the clock 1 ms at a time, letting promises settle in between, as real time would. */
async function advance(clock: ManualClock, ms: number): Promise<void> {
  for (let i = 0; i < ms; i++) {
    await settle();
    clock.advance(1);
  }
  await settle();
}

/** Results of a call with when they came, in ms after the clock's start. */
function trackOn(clock: ManualClock, promise: Promise<PlaybackResult>) {
  const startMs = clock.now();
  const state: { result: PlaybackResult | null; atMs: number | null } = { result: null, atMs: null };
  void promise.then((result) => {
    state.result = result;
    state.atMs = clock.now() - startMs;
  });
  return state;
}

/**
 * Speech on the manual clock. Each text is synthesized in `synthesisMs[text]` ms
 * (never when missing) into a WAV of `wavMs[text]` ms; the player notes when each
 * one started and the utterance then lasts as long as its WAV.
 */
function speechOn(clock: ManualClock, synthesisMs: Record<string, number>, wavMs: Record<string, number> = {}) {
  const startMs = clock.now();
  const asked: string[] = [];
  const plays: string[] = [];
  const synthesize = (text: string) =>
    new Promise<ArrayBuffer>((resolve) => {
      asked.push(`${clock.now() - startMs} ${text}`);
      const ms = synthesisMs[text];
      const wav = () => resolve(pcmWav(wavMs[text] ?? 500));
      if (ms === 0) wav();
      else if (ms !== undefined) clock.setTimeout(wav, ms);
    });
  const play = async () => {
    plays.push(`${clock.now() - startMs}`);
    return SENT;
  };
  return { speech: new SpeechPlayback({ synthesize, play, clock }), asked, plays };
}

function spokenCandidate(id: string): NotificationCandidate {
  return {
    id: `notify-${id}`,
    dedupeKey: `earthquake-eew:${id}`,
    type: "earthquake",
    severity: "danger",
    soundTarget: { severity: "danger", intensity: "5-", tsunamiGrade: null },
    soundPolicy: "earthquake_early_warning",
    speechText: `緊急地震速報。${id}`,
    title: "緊急地震速報",
    body: "宮城県沖",
    occurredAt: "2026-06-08T09:00:00+09:00",
    source: "p2p_quake",
    relatedEventId: id,
  };
}

describe("the 1.8 s bound counts from the request", () => {
  beforeEach(() => {
    vi.spyOn(console, "info").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("a synthesizer that never answers holds the next candidate's popup and alarm no longer than the bound", async () => {
    const clock = new ManualClock(T0);
    const { speech, asked, plays } = speechOn(clock, {});
    const recording = recordingChannels(() => clock.now());
    const started: string[] = [];
    const showPopup = recording.channels.showPopup;
    const sound = new Proxy(instantSound, {
      get:
        (player, method: string) =>
        (...args: unknown[]) => {
          started.push(`${clock.now() - T0} alarm`);
          return (player as unknown as Record<string, (...a: unknown[]) => unknown>)[method](...args);
        },
    }) as NotificationSoundPlayer;
    const channels = {
      ...recording.channels,
      sound,
      showPopup: (candidate: NotificationCandidate, settings: Parameters<typeof showPopup>[1]) => {
        started.push(`${clock.now() - T0} popup ${candidate.id}`);
        return showPopup(candidate, settings);
      },
      speakText: (text: string, volume: number) => speech.speakText(text, volume),
    };
    const batch = [spokenCandidate("a"), spokenCandidate("b")];
    let entries: Awaited<ReturnType<typeof deliverNotifications>> | null = null;
    void deliverNotifications(batch, defaultNotificationSettings(), new DedupeStore(10), { channels }).then(
      (delivered) => (entries = delivered),
    );
    await advance(clock, 2 * SPEECH_RESULT_BOUND_MS);
    expect(started).toEqual([
      "0 popup notify-a",
      "0 alarm",
      `${SPEECH_RESULT_BOUND_MS} popup notify-b`,
      `${SPEECH_RESULT_BOUND_MS} alarm`,
    ]);
    expect(entries).not.toBeNull();
    expect(entries!.map((entry) => entry.speechStatus)).toEqual(["sent", "sent"]);
    // Past its limit the first is dropped; the second is asked for then, and dropped in its turn.
    await advance(clock, 2 * SPEECH_SYNTHESIS_LIMIT_MS);
    expect(asked).toEqual(["0 緊急地震速報。a", `${SPEECH_SYNTHESIS_LIMIT_MS} 緊急地震速報。b`]);
    expect(plays).toEqual([]);
  });

  it.each<[string, number | undefined, PlaybackResult, number, string[]]>([
    ["a quick synthesizer: sent when the utterance ends", 200, SENT, 700, ["200"]],
    ["a synthesizer answering just in time: sent at the bound while it sounds", 1799, SENT, 1800, ["1799"]],
    ["a slow synthesizer: sent at the bound, heard when it answers", 2500, SENT, 1800, ["2500"]],
    ["a synthesizer past its limit: its late answer never heard", 9000, SENT, 1800, []],
    ["a synthesizer that never answers", undefined, SENT, 1800, []],
  ])("%s", async (_, synthesisMs, result, atMs, plays) => {
    const clock = new ManualClock(T0);
    const fake = speechOn(clock, synthesisMs === undefined ? {} : { 読み上げ: synthesisMs }, { 読み上げ: 500 });
    const state = trackOn(clock, fake.speech.speakText("読み上げ", 80));
    await advance(clock, 10_000);
    expect(state).toEqual({ result, atMs });
    expect(fake.plays).toEqual(plays);
  });

  it("the one behind a dropped utterance moves up at once, and the late answer does not talk over it", async () => {
    const clock = new ManualClock(T0);
    const fake = speechOn(clock, { 遅い: 9000, 次: 100 }, { 遅い: 500, 次: 3000 });
    const slow = trackOn(clock, fake.speech.speakText("遅い", 80));
    await advance(clock, 1000);
    const next = trackOn(clock, fake.speech.speakText("次", 80));
    await advance(clock, 12_000);
    expect(slow).toEqual({ result: SENT, atMs: 1800 });
    expect(fake.asked).toEqual(["0 遅い", `${SPEECH_SYNTHESIS_LIMIT_MS} 次`]);
    // 次 asked at 1000 and answered at its own bound; synthesized once 遅い is dropped, heard 100 ms later.
    expect(fake.plays).toEqual([`${SPEECH_SYNTHESIS_LIMIT_MS + 100}`]);
    expect(next).toEqual({ result: SENT, atMs: 1800 });
  });

  it.each<[string, number | undefined, string[]]>([
    ["a third text synthesized only when its turn comes still gets the full time", 1000, ["0", "4000", "5000", "6000"]],
    [
      "a synthesizer hung on it then drops it, and later speech is not stuck behind it",
      undefined,
      ["0", "4000", `${4000 + SPEECH_SYNTHESIS_LIMIT_MS}`],
    ],
  ])("%s", async (_, thirdSynthesisMs, plays) => {
    const clock = new ManualClock(T0);
    const synthesis: Record<string, number> = { 一: 0, 二: 0, 四: 0 };
    if (thirdSynthesisMs !== undefined) synthesis["三"] = thirdSynthesisMs;
    const fake = speechOn(clock, synthesis, { 一: 4000, 二: 1000, 三: 500, 四: 500 });
    const answers = ["一", "二", "三"].map((text) => trackOn(clock, fake.speech.speakText(text, 80)));
    await advance(clock, 6000);
    void fake.speech.speakText("四", 80);
    await advance(clock, 8000);
    // Each caller heard sent within the bound: sounding, or waiting its turn.
    expect(answers.map((answer) => answer.atMs)).toEqual([1800, 1800, 1800]);
    expect(answers.every((answer) => answer.result === SENT)).toBe(true);
    expect(fake.plays).toEqual(plays);
  });
});

describe("wavDurationMs", () => {
  it.each([
    ["the beep", buildBeepWav(1).buffer as ArrayBuffer, 180],
    ["a 2.5 s file", pcmWav(2500), 2500],
    ["a streamed file whose data size is unknown", pcmWav(700, 0xffffffff), 700],
    ["not a WAV", new TextEncoder().encode("<!doctype html>").buffer as ArrayBuffer, 0],
  ])("%s", (_, bytes, ms) => {
    expect(wavDurationMs(bytes)).toBe(ms);
  });
});

describe("speechReading", () => {
  it.each([
    [
      "緊急地震速報。震源は宗谷地方北部。M5.5。最大震度5-。深さ10km。",
      "緊急地震速報。震源は宗谷地方北部。マグニチュード5.5。最大震度5弱。深さ10km。",
    ],
    [
      "緊急地震情報。震源は不明。M---。最大震度6+。深さ---。",
      "緊急地震情報。震源は不明。マグニチュード不明。最大震度6強。深さ不明。",
    ],
    ["P2P地震感知速報。揺れの報告を検知しました。", "ピーツーピー地震感知速報。揺れの報告を検知しました。"],
    ["最大震度4。最大震度7。", "最大震度4。最大震度7。"],
  ])("%s", (text, reading) => {
    expect(speechReading(text)).toBe(reading);
  });

  it("is what the synthesizer is given", async () => {
    const synthesize = vi.fn(async () => pcmWav(10));
    await new SpeechPlayback({ synthesize, play: async () => SENT }).speakText("最大震度5+。", 80);
    expect(synthesize).toHaveBeenCalledWith("最大震度5強。");
  });
});

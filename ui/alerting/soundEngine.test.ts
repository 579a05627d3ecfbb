import { resolveObjectURL, type Blob as NodeBlob } from "node:buffer";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  FakeAudioContext,
  FakeMediaElement,
  type FakeContextOptions,
  type FakeMediaOptions,
  type FakeOscillator,
} from "../../tests/support/fakeAudio";
import { buildBeepWav } from "./beepWav";
import type { PlaybackResult } from "./playbackResult";
import { ALARM_CLIPS } from "./soundRules";
import { SoundEngine, type ClipPlayer } from "./soundEngine";
import { EMERGENCY_PATTERN, INTENSITY_PATTERNS, SEVERITY_PATTERNS, type TonePattern } from "./tonePatterns";

const MP3 = new Uint8Array([0x49, 0x44, 0x33, 4, 0, 0, 0, 0, 0, 0]); // an ID3 tag: enough for the fake decoder
const PAGE = "<!doctype html><title>Tremora</title>";

interface Setup extends FakeContextOptions {
  /** false: the page has no Web Audio at all. */
  webAudio?: boolean;
  clipPlayer?: ClipPlayer | null;
  /** The page has <audio> elements, behaving like this. */
  media?: FakeMediaOptions;
}

function setup(options: Setup = {}) {
  const contexts: FakeAudioContext[] = [];
  const fetched: string[] = [];
  // Each element with what its URL held when it was made (the URL is revoked later).
  const elements: { element: FakeMediaElement; blob: NodeBlob | undefined }[] = [];
  const engine = new SoundEngine({
    createAudioContext:
      options.webAudio === false
        ? null
        : () => {
            const context = new FakeAudioContext(options);
            contexts.push(context);
            return context as unknown as AudioContext;
          },
    fetch: async (url) => {
      fetched.push(url);
      if (url.startsWith("data:")) return fetch(url);
      if (url === "/sounds/gone.mp3") return new Response("", { status: 404 });
      // Like the host: a packaged clip, or the page for any other path.
      return Object.values(ALARM_CLIPS).includes(url as never)
        ? new Response(MP3, { headers: { "content-type": "audio/mpeg" } })
        : new Response(PAGE, { headers: { "content-type": "text/html" } });
    },
    ...(options.clipPlayer !== undefined ? { clipPlayer: options.clipPlayer } : {}),
    ...(options.media
      ? {
          createMediaElement: (url: string) => {
            const element = new FakeMediaElement(url, options.media);
            elements.push({ element, blob: resolveObjectURL(url) });
            return element;
          },
        }
      : {}),
  });
  return { engine, contexts, fetched, elements };
}

/** A clip player that plays anything for 180 ms and records what it was given. */
function recordingPlayer() {
  const calls: { url: string; gain: number }[] = [];
  const player: ClipPlayer = async (url, gain) => {
    calls.push({ url, gain });
    return { ended: new Promise<void>((resolve) => setTimeout(resolve, 180)) };
  };
  return { player, calls };
}

const wavOf = (url: string) => Uint8Array.from(atob(url.replace("data:audio/wav;base64,", "")), (c) => c.charCodeAt(0));

function track<T>(promise: Promise<T>) {
  const state: { done: boolean; value?: T } = { done: false };
  void promise.then((value) => {
    state.done = true;
    state.value = value;
  });
  return state;
}

/** Runs an operation to its end on the fake clock. */
async function finish<T>(promise: Promise<T>): Promise<T> {
  const state = track(promise);
  for (let i = 0; i < 100 && !state.done; i++) await vi.advanceTimersByTimeAsync(500);
  expect(state.done).toBe(true);
  return state.value as T;
}

const SENT: PlaybackResult = { status: "sent", errorMessage: null };
const failed = (errorMessage: string): PlaybackResult => ({ status: "failed", errorMessage });

/** Notes and blips: every oscillator but the one that holds the output open (it never stops). */
const notes = (context: FakeAudioContext): FakeOscillator[] => context.oscillators.filter((o) => o.stopAt !== null);

function peaks(context: FakeAudioContext): number[] {
  return notes(context).map((o) => context.envelopeOf(o).gain.events[1][1]);
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("volume and mute", () => {
  type Operation = [string, (engine: SoundEngine, volume: number) => Promise<PlaybackResult>];
  const operations: Operation[] = [
    ["playClip", (e, v) => e.playClip(ALARM_CLIPS.intensity4, v)],
    ["playTones", (e, v) => e.playTones(SEVERITY_PATTERNS.info!, v)],
    ["playFallbackBeep", (e, v) => e.playFallbackBeep(v, null)],
    ["playIntensitySound", (e, v) => e.playIntensitySound("7", v)],
    ["playSeveritySound", (e, v) => e.playSeveritySound("critical", v)],
    ["playTsunamiClip", (e, v) => e.playTsunamiClip("major_tsunami_warning", v)],
    ["playTsunamiClip of a cleared bulletin", (e, v) => e.playTsunamiClip("cleared", v)],
    ["playEewSound", (e, v) => e.playEewSound("5-", v)],
    ["playSoundChoice", (e, v) => e.playSoundChoice("simple", "info", v, null)],
    [
      "playSoundChoice of a home-shaking target",
      (e, v) =>
        e.playSoundChoice("default", "danger", v, {
          severity: "danger",
          intensity: null,
          tsunamiGrade: null,
          vibrationLevel: 2000,
        }),
    ],
    ["previewSoundChoice", (e, v) => e.previewSoundChoice("silent", v)],
  ];

  it.each(operations.flatMap(([name, run]) => [0, -5].map((volume) => [name, volume, run] as const)))(
    "%s at volume %i is muted and touches no audio",
    async (_, volume, run) => {
      const { player, calls } = recordingPlayer();
      const { engine, contexts, fetched } = setup({ clipPlayer: player });
      expect(await run(engine, volume)).toEqual({ status: "muted", errorMessage: null });
      expect({ contexts: contexts.length, clips: calls.length, fetched }).toEqual({
        contexts: 0,
        clips: 0,
        fetched: [],
      });
    },
  );

  it("the home-shaking alarm is never muted: (2000, 10) and (2000, 0) play the danger pattern at 80", async () => {
    for (const volume of [10, 0]) {
      const { engine, contexts } = setup();
      expect(await finish(engine.playVibrationSound(2000, volume))).toEqual(SENT);
      const context = contexts[0];
      expect(peaks(context)).toEqual(SEVERITY_PATTERNS.danger!.map((s) => s.volume! * 0.8));
    }
  });

  it("below level 1000 the home-shaking alarm has nothing to play", async () => {
    const { engine, contexts } = setup();
    expect(await engine.playVibrationSound(999, 100)).toEqual({ status: "disabled", errorMessage: null });
    expect(contexts).toHaveLength(0);
  });

  it.each<[number, number]>([
    [150, 1],
    [Number.NaN, 0.8],
    [42, 0.42],
  ])("volume %s plays clips and tones at gain %s", async (volume, gain) => {
    const { engine, contexts } = setup();
    await finish(engine.playClip(ALARM_CLIPS.tsunamiWarning, volume));
    await finish(engine.playTones(INTENSITY_PATTERNS["6+"]!, volume));
    const context = contexts[0];
    const clipGain = context.sources[0].outputs[0] as unknown as { gain: { value: number } };
    expect(clipGain.gain.value).toBe(gain);
    expect(peaks(context)).toEqual(INTENSITY_PATTERNS["6+"]!.map((s) => s.volume! * gain));
  });
});

describe("tone patterns", () => {
  it("schedule each note from 25 ms ahead with its waveform, glide and envelope", async () => {
    const { engine, contexts } = setup();
    await finish(engine.playTones(INTENSITY_PATTERNS["7"]!, 50));
    const context = contexts[0];
    const [first, second] = notes(context);
    expect(notes(context)).toHaveLength(5);
    expect(first.type).toBe("sawtooth");
    expect(first.frequency.events).toEqual([
      ["set", 980, 0.025],
      ["linear", 520, expect.closeTo(0.205, 9)],
    ]);
    expect(context.envelopeOf(first).gain.events).toEqual([
      ["set", 0.0001, 0.025],
      ["linear", 0.06, 0.05],
      ["exponential", 0.0001, expect.closeTo(0.205, 9)],
    ]);
    expect([first.startAt, first.stopAt]).toEqual([0.025, expect.closeTo(0.215, 9)]);
    // The second note starts after the first note and its 35 ms gap.
    expect(second.frequency.events).toEqual([
      ["set", 520, expect.closeTo(0.24, 9)],
      ["linear", 1060, expect.closeTo(0.42, 9)],
    ]);
    expect(context.envelopeOf(first).outputs).toEqual([context.destination]);
  });

  it("a note without waveform or volume is a sine at 0.08, rising over a third of a short note", async () => {
    const { engine, contexts } = setup();
    await finish(engine.playTones([{ frequency: 500, durationMs: 45, gapMs: 0 }], 100));
    const [note] = notes(contexts[0]);
    expect(note.type).toBe("sine");
    expect(note.frequency.events).toEqual([["set", 500, 0.025]]);
    expect(contexts[0].envelopeOf(note).gain.events[1]).toEqual(["linear", 0.08, expect.closeTo(0.04, 9)]);
  });

  it.each<[string, TonePattern, number]>([
    ["intensity 7", INTENSITY_PATTERNS["7"]!, 25 + 1080],
    ["emergency", EMERGENCY_PATTERN, 25 + 1790],
  ])("the %s pattern keeps playTones busy for %i ms", async (_, pattern, busyMs) => {
    const { engine } = setup();
    // The context runs 100 ms after it is made, as in WebKitGTK; the pattern is timed from then.
    const state = track(engine.playTones(pattern, 80));
    await vi.advanceTimersByTimeAsync(100 + busyMs - 1);
    expect(state.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(state.value).toEqual(SENT);
  });
});

describe("the audio context", () => {
  it("is made once and shared, and made again when it was closed", async () => {
    const { engine, contexts } = setup();
    await finish(Promise.all([engine.playTones(SEVERITY_PATTERNS.info!, 80), engine.unlockAudioOutput()]));
    await finish(engine.playClip(ALARM_CLIPS.intensity4, 80));
    expect(contexts).toHaveLength(1);
    contexts[0].close();
    await finish(engine.playTones(SEVERITY_PATTERNS.info!, 80));
    expect(contexts).toHaveLength(2);
  });

  it("holds an inaudible tone for as long as it lives, so the output stays open between alarms", async () => {
    const { engine, contexts } = setup();
    await finish(engine.playTones(SEVERITY_PATTERNS.info!, 80));
    contexts[0].close();
    await finish(engine.playTones(SEVERITY_PATTERNS.info!, 80));
    for (const context of contexts) {
      const held = context.oscillators.filter((o) => o.stopAt === null);
      expect(held).toHaveLength(1);
      expect([held[0].startAt, context.envelopeOf(held[0]).gain.value]).toEqual([0, 0.0001]);
      expect(context.envelopeOf(held[0]).outputs).toEqual([context.destination]);
    }
  });

  it("is suspended after 30 s without sound; the next sound starts after a 600 ms pre-roll", async () => {
    const { engine, contexts } = setup({ clipEndsAfterMs: 500 });
    await finish(engine.playClip(ALARM_CLIPS.intensity4, 80));
    const [context] = contexts;
    // The clip ended within the last 500 ms step of finish().
    await vi.advanceTimersByTimeAsync(29_000);
    expect(context.state).toBe("running");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(context.state).toBe("suspended");

    // What the reopening output swallows is silence; a sound right after needs none.
    await finish(engine.playClip(ALARM_CLIPS.intensity4, 80));
    await finish(engine.playClip(ALARM_CLIPS.intensity4, 80));
    expect(context.sources.map((source) => source.startAt)).toEqual([0, 0.6, 0]);

    await vi.advanceTimersByTimeAsync(30_000);
    await finish(engine.playTones(SEVERITY_PATTERNS.info!, 80));
    const tones = context.oscillators.filter((oscillator) => oscillator.stopAt !== null);
    expect(tones[0].startAt).toBeCloseTo(0.625, 6);
    expect(contexts).toHaveLength(1);
  });

  it.each<["never" | "rejects", number]>([
    ["never", 1200],
    ["rejects", 0],
  ])("when resume %s, tones fall back to the beep after %i ms", async (resume, waitMs) => {
    const { player, calls } = recordingPlayer();
    const { engine } = setup({ resume, clipPlayer: player });
    const state = track(engine.playTones(INTENSITY_PATTERNS["7"]!, 100));
    if (waitMs > 0) {
      await vi.advanceTimersByTimeAsync(waitMs - 1);
      expect(calls).toHaveLength(0);
    }
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(180);
    expect(state.value).toEqual(SENT);
    expect(wavOf(calls[0].url)).toEqual(buildBeepWav(1));
  });

  it.each<[number, number]>([
    [100, 0.7],
    [30, 0.3],
    [2, 0.05],
  ])("the beep at volume %i plays at clip volume %s", async (volume, gain) => {
    const { player, calls } = recordingPlayer();
    const { engine } = setup({ clipPlayer: player });
    expect(await finish(engine.playFallbackBeep(volume))).toEqual(SENT);
    expect(calls[0].gain).toBe(gain);
  });

  it("refused for clips too, the beep fails with the context's reason", async () => {
    const { engine } = setup({ resume: "never" });
    expect(await finish(engine.playTones(SEVERITY_PATTERNS.info!, 80))).toEqual(
      failed("AudioContextが許可されていません"),
    );
  });

  it("without Web Audio or a clip player nothing can play", async () => {
    const { engine } = setup({ webAudio: false });
    expect(await engine.playTones(SEVERITY_PATTERNS.info!, 80)).toEqual(failed("再生環境の制限"));
    expect(await engine.playClip(ALARM_CLIPS.intensity4, 80)).toEqual(failed("再生環境の制限"));
    expect(await engine.unlockAudioOutput()).toEqual(failed("再生環境の制限"));
  });

  it("unlocking schedules an inaudible 440 Hz blip and answers at once", async () => {
    const { engine, contexts } = setup();
    expect(await finish(engine.unlockAudioOutput())).toEqual(SENT);
    const [blip] = notes(contexts[0]);
    expect([blip.type, blip.frequency.value, contexts[0].envelopeOf(blip).gain.value]).toEqual(["sine", 440, 0.0001]);
    expect([blip.startAt, blip.stopAt]).toEqual([0.01, 0.04]);
    expect(contexts[0].state).toBe("running");
  });

  it("unlocking a refused context plays the beep at volume 80 instead", async () => {
    const { player, calls } = recordingPlayer();
    const { engine } = setup({ resume: "never", clipPlayer: player });
    expect(await finish(engine.unlockAudioOutput())).toEqual(SENT);
    expect(calls.map((c) => c.gain)).toEqual([0.7]);
    expect(wavOf(calls[0].url)).toEqual(buildBeepWav(0.8));
  });
});

describe("the beep without an audio context", () => {
  it.each<[string, Setup, (engine: SoundEngine) => Promise<PlaybackResult>, number]>([
    ["resume never answers: tones", { resume: "never" }, (e) => e.playTones(INTENSITY_PATTERNS["7"]!, 100), 1],
    ["resume is refused: tones", { resume: "rejects" }, (e) => e.playTones(INTENSITY_PATTERNS["7"]!, 30), 0.3],
    ["resume never answers: unlocking", { resume: "never" }, (e) => e.unlockAudioOutput(), 0.8],
    ["no Web Audio at all: tones", { webAudio: false }, (e) => e.playTones(SEVERITY_PATTERNS.info!, 100), 1],
  ])("%s: the beep plays through a media element", async (_, options, run, gain) => {
    const { engine, contexts, elements } = setup({ ...options, media: {} });
    expect(await finish(run(engine))).toEqual(SENT);
    expect(elements).toHaveLength(1);
    const [{ element, blob }] = elements;
    expect(element.started).toBe(true);
    expect(element.volume).toBe(Math.min(0.7, gain));
    expect(new Uint8Array(await blob!.arrayBuffer())).toEqual(buildBeepWav(gain));
    // Not through the refused context's own clip player, and the blob is given back.
    expect(contexts.flatMap((context) => context.sources)).toEqual([]);
    expect(resolveObjectURL(element.src)).toBeUndefined();
  });

  it("answers sent only once the element has played to its end", async () => {
    const { engine } = setup({ resume: "rejects", media: { endsAfterMs: 180 } });
    const state = track(engine.playTones(SEVERITY_PATTERNS.info!, 80));
    await vi.advanceTimersByTimeAsync(179);
    expect(state.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(state.value).toEqual(SENT);
  });

  it.each<[string, Setup, string]>([
    ["the element is refused too", { resume: "never", media: { play: "refuses" } }, "AudioContextが許可されていません"],
    ["the element fails to load", { resume: "rejects", media: { play: "errs" } }, "AudioContextが許可されていません"],
    ["no Web Audio and the element is refused", { webAudio: false, media: { play: "refuses" } }, "再生環境の制限"],
  ])("%s: failed with the engine's reason, the blob given back", async (_, options, message) => {
    const { engine, elements } = setup(options);
    expect(await finish(engine.playTones(SEVERITY_PATTERNS.info!, 80))).toEqual(failed(message));
    expect(elements).toHaveLength(1);
    expect(resolveObjectURL(elements[0].element.src)).toBeUndefined();
  });

  it("with the context running the beep stays on it", async () => {
    const { engine, contexts, elements } = setup({ media: {} });
    expect(await finish(engine.unlockAudioOutput())).toEqual(SENT);
    expect(await finish(engine.playFallbackBeep(100, null))).toEqual(SENT);
    expect(elements).toEqual([]);
    expect(contexts[0].sources).toHaveLength(1);
  });
});

describe("clips", () => {
  it("are fetched, decoded and played to their end", async () => {
    const { engine, contexts, fetched } = setup({ clipEndsAfterMs: 2000 });
    const state = track(engine.playClip(ALARM_CLIPS.earthquakeEarlyWarning, 80));
    await vi.advanceTimersByTimeAsync(100 + 1999);
    expect(state.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(state.value).toEqual(SENT);
    expect(fetched).toEqual([ALARM_CLIPS.earthquakeEarlyWarning]);
    expect(contexts[0].decoded).toEqual([MP3.length]);
    expect(contexts[0].sources[0]).toMatchObject({ started: true, disconnected: true });
  });

  it("a clip that never signals its end counts as played after 12 s", async () => {
    const { engine } = setup({ clipEndsAfterMs: null });
    const state = track(engine.playClip(ALARM_CLIPS.tsunamiAdvisory, 80));
    await vi.advanceTimersByTimeAsync(11_999);
    expect(state.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(state.value).toEqual(SENT);
  });

  it.each<[string, string]>([
    ["the page served for an unknown path", "/sounds/missing.mp3"],
    ["a status other than 200", "/sounds/gone.mp3"],
  ])("%s fails to decode and is reported", async (_, path) => {
    const { engine } = setup();
    expect(await finish(engine.playClip(path, 80))).toEqual(failed("通知SE: 音声ファイル再生に失敗しました"));
  });

  it("a refused context is reported as the clip's failure", async () => {
    const { engine } = setup({ resume: "never" });
    expect(await finish(engine.playClip(ALARM_CLIPS.intensity4, 80))).toEqual(
      failed("通知SE: AudioContextが許可されていません"),
    );
  });

  it.each<[string, ClipPlayer, string]>([
    ["never starts", () => new Promise(() => {}), "通知SE: 音声ファイル再生に失敗しました"],
    ["is refused without a reason", () => Promise.reject(undefined), "通知SE: 音声再生でエラーが発生しました"],
    ["is refused", () => Promise.reject(new DOMException("denied", "NotAllowedError")), "通知SE: denied"],
    [
      "errs while playing",
      async () => ({ ended: Promise.reject(new Error("音声ファイル再生に失敗しました")) }),
      "通知SE: 音声ファイル再生に失敗しました",
    ],
  ])("a clip that %s fails", async (_, clipPlayer, message) => {
    const { engine } = setup({ clipPlayer });
    expect(await finish(engine.playClip(ALARM_CLIPS.intensity4, 80))).toEqual(failed(message));
  });
});

describe("requests", () => {
  it.each<[string, (engine: SoundEngine) => Promise<PlaybackResult>, string | number]>([
    ["playEewSound('4')", (e) => e.playEewSound("4", 80), ALARM_CLIPS.earthquakeEarlyWarning],
    ["playEewSound('unknown')", (e) => e.playEewSound("unknown", 80), 3],
    ["playIntensitySound('3')", (e) => e.playIntensitySound("3", 80), ALARM_CLIPS.intensity4],
    ["playIntensitySound('2')", (e) => e.playIntensitySound("2", 80), 1],
    ["playIntensitySound('6+')", (e) => e.playIntensitySound("6+", 80), 4],
    ["playSeveritySound('critical')", (e) => e.playSeveritySound("critical", 80), 5],
    [
      "playTsunamiClip('major_tsunami_warning')",
      (e) => e.playTsunamiClip("major_tsunami_warning", 80),
      ALARM_CLIPS.majorTsunamiWarning,
    ],
    ["previewSoundChoice('default')", (e) => e.previewSoundChoice("default", 80), ALARM_CLIPS.intensity4],
    [
      "previewSoundChoice('earthquake_early_warning')",
      (e) => e.previewSoundChoice("earthquake_early_warning", 80),
      ALARM_CLIPS.earthquakeEarlyWarning,
    ],
    [
      "previewSoundChoice('tsunami_advisory')",
      (e) => e.previewSoundChoice("tsunami_advisory", 80),
      ALARM_CLIPS.tsunamiAdvisory,
    ],
    ["playSoundChoice('simple')", (e) => e.playSoundChoice("simple", "critical", 80), 2],
  ])("%s plays %s (a clip, or that many notes)", async (_, run, expected) => {
    const { engine, contexts, fetched } = setup();
    expect(await finish(run(engine))).toEqual(SENT);
    expect(typeof expected === "string" ? fetched : notes(contexts[0]).length).toEqual(
      typeof expected === "string" ? [expected] : expected,
    );
  });

  it.each<[string, (engine: SoundEngine) => Promise<PlaybackResult>]>([
    ["playTsunamiClip('cleared')", (e) => e.playTsunamiClip("cleared", 80)],
    ["playSeveritySound('none')", (e) => e.playSeveritySound("none", 80)],
    ["playSoundChoice('silent')", (e) => e.playSoundChoice("silent", "critical", 80)],
  ])("%s has nothing to play", async (_, run) => {
    const { engine, contexts } = setup();
    expect(await run(engine)).toEqual({ status: "disabled", errorMessage: null });
    expect(contexts).toHaveLength(0);
  });
});

// Japanese speech: the host synthesizes a WAV, the page plays it through the
// sound engine's clip player, so the user's volume and the mute rule apply as
// to any alarm. One utterance at a time: the next one is synthesized while the
// first is heard and waits until it has ended. The caller hears a result within
// 1.8 s of asking, so an alarm that waits for it is never held longer.
//
// WebKitGTK's speechSynthesis is not used: on Linux it has no Japanese voice.

import { SPEECH_UNAVAILABLE, synthesizeSpeech } from "../bridge/speech";
import { DISABLED, MUTED, SENT, errorText, failed, type PlaybackResult } from "./playbackResult";
import { playClip, wavObjectUrl } from "./soundEngine";
import { clampVolume } from "./soundRules";
import { writeDiagnostic } from "../logging/diagnosticLog";

/**
 * The caller hears a result at most this long after asking, however long
 * synthesis, the wait behind another utterance and the start take; speech
 * itself goes on.
 */
export const SPEECH_RESULT_BOUND_MS = 1800;
/**
 * A synthesizer that has not answered this long after it was asked has its
 * utterance dropped: heard later it would be stale. Well under the host's own
 * 10 s limit, and far over what Open JTalk takes on a loaded machine.
 */
export const SPEECH_SYNTHESIS_LIMIT_MS = 8000;

const NOTIFICATION_TAG = "[notification]";
const SPEECH_PREFIX = "読み上げ: ";
const NO_MESSAGE = "読み上げでエラーが発生しました";
// The clip player names its own channel; speech reports under its own name.
const CLIP_PREFIX = /^通知SE: /;

export type SpeechSynthesizer = (text: string) => Promise<ArrayBuffer>;
/** Plays a URL to its end at a volume in percent and never throws (the sound engine's `playClip`). */
export type SpeechClipPlayer = (url: string, volume: number) => Promise<PlaybackResult>;

/** Time and timers; tests give a manual clock. */
export interface SpeechClock {
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

// Looked up at each call, so timers faked after construction still apply.
const systemClock: SpeechClock = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface SpeechPlaybackOptions {
  synthesize?: SpeechSynthesizer;
  play?: SpeechClipPlayer;
  clock?: SpeechClock;
}

// The texts are written for the screen; the synthesizer says "震度5-" as "5" and
// "5+" as "5 plus", drops "---" and spells "M" and "P2P" letter by letter.
const READINGS: readonly (readonly [RegExp, string])[] = [
  [/震度([56])-/g, "震度$1弱"],
  [/震度([56])\+/g, "震度$1強"],
  [/\bM(?=\d|---)/g, "マグニチュード"],
  [/---/g, "不明"],
  [/P2P/g, "ピーツーピー"],
];

/** The text as it should be read aloud. */
export function speechReading(text: string): string {
  return READINGS.reduce((reading, [pattern, replacement]) => reading.replace(pattern, replacement), text);
}

function speechFailure(error: unknown): PlaybackResult {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  if (message === SPEECH_UNAVAILABLE) return failed(SPEECH_UNAVAILABLE);
  return failed(SPEECH_PREFIX + (message || NO_MESSAGE));
}

/** Length of a PCM WAV from its header; 0 when the header cannot be read. */
export function wavDurationMs(bytes: ArrayBuffer): number {
  const view = new DataView(bytes);
  const text = (offset: number) =>
    String.fromCharCode(
      view.getUint8(offset),
      view.getUint8(offset + 1),
      view.getUint8(offset + 2),
      view.getUint8(offset + 3),
    );
  if (bytes.byteLength < 12 || text(0) !== "RIFF" || text(8) !== "WAVE") return 0;
  let byteRate = 0;
  for (let offset = 12; offset + 8 <= bytes.byteLength;) {
    const id = text(offset);
    const size = view.getUint32(offset + 4, true);
    if (id === "fmt " && offset + 16 <= bytes.byteLength) byteRate = view.getUint32(offset + 16, true);
    // Synthesizers that stream write 0 or 0xFFFFFFFF as the data size: the rest of the file is the data.
    if (id === "data") return byteRate > 0 ? (Math.min(size, bytes.byteLength - offset - 8) / byteRate) * 1000 : 0;
    offset += 8 + size + (size % 2);
  }
  return 0;
}

/** Utterances that may wait behind the one being heard; a storm beyond it skips the older ones. */
export const SPEECH_WAITING_LIMIT = 4;
export const SPEECH_SKIPPED = SPEECH_PREFIX + "後から届いた読み上げを優先して省略しました";
export const SYNTHESIS_TOO_SLOW = SPEECH_PREFIX + "音声合成が時間内に応答しませんでした";

interface Utterance {
  reading: string;
  volume: number | undefined;
  /** Settles the caller's promise; later calls are ignored. */
  answer: (result: PlaybackResult) => void;
  /** When the synthesizer was asked; null until then. */
  synthesisAskedAt: number | null;
  wav: ArrayBuffer | null;
  /** Given up on: whatever the synthesizer answers later is dropped. */
  dropped: boolean;
}

export class SpeechPlayback {
  private readonly synthesize: SpeechSynthesizer;
  private readonly play: SpeechClipPlayer;
  private readonly clock: SpeechClock;
  /** In the order they will be heard; only the first is ever being synthesized. */
  private readonly waiting: Utterance[] = [];
  private speaking = false;

  constructor(options: SpeechPlaybackOptions = {}) {
    this.synthesize = options.synthesize ?? synthesizeSpeech;
    this.play = options.play ?? playClip;
    this.clock = options.clock ?? systemClock;
  }

  /**
   * Speaks Japanese text at a volume in percent. Resolves within 1.8 s of the
   * call: "failed" as soon as synthesis or playback fails; otherwise "sent"
   * when the utterance has ended or once the 1.8 s are up while it is being
   * synthesized, sounds or waits its turn. A synthesizer that has not answered
   * within its limit drops that utterance (never heard late). "muted" at
   * volume 0, "disabled" for blank text.
   *
   * The next utterance in line is synthesized while the current one is heard;
   * the ones behind it are only text, so a storm of bulletins costs neither a
   * synthesizer run nor a WAV each. When more than the limit wait, the oldest
   * behind the next in line is skipped ("failed"): after a burst the user
   * hears the newest, not minutes of stale reports.
   */
  speakText(text: string, volume?: number): Promise<PlaybackResult> {
    if (typeof text !== "string" || text.trim() === "") return Promise.resolve(DISABLED);
    if (clampVolume(volume) === 0) return Promise.resolve(MUTED);
    return new Promise<PlaybackResult>((resolve) => {
      let answered = false;
      let bound: unknown;
      const utterance: Utterance = {
        reading: speechReading(text),
        volume,
        answer: (result) => {
          if (answered) return;
          answered = true;
          this.clock.clearTimeout(bound);
          resolve(result);
        },
        synthesisAskedAt: null,
        wav: null,
        dropped: false,
      };
      bound = this.clock.setTimeout(() => this.boundReached(utterance), SPEECH_RESULT_BOUND_MS);
      if (this.waiting.length >= SPEECH_WAITING_LIMIT) this.waiting.splice(1, 1)[0].answer(failed(SPEECH_SKIPPED));
      this.waiting.push(utterance);
      this.prepareNext();
    });
  }

  /** The caller's 1.8 s are up: no alarm waits for speech longer. */
  private boundReached(utterance: Utterance): void {
    utterance.answer(SENT);
  }

  private synthesisOverdue(utterance: Utterance): boolean {
    const askedAt = utterance.synthesisAskedAt;
    return (
      askedAt !== null &&
      !utterance.wav &&
      !utterance.dropped &&
      this.clock.now() - askedAt >= SPEECH_SYNTHESIS_LIMIT_MS
    );
  }

  /**
   * Gives up on an utterance whose synthesizer is late: by the time it answered
   * the text would be stale and would talk over the next one.
   */
  private drop(utterance: Utterance): void {
    utterance.dropped = true;
    this.leaveLine(utterance);
    utterance.answer(failed(SYNTHESIS_TOO_SLOW));
    writeDiagnostic("info", NOTIFICATION_TAG, { stage: "speech-dropped", errorMessage: SYNTHESIS_TOO_SLOW });
    this.prepareNext();
  }

  private leaveLine(utterance: Utterance): void {
    const index = this.waiting.indexOf(utterance);
    if (index >= 0) this.waiting.splice(index, 1);
  }

  private prepareNext(): void {
    const next = this.waiting[0];
    if (!next || next.synthesisAskedAt !== null) return;
    next.synthesisAskedAt = this.clock.now();
    const deadline = this.clock.setTimeout(() => {
      if (this.synthesisOverdue(next)) this.drop(next);
    }, SPEECH_SYNTHESIS_LIMIT_MS);
    void Promise.resolve()
      .then(() => this.synthesize(next.reading))
      .then(
        (wav) => {
          this.clock.clearTimeout(deadline);
          if (next.dropped) return;
          next.wav = wav;
          this.speakNext();
        },
        (error: unknown) => {
          this.clock.clearTimeout(deadline);
          if (next.dropped) return;
          // Fails at once, even behind a long utterance; the one after it moves up.
          this.leaveLine(next);
          next.answer(speechFailure(error));
          this.prepareNext();
        },
      );
  }

  private speakNext(): void {
    const next = this.waiting[0];
    if (this.speaking || !next?.wav) return;
    this.waiting.shift();
    this.speaking = true;
    this.prepareNext();
    void this.playToEnd(next.wav, next.volume).then((result) => {
      next.answer(result);
      this.speaking = false;
      this.speakNext();
    });
  }

  private async playToEnd(wav: ArrayBuffer, volume: number | undefined): Promise<PlaybackResult> {
    const startedAt = this.clock.now();
    let result: PlaybackResult;
    let clip: ReturnType<typeof wavObjectUrl> | null = null;
    try {
      clip = wavObjectUrl(wav);
      result = await this.play(clip.url, clampVolume(volume));
      // The clip player gives up waiting after 12 s; a longer utterance is still sounding.
      const rest = wavDurationMs(wav) - (this.clock.now() - startedAt);
      if (result.status === "sent" && rest > 0)
        await new Promise<void>((resolve) => this.clock.setTimeout(resolve, rest));
    } catch (error) {
      result = { status: "failed", errorMessage: errorText(error) };
    } finally {
      clip?.release();
    }
    if (result.status === "failed") {
      result = failed(SPEECH_PREFIX + (result.errorMessage ?? NO_MESSAGE).replace(CLIP_PREFIX, ""));
    }
    writeDiagnostic("info", NOTIFICATION_TAG, {
      stage: "speech-played",
      startedAtMs: startedAt,
      endedAtMs: this.clock.now(),
      ...result,
    });
    return result;
  }
}

let shared: SpeechPlayback | null = null;

/** The page's one speech queue. */
export function speechPlayback(): SpeechPlayback {
  shared ??= new SpeechPlayback();
  return shared;
}

/** Speaks through the page's one speech queue. */
export function speakText(text: string, volume?: number): Promise<PlaybackResult> {
  return speechPlayback().speakText(text, volume);
}

// The sound engine: alarm clips and synthesized tone patterns on the Web Audio
// API, with the generated beep as the fallback. Every operation resolves to a
// PlaybackResult when its sound has finished; none throws.
//
// Clips are fetched and decoded rather than given to an <audio> element:
// WebKitGTK's media player does not load our custom scheme. The beep is the
// exception: it stands in when the audio context is refused, so it plays from
// an in-memory blob through an <audio> element, which needs no context.

import type { IntensityLevel, Severity, TsunamiGrade } from "../model/records";
import type { NotificationSound } from "../settings/settings";
import { beepDataUrl, buildBeepWav } from "./beepWav";
import type { SoundTarget } from "./notificationCandidate";
import { DISABLED, MUTED, SENT, errorText, failed, type PlaybackResult } from "./playbackResult";
import {
  DEFAULT_VOLUME,
  VIBRATION_MIN_VOLUME,
  clampVolume,
  eewPlan,
  intensityPlan,
  previewTarget,
  severityPlan,
  soundChoicePlan,
  tsunamiPlan,
  vibrationPlan,
  type SoundPlan,
} from "./soundRules";
import { DEFAULT_STEP_VOLUME, type TonePattern } from "./tonePatterns";

export type { PlaybackResult, PlaybackStatus } from "./playbackResult";

export const SCHEDULING_LEAD_MS = 25;
export const RESUME_TIMEOUT_MS = 1200;
export const CLIP_END_TIMEOUT_MS = 12000;
/**
 * An open output costs a few percent of a core all day, so it is suspended
 * after this long without sound; the next sound then starts after a pre-roll
 * of silence, which is what the reopening output swallows.
 */
export const IDLE_SUSPEND_MS = 30_000;
export const RESUME_PREROLL_MS = 600;
/** Inaudible floor of every envelope: exponential ramps cannot reach 0. */
const SILENT_GAIN = 0.0001;

export const NO_AUDIO = "再生環境の制限";
export const CONTEXT_REFUSED = "AudioContextが許可されていません";
export const CLIP_FAILED = "音声ファイル再生に失敗しました";

export interface ClipPlayback {
  /** Resolves when the clip has ended; rejects on a playback error. */
  ended: Promise<void>;
}

/**
 * Starts a clip at a gain of 0–1. Resolves once it is playing; rejects when
 * the platform refuses to play or the clip cannot be loaded.
 */
export type ClipPlayer = (url: string, gain: number) => Promise<ClipPlayback>;

/** The part of an <audio> element the beep uses. */
export interface MediaElement {
  volume: number;
  /** Rejects when the platform refuses to play. */
  play(): Promise<void>;
  addEventListener(type: "ended" | "error", listener: () => void): void;
}

export interface SoundFacilities {
  /** The tone synthesizer; null when the page has no Web Audio. */
  createAudioContext: (() => AudioContext) | null;
  fetch: ((url: string) => Promise<Response>) | null;
  /** Another clip player than Web Audio on the shared context. */
  clipPlayer?: ClipPlayer | null;
  /** An <audio> element for a URL; absent or null when the page has none. */
  createMediaElement?: ((url: string) => MediaElement) | null;
}

export function browserFacilities(): SoundFacilities {
  const scope = globalThis as {
    AudioContext?: typeof AudioContext;
    webkitAudioContext?: typeof AudioContext;
    Audio?: typeof Audio;
  };
  const Context = scope.AudioContext ?? scope.webkitAudioContext;
  const Media = scope.Audio;
  return {
    createAudioContext: typeof Context === "function" ? () => new Context() : null,
    fetch: typeof globalThis.fetch === "function" ? (url) => globalThis.fetch(url) : null,
    createMediaElement: typeof Media === "function" ? (url) => new Media(url) : null,
  };
}

/** Plays a URL through a fresh <audio> element. */
function mediaElementPlayer(create: (url: string) => MediaElement): ClipPlayer {
  return async (url, gain) => {
    const element = create(url);
    element.volume = gain;
    const ended = new Promise<void>((resolve, reject) => {
      element.addEventListener("ended", () => resolve());
      element.addEventListener("error", () => reject(new Error(CLIP_FAILED)));
    });
    // An error before play() answers is play()'s to report; nobody may be listening yet.
    ended.catch(() => undefined);
    await element.play();
    return { ended };
  };
}

type AcquiredContext =
  { context: AudioContext; leadMs: number; error?: never } | { context: null; leadMs?: never; error: string };

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export class SoundEngine {
  /** The page's one audio context, made on first need and again if closed. */
  private context: AudioContext | null = null;
  private readonly createAudioContext: (() => AudioContext) | null;
  private readonly fetchClip: ((url: string) => Promise<Response>) | null;
  private readonly clipPlayer: ClipPlayer | null;
  private readonly mediaPlayer: ClipPlayer | null;
  private playing = 0;
  private idleTimer: ReturnType<typeof setTimeout> | undefined;
  /** The output was suspended for idling; the next sound needs its pre-roll. */
  private idleSuspended = false;

  constructor(facilities: SoundFacilities = browserFacilities()) {
    this.createAudioContext = facilities.createAudioContext;
    this.fetchClip = facilities.fetch;
    const webAudio = this.createAudioContext && this.fetchClip ? this.playOnContext : null;
    this.clipPlayer = facilities.clipPlayer === undefined ? webAudio : facilities.clipPlayer;
    this.mediaPlayer = facilities.createMediaElement ? mediaElementPlayer(facilities.createMediaElement) : null;
  }

  /** One packaged clip, to its end (at most 12 s). */
  async playClip(path: string, volume?: number): Promise<PlaybackResult> {
    const level = clampVolume(volume);
    if (level === 0) return MUTED;
    if (!this.clipPlayer) return failed(NO_AUDIO);
    try {
      await this.playToEnd(this.clipPlayer, path, level / 100);
      return SENT;
    } catch (error) {
      return failed(`通知SE: ${errorText(error)}`);
    }
  }

  /** A tone pattern, to its end; the beep when the synthesizer cannot run. */
  async playTones(steps: TonePattern, volume?: number): Promise<PlaybackResult> {
    const level = clampVolume(volume);
    if (level === 0) return MUTED;
    const acquired = await this.acquireContext();
    if (!acquired.context) return this.playFallbackBeep(level, acquired.error);
    this.playing += 1;
    try {
      await delay(scheduleTones(acquired.context, steps, level / 100, acquired.leadMs));
      return SENT;
    } catch (error) {
      return failed(`通知音: ${errorText(error)}`);
    } finally {
      this.soundEnded();
    }
  }

  /**
   * The generated beep; `contextError` says why the synthesizer was not used.
   * Without a context the Web Audio clip player cannot sound either, so the
   * beep then goes through a media element when the page has one.
   */
  async playFallbackBeep(volume?: number, contextError?: string | null): Promise<PlaybackResult> {
    const level = clampVolume(volume);
    if (level === 0) return MUTED;
    const viaMedia = this.mediaPlayer !== null && (Boolean(contextError) || !this.clipPlayer);
    const player = viaMedia ? this.mediaPlayer : this.clipPlayer;
    if (!player) return failed(contextError || NO_AUDIO);
    const gain = level / 100;
    // A media element loads a blob, not our custom scheme.
    const clip = viaMedia ? wavObjectUrl(buildBeepWav(gain).buffer as ArrayBuffer) : null;
    try {
      await this.playToEnd(player, clip?.url ?? beepDataUrl(gain), Math.min(0.7, Math.max(0.05, gain)));
      return SENT;
    } catch (error) {
      return failed(contextError || `通知音: ${errorText(error)}`);
    } finally {
      clip?.release();
    }
  }

  /** Makes sure audio can sound without a click: the context runs, or the beep has played. */
  async unlockAudioOutput(): Promise<PlaybackResult> {
    const acquired = await this.acquireContext();
    if (!acquired.context) return this.playFallbackBeep(DEFAULT_VOLUME, acquired.error);
    try {
      const context = acquired.context;
      const oscillator = context.createOscillator();
      const gain = context.createGain();
      oscillator.type = "sine";
      oscillator.frequency.value = 440;
      gain.gain.value = SILENT_GAIN;
      oscillator.connect(gain);
      gain.connect(context.destination);
      const start = context.currentTime + 0.01;
      oscillator.start(start);
      oscillator.stop(start + 0.03);
      this.armIdleSuspend();
      return SENT;
    } catch (error) {
      return failed(`通知音: ${errorText(error)}`);
    }
  }

  playIntensitySound(intensity: IntensityLevel, volume?: number): Promise<PlaybackResult> {
    return this.play(() => intensityPlan(intensity), volume);
  }

  playSeveritySound(severity: Severity, volume?: number): Promise<PlaybackResult> {
    return this.play(() => severityPlan(severity), volume);
  }

  playTsunamiClip(grade: TsunamiGrade | null, volume?: number): Promise<PlaybackResult> {
    return this.play(() => tsunamiPlan(grade), volume);
  }

  /** Never muted: the volume is raised to at least 80 first. */
  playVibrationSound(vibrationLevel: number, volume?: number): Promise<PlaybackResult> {
    return this.play(() => vibrationPlan(vibrationLevel), Math.max(clampVolume(volume), VIBRATION_MIN_VOLUME));
  }

  playEewSound(intensity: IntensityLevel, volume?: number): Promise<PlaybackResult> {
    return this.play(() => eewPlan(intensity), volume);
  }

  playSoundChoice(
    choice: NotificationSound,
    fallbackSeverity: Severity,
    volume?: number,
    target: SoundTarget | null = null,
  ): Promise<PlaybackResult> {
    return this.play(() => soundChoicePlan(choice, fallbackSeverity, target), volume);
  }

  /** The settings drawer's test button. */
  previewSoundChoice(choice: NotificationSound, volume?: number): Promise<PlaybackResult> {
    return this.playSoundChoice(choice, "warning", volume, previewTarget(choice));
  }

  private async play(plan: () => SoundPlan, volume: number | undefined): Promise<PlaybackResult> {
    // Muted comes first: at volume 0 nothing is even looked up.
    if (clampVolume(volume) === 0) return MUTED;
    let chosen: SoundPlan;
    try {
      chosen = plan();
    } catch (error) {
      return failed(errorText(error));
    }
    switch (chosen.kind) {
      case "clip":
        return this.playClip(chosen.path, volume);
      case "tones":
        return this.playTones(chosen.pattern, Math.max(clampVolume(volume), chosen.minVolume ?? 0));
      case "nothing":
        return DISABLED;
    }
  }

  private soundEnded(): void {
    this.playing = Math.max(0, this.playing - 1);
    if (this.playing === 0) this.armIdleSuspend();
  }

  /** Suspends the output once nothing has sounded for a while. */
  private armIdleSuspend(): void {
    clearTimeout(this.idleTimer);
    this.idleTimer = setTimeout(() => {
      const context = this.context;
      if (this.playing > 0 || !context || context.state !== "running") return;
      this.idleSuspended = true;
      context.suspend().catch(() => undefined);
    }, IDLE_SUSPEND_MS);
  }

  /**
   * The clip's end, bounded: one that never signals its end counts as played
   * after 12 s. The bound runs from the request, so a clip that has not even
   * started by then has failed rather than played.
   */
  private playToEnd(player: ClipPlayer, url: string, gain: number): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      let started = false;
      const timer = setTimeout(() => (started ? resolve() : reject(new Error(CLIP_FAILED))), CLIP_END_TIMEOUT_MS);
      player(url, gain)
        .then((playback) => {
          started = true;
          return playback.ended;
        })
        .then(resolve, reject)
        .finally(() => clearTimeout(timer));
    });
  }

  /** The shared context, running; or why there is none. */
  private async acquireContext(): Promise<AcquiredContext> {
    if (!this.createAudioContext) return { context: null, error: NO_AUDIO };
    clearTimeout(this.idleTimer);
    try {
      if (!this.context || this.context.state === "closed") {
        this.context = this.createAudioContext();
        keepOutputOpen(this.context);
      }
      const context = this.context;
      if (context.state === "suspended") {
        let timer: ReturnType<typeof setTimeout> | undefined;
        // A failed resume is not an error by itself: the state below decides.
        await Promise.race([
          context.resume().catch(() => undefined),
          new Promise<void>((resolve) => (timer = setTimeout(resolve, RESUME_TIMEOUT_MS))),
        ]);
        clearTimeout(timer);
      }
      if (context.state !== "running") return { context: null, error: CONTEXT_REFUSED };
      const leadMs = this.idleSuspended ? RESUME_PREROLL_MS : 0;
      this.idleSuspended = false;
      return { context, leadMs };
    } catch (error) {
      return { context: null, error: `通知音: ${errorText(error)}` };
    }
  }

  /** The Web Audio clip player: fetched, decoded and played on the shared context. */
  private readonly playOnContext: ClipPlayer = async (url, gain) => {
    const acquired = await this.acquireContext();
    if (!acquired.context) throw new Error(acquired.error);
    const context = acquired.context;
    let buffer: AudioBuffer;
    try {
      const response = await this.fetchClip!(url);
      // An unknown path is answered with the page itself, so the decoder has the last word.
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      buffer = await context.decodeAudioData(await response.arrayBuffer());
    } catch {
      throw new Error(CLIP_FAILED);
    }
    const lead = acquired.leadMs / 1000;
    const source = context.createBufferSource();
    const gainNode = context.createGain();
    source.buffer = buffer;
    gainNode.gain.value = gain;
    source.connect(gainNode);
    gainNode.connect(context.destination);
    this.playing += 1;
    const ended = new Promise<void>((resolve) => {
      source.onended = () => {
        source.disconnect();
        gainNode.disconnect();
        this.soundEnded();
        resolve();
      };
    });
    source.start(lead > 0 ? context.currentTime + lead : 0);
    return { ended };
  };
}

/**
 * WAV bytes as a URL a player can fetch, until `release`. A Blob is one native
 * copy; a base64 data URL of a megabyte of speech held the page's thread for
 * tens of milliseconds, long enough to delay the next bulletin.
 */
export function wavObjectUrl(bytes: ArrayBuffer): { url: string; release: () => void } {
  const url = URL.createObjectURL(new Blob([bytes], { type: "audio/wav" }));
  return { url, release: () => URL.revokeObjectURL(url) };
}

/**
 * Holds an inaudible tone on the context while it runs. WebKitGTK
 * closes its output stream while nothing plays and cuts the first 0.1–0.4 s
 * of the next sound while it reopens; an alarm must not lose its start.
 */
function keepOutputOpen(context: AudioContext): void {
  try {
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    gain.gain.value = SILENT_GAIN;
    oscillator.connect(gain);
    gain.connect(context.destination);
    oscillator.start();
  } catch {
    // Only a safeguard: sound still plays without it.
  }
}

/**
 * Schedules every note of a pattern from now + 25 ms and returns how many
 * whole milliseconds remain until the last one has ended.
 */
function scheduleTones(context: AudioContext, steps: TonePattern, gain: number, leadMs = 0): number {
  const now = context.currentTime;
  // Offsets in whole milliseconds: summing seconds would drift by rounding.
  let offsetMs = SCHEDULING_LEAD_MS + leadMs;
  for (const step of steps) {
    const t = now + offsetMs / 1000;
    const d = step.durationMs / 1000;
    const oscillator = context.createOscillator();
    const envelope = context.createGain();
    oscillator.type = step.type ?? "sine";
    oscillator.frequency.setValueAtTime(step.frequency, t);
    if (step.endFrequency !== undefined) oscillator.frequency.linearRampToValueAtTime(step.endFrequency, t + d);
    envelope.gain.setValueAtTime(SILENT_GAIN, t);
    envelope.gain.linearRampToValueAtTime((step.volume ?? DEFAULT_STEP_VOLUME) * gain, t + Math.min(0.025, d / 3));
    envelope.gain.exponentialRampToValueAtTime(SILENT_GAIN, t + d);
    oscillator.connect(envelope);
    envelope.connect(context.destination);
    oscillator.onended = () => {
      oscillator.disconnect();
      envelope.disconnect();
    };
    oscillator.start(t);
    oscillator.stop(t + d + 0.01);
    offsetMs += step.durationMs + step.gapMs;
  }
  return Math.max(0, Math.ceil(offsetMs - (context.currentTime - now) * 1000));
}

let shared: SoundEngine | null = null;

/** The page's one engine (and so its one audio context), made on first use. */
export function soundEngine(): SoundEngine {
  shared ??= new SoundEngine();
  return shared;
}

/** One packaged clip on the page's engine, resolving when it has ended (at most 12 s). */
export function playClip(path: string, volume?: number): Promise<PlaybackResult> {
  return soundEngine().playClip(path, volume);
}

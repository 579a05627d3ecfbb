// The character voice's one queue: a voice sequence starts only when the one
// before it has ended, after a short pause, so two voices never talk over each
// other. Callers get "sent" at once; what happens to the clips later is the
// queue's business and is not reported back.

import type { NotificationCandidate } from "./notificationCandidate";
import { DISABLED, MUTED, SENT, errorText, failed, type PlaybackResult } from "./playbackResult";
import { VOICE_CATALOGUE, buildRegionVoiceSequence, buildVoiceSequence, type VoiceCatalogueKey } from "./regionVoices";
import { playClip } from "./soundEngine";
import { clampVolume } from "./soundRules";

/** Pause before each sequence. */
export const VOICE_LEAD_IN_MS = 750;
/** Sequences that may wait behind the one playing; in a storm the oldest waiting one is skipped. */
export const VOICE_WAITING_LIMIT = 4;

interface VoiceJob {
  clips: string[];
  volume: number;
  generation: number;
  skipped: boolean;
}

/** Plays one clip to its end (or its time-out) and never throws: the sound engine's `playClip`. */
export type VoiceClipPlayer = (path: string, volume: number) => Promise<PlaybackResult>;

export interface CharacterVoiceOptions {
  /** Told when a job broke off with an exception (the queue itself goes on). */
  onJobFailed?: (result: PlaybackResult) => void;
}

export class CharacterVoice {
  private tail: Promise<void> = Promise.resolve();
  /** Queued and not yet started, oldest first. */
  private readonly waiting: VoiceJob[] = [];
  /** Bumped by stop(): jobs queued before it are dropped. */
  private generation = 0;
  private leadIn: { timer: ReturnType<typeof setTimeout>; done: () => void } | null = null;

  constructor(
    private readonly play: VoiceClipPlayer = playClip,
    private readonly options: CharacterVoiceOptions = {},
  ) {}

  /** Queues the clips as one sequence. */
  queueVoiceClips(paths: readonly string[], volume: number): PlaybackResult {
    if (clampVolume(volume) === 0) return MUTED;
    if (paths.length === 0) return DISABLED;
    // After a burst the user hears the newest sequences, not minutes of stale ones.
    if (this.waiting.length >= VOICE_WAITING_LIMIT) this.waiting.splice(0, 1)[0].skipped = true;
    const job: VoiceJob = { clips: [...paths], volume, generation: this.generation, skipped: false };
    this.waiting.push(job);
    this.tail = this.tail.then(() => this.runJob(job));
    return SENT;
  }

  playCandidateVoice(candidate: NotificationCandidate, volume: number): PlaybackResult {
    return this.queueVoiceClips(buildVoiceSequence(candidate), volume);
  }

  /** The region sequence alone, for an EEW whose place became known later; "disabled" without a region clip. */
  playRegionVoice(candidate: NotificationCandidate, volume: number): PlaybackResult {
    return this.queueVoiceClips(buildRegionVoiceSequence(candidate), volume);
  }

  playCatalogueVoice(key: VoiceCatalogueKey, volume: number): PlaybackResult {
    return this.queueVoiceClips([VOICE_CATALOGUE[key]], volume);
  }

  /** Drops every sequence not yet finished; a clip already sounding plays out. */
  stop(): void {
    this.generation += 1;
    if (this.leadIn) {
      clearTimeout(this.leadIn.timer);
      this.leadIn.done();
    }
  }

  private async runJob({ clips, volume, generation, skipped }: VoiceJob): Promise<void> {
    if (skipped) return;
    this.waiting.shift();
    try {
      await this.pause(VOICE_LEAD_IN_MS);
      for (const clip of clips) {
        if (generation !== this.generation) return;
        // A clip that fails leaves the rest of the sequence to play.
        await this.play(clip, volume);
      }
    } catch (error) {
      this.options.onJobFailed?.(failed(`キャラクターボイス: ${errorText(error)}`));
    }
  }

  private pause(ms: number): Promise<void> {
    return new Promise((resolve) => {
      const done = () => {
        this.leadIn = null;
        resolve();
      };
      this.leadIn = { timer: setTimeout(done, ms), done };
    });
  }
}

let shared: CharacterVoice | null = null;

/** The page's one voice queue, playing through the page's one sound engine. */
export function characterVoice(): CharacterVoice {
  shared ??= new CharacterVoice();
  return shared;
}

export function queueVoiceClips(paths: readonly string[], volume: number): PlaybackResult {
  return characterVoice().queueVoiceClips(paths, volume);
}

export function playCandidateVoice(candidate: NotificationCandidate, volume: number): PlaybackResult {
  return characterVoice().playCandidateVoice(candidate, volume);
}

export function playRegionVoice(candidate: NotificationCandidate, volume: number): PlaybackResult {
  return characterVoice().playRegionVoice(candidate, volume);
}

export function playCatalogueVoice(key: VoiceCatalogueKey, volume: number): PlaybackResult {
  return characterVoice().playCatalogueVoice(key, volume);
}

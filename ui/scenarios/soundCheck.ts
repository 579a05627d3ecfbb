// The sound check that native tests start with the startup scenario
// "sound-check": every alarm clip as the page's fetch sees it (type, size,
// SHA-256, decoded length), then the EEW alarm, a tone pattern, the beep and a
// region voice sequence through the page's one sound engine, with no click
// first. Each step writes one "[sound-test]" line. Played steps are a second
// apart, so a recording of the sound output shows them as separate bursts.
//
// Audio is unlocked first and given time to settle, as the application does
// before its first alarm: WebKitGTK drops the first 0.4–1.3 s of what a new
// audio context plays while it sets up its output stream.

import { CharacterVoice } from "../alerting/characterVoice";
import type { PlaybackStatus } from "../alerting/playbackResult";
import { buildRegionVoiceSequence } from "../alerting/regionVoices";
import { ALARM_CLIPS } from "../alerting/soundRules";
import { soundEngine, type SoundEngine } from "../alerting/soundEngine";
import { writeDiagnostic } from "../logging/diagnosticLog";

export const SOUND_CHECK_SCENARIO = "sound-check";
const SOUND_TEST_TAG = "[sound-test]";
const PAUSE_MS = 1000;
const SETTLE_MS = 2000;

type Fields = Record<string, unknown>;

function hex(buffer: ArrayBuffer): string {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
}

/** One packaged file as served: the bytes' digest, and how long they decode to. */
export async function inspectClip(path: string): Promise<Fields> {
  const response = await fetch(path);
  const bytes = await response.arrayBuffer();
  const record: Fields = {
    path,
    status: response.status,
    type: response.headers.get("content-type"),
    size: bytes.byteLength,
    sha256: hex(await crypto.subtle.digest("SHA-256", bytes)),
  };
  try {
    // Decoding needs no output: an offline context leaves the page's one audio context alone.
    const decoded = await new OfflineAudioContext(1, 1, 44100).decodeAudioData(bytes.slice(0));
    record.seconds = Math.round(decoded.duration * 1000) / 1000;
  } catch (error) {
    record.decodeError = String(error);
  }
  return record;
}

export interface SoundCheckStep {
  step: string;
  run(engine: SoundEngine): Promise<Fields>;
}

/**
 * An EEW's region sequence through a voice queue of its own on the engine,
 * so the check knows when the last clip has ended.
 */
async function playRegionSequence(engine: SoundEngine): Promise<Fields> {
  const clips = buildRegionVoiceSequence({
    type: "earthquake",
    soundTarget: { severity: "danger", intensity: "5-", tsunamiGrade: null },
    characterVoiceRegionName: "福島県沖",
    characterVoiceEarthquakeKind: "eew",
  });
  const played: PlaybackStatus[] = [];
  let allPlayed = () => {};
  const ended = new Promise<void>((resolve) => (allPlayed = resolve));
  const voice = new CharacterVoice(async (path, volume) => {
    const result = await engine.playClip(path, volume);
    played.push(result.status);
    if (played.length === clips.length) allPlayed();
    return result;
  });
  const queued = voice.queueVoiceClips(clips, 100);
  if (queued.status === "sent") await ended;
  return { ...queued, clips, played };
}

/** Played one after another; the native sound test finds them in the recording in this order. */
export const PLAYED_STEPS: readonly SoundCheckStep[] = [
  {
    step: "eew-alarm",
    run: async (engine) => ({ ...(await engine.playClip(ALARM_CLIPS.earthquakeEarlyWarning, 100)) }),
  },
  { step: "critical-tones", run: async (engine) => ({ ...(await engine.playSeveritySound("critical", 100)) }) },
  { step: "fallback-beep", run: async (engine) => ({ ...(await engine.playFallbackBeep(100, null)) }) },
  { step: "region-voice", run: playRegionSequence },
];

function report(step: string, record: Fields): void {
  writeDiagnostic("info", SOUND_TEST_TAG, { step, ...record });
}

const pause = () => new Promise((resolve) => setTimeout(resolve, PAUSE_MS));

export async function runSoundCheck(engine: SoundEngine = soundEngine()): Promise<void> {
  for (const path of Object.values(ALARM_CLIPS)) {
    try {
      report("clip", await inspectClip(path));
    } catch (error) {
      report("clip", { path, error: String(error) });
    }
  }
  report("unlock", { ...(await engine.unlockAudioOutput()) });
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  for (const { step, run } of PLAYED_STEPS) {
    await pause();
    const started = performance.now();
    const record = await run(engine);
    report(step, { ...record, elapsedMs: Math.round(performance.now() - started) });
  }
  report("done", {});
}

// Which sound a notification plays, from its sound policy, the user's sound
// choice and the switches; and the explanation of that choice for the logs.
// Pure: delivery hands the request to the sound engine.

import { isActiveTsunamiGrade, type IntensityLevel, type Severity, type TsunamiGrade } from "../model/records";
import type { DisplayMode, NotificationSettings, NotificationSound } from "../settings/settings";
import type { NotificationCandidate, SoundTarget } from "./notificationCandidate";
import { characterVoiceKey, type VoiceCatalogueKey } from "./regionVoices";

/** Forced and EEW sounds never play quieter than this. */
export const RAISED_VOLUME_FLOOR = 80;

export const TSUNAMI_PRESET_IGNORED = "非津波通知のため津波SEプリセットを無視しました";

/** One call of the sound engine, with its arguments. */
export type SoundRequest =
  | { kind: "none" }
  | { kind: "choice"; choice: NotificationSound; severity: Severity; target: SoundTarget; volume: number }
  | { kind: "tsunami"; grade: TsunamiGrade; volume: number }
  | { kind: "vibration"; level: number; volume: number }
  | { kind: "intensity"; intensity: IntensityLevel; volume: number }
  | { kind: "severity"; severity: Severity; volume: number }
  | { kind: "eew"; intensity: IntensityLevel; volume: number };

export interface SoundDecision {
  request: SoundRequest;
  /** Console notes the choice produced on its way. */
  notes: string[];
}

const NONE: SoundRequest = { kind: "none" };

const TSUNAMI_CHOICES: ReadonlySet<NotificationSound> = new Set([
  "tsunami_advisory",
  "tsunami_warning",
  "major_tsunami_warning",
]);

export function isTsunamiChoice(choice: NotificationSound): boolean {
  return TSUNAMI_CHOICES.has(choice);
}

export function raisedVolume(volumePercent: number): number {
  return Math.max(volumePercent, RAISED_VOLUME_FLOOR);
}

/** A tsunami clip chosen by the user belongs to tsunami notifications only. */
function ignoresTsunamiChoice(candidate: NotificationCandidate, choice: NotificationSound): boolean {
  return candidate.type !== "tsunami" && isTsunamiChoice(choice);
}

/** The sound the user's choice and the candidate's target call for, at `volume`. */
function chosenSound(
  candidate: NotificationCandidate,
  volume: number,
  settings: NotificationSettings,
  notes: string[],
): SoundRequest {
  const choice = settings.selectedNotificationSound;
  const target = candidate.soundTarget;
  if (choice !== "default") {
    if (!ignoresTsunamiChoice(candidate, choice)) {
      return { kind: "choice", choice, severity: candidate.severity, target, volume };
    }
    notes.push(TSUNAMI_PRESET_IGNORED);
  }
  if (candidate.type === "tsunami") {
    const grade = target.tsunamiGrade;
    return grade !== null && isActiveTsunamiGrade(grade) ? { kind: "tsunami", grade, volume } : NONE;
  }
  if (typeof target.vibrationLevel === "number") return { kind: "vibration", level: target.vibrationLevel, volume };
  if (target.intensity !== null) return { kind: "intensity", intensity: target.intensity, volume };
  return { kind: "severity", severity: target.severity ?? candidate.severity, volume };
}

/** What `playNotificationSound` plays for a candidate under the settings. */
export function notificationSoundDecision(
  candidate: NotificationCandidate,
  settings: NotificationSettings,
): SoundDecision {
  const notes: string[] = [];
  const volume = settings.soundVolumePercent;
  const raised = raisedVolume(volume);
  const decide = (): SoundRequest => {
    switch (candidate.soundPolicy ?? "normal") {
      case "silent":
        return NONE;
      case "vibration_forced":
        // Shaking at home sounds behind its own switch alone.
        return settings.vibrationAlertSoundEnabled ? chosenSound(candidate, raised, settings, notes) : NONE;
      case "tsunami_forced": {
        const grade = candidate.soundTarget.tsunamiGrade;
        if (!settings.soundEnabled || !settings.tsunamiAlertSoundEnabled) return NONE;
        return grade !== null && isActiveTsunamiGrade(grade) ? { kind: "tsunami", grade, volume: raised } : NONE;
      }
      case "earthquake_early_warning": {
        if (!settings.soundEnabled || !settings.earthquakeEarlyWarningSoundEnabled) return NONE;
        const choice = settings.selectedNotificationSound;
        const intensity = candidate.soundTarget.intensity;
        if (choice === "default" || isTsunamiChoice(choice)) {
          if (intensity !== null) return { kind: "eew", intensity, volume: raised };
        }
        return chosenSound(candidate, raised, settings, notes);
      }
      default:
        return settings.soundEnabled ? chosenSound(candidate, volume, settings, notes) : NONE;
    }
  };
  return { request: decide(), notes };
}

// ---------------------------------------------------------------------------
// Explanation

export interface SoundSelection {
  selectedSound: string;
  selectedCharacterVoice: VoiceCatalogueKey | null;
  reason: string;
}

const TSUNAMI_CLIP_FILES: Readonly<Partial<Record<TsunamiGrade, string>>> = {
  tsunami_advisory: "tsunami-advisory.mp3",
  tsunami_warning: "tsunami-warning.mp3",
  major_tsunami_warning: "major-tsunami-warning.mp3",
};

const EEW_CLIP_FILE = "earthquake-early-warning.mp3";

export function characterVoiceActive(settings: NotificationSettings, displayMode: DisplayMode): boolean {
  return displayMode === "character" && settings.soundEnabled && settings.characterVoiceEnabled;
}

/**
 * What the choice logic selects, for logs and tests. It ignores the switches
 * and the "silent" policy: it says what would sound, not whether it does.
 */
export function explainSoundSelection(
  candidate: NotificationCandidate,
  settings: NotificationSettings,
  displayMode: DisplayMode,
): SoundSelection {
  const selectedCharacterVoice = characterVoiceActive(settings, displayMode) ? characterVoiceKey(candidate) : null;
  const explained = (selectedSound: string, reason: string): SoundSelection => ({
    selectedSound,
    selectedCharacterVoice,
    reason,
  });
  const choice = settings.selectedNotificationSound;
  const target = candidate.soundTarget;
  const policy = candidate.soundPolicy ?? "normal";
  const intensityOrSeverity = () =>
    target.intensity !== null ? `intensity:${target.intensity}` : `severity:${candidate.severity}`;

  if (policy === "tsunami_forced") {
    const grade = target.tsunamiGrade;
    const file = (grade !== null && TSUNAMI_CLIP_FILES[grade]) || "none";
    return explained(file, isActiveTsunamiGrade(grade) ? "active-tsunami-alert" : "blocked-inactive-tsunami");
  }
  if (ignoresTsunamiChoice(candidate, choice)) {
    const sound = policy === "earthquake_early_warning" ? EEW_CLIP_FILE : intensityOrSeverity();
    return explained(sound, "blocked-tsunami-preset-for-non-tsunami");
  }
  if (policy === "earthquake_early_warning") {
    return explained(choice === "default" ? EEW_CLIP_FILE : `preset:${choice}`, "earthquake-early-warning");
  }
  if (choice !== "default") return explained(`preset:${choice}`, "selected-preset");
  if (typeof target.vibrationLevel === "number") return explained("vibration-alert", "vibration");
  if (target.intensity !== null) return explained(`intensity:${target.intensity}`, "earthquake-intensity");
  return explained(`severity:${target.severity ?? candidate.severity}`, "severity-fallback");
}

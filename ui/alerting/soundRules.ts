// What each sound request plays, and at which volume. Pure: the engine turns
// a plan into audio.

import type { IntensityLevel, Severity, TsunamiGrade } from "../model/records";
import type { NotificationSound } from "../settings/settings";
import type { SoundTarget } from "./notificationCandidate";
import {
  EEW_STYLE_PATTERN,
  EMERGENCY_PATTERN,
  INTENSITY_PATTERNS,
  SEVERITY_PATTERNS,
  SIMPLE_PATTERN,
  SOFT_PATTERN,
  type TonePattern,
} from "./tonePatterns";

export const DEFAULT_VOLUME = 80;
/** Home-shaking alarms never play quieter than this, and are never muted. */
export const VIBRATION_MIN_VOLUME = 80;

/** Percent clamped to 0–100; a missing or non-finite volume is the default. 0 means muted. */
export function clampVolume(volume: number | undefined): number {
  if (volume === undefined || !Number.isFinite(volume)) return DEFAULT_VOLUME;
  return Math.min(100, Math.max(0, volume));
}

export function gainFactor(volume: number | undefined): number {
  return clampVolume(volume) / 100;
}

export const ALARM_CLIPS = {
  earthquakeEarlyWarning: "/sounds/earthquake-early-warning.mp3",
  intensity4: "/sounds/intensity-4.mp3",
  tsunamiAdvisory: "/sounds/tsunami-advisory.mp3",
  tsunamiWarning: "/sounds/tsunami-warning.mp3",
  majorTsunamiWarning: "/sounds/major-tsunami-warning.mp3",
} as const;

export type AlarmClipKey = keyof typeof ALARM_CLIPS;

export type SoundPlan =
  { kind: "clip"; path: string } | { kind: "tones"; pattern: TonePattern; minVolume?: number } | { kind: "nothing" };

const NOTHING: SoundPlan = { kind: "nothing" };
const clip = (key: AlarmClipKey): SoundPlan => ({ kind: "clip", path: ALARM_CLIPS[key] });
const tones = (pattern: TonePattern | undefined): SoundPlan => (pattern ? { kind: "tones", pattern } : NOTHING);

/** "3" and "4" ring the intensity-4 clip; every other level its pattern, Soft when it has none. */
export function intensityPlan(intensity: IntensityLevel): SoundPlan {
  if (intensity === "3" || intensity === "4") return clip("intensity4");
  return tones(INTENSITY_PATTERNS[intensity] ?? SOFT_PATTERN);
}

export function severityPlan(severity: Severity): SoundPlan {
  return tones(SEVERITY_PATTERNS[severity]);
}

/** The grades with an alarm clip; they double as the sound choices of the same name. */
const TSUNAMI_CLIPS = {
  tsunami_advisory: "tsunamiAdvisory",
  tsunami_warning: "tsunamiWarning",
  major_tsunami_warning: "majorTsunamiWarning",
} as const satisfies Partial<Record<TsunamiGrade, AlarmClipKey>>;

type ClipGrade = keyof typeof TSUNAMI_CLIPS;

function isClipGrade(value: string | null): value is ClipGrade {
  return value !== null && Object.prototype.hasOwnProperty.call(TSUNAMI_CLIPS, value);
}

export function tsunamiPlan(grade: TsunamiGrade | null): SoundPlan {
  return isClipGrade(grade) ? clip(TSUNAMI_CLIPS[grade]) : NOTHING;
}

export function vibrationPlan(vibrationLevel: number): SoundPlan {
  const pattern =
    vibrationLevel >= 3000
      ? EMERGENCY_PATTERN
      : vibrationLevel >= 2500
        ? SEVERITY_PATTERNS.critical
        : vibrationLevel >= 2000
          ? SEVERITY_PATTERNS.danger
          : vibrationLevel >= 1000
            ? SEVERITY_PATTERNS.warning
            : undefined;
  return pattern ? { kind: "tones", pattern, minVolume: VIBRATION_MIN_VOLUME } : NOTHING;
}

const EEW_CLIP_INTENSITIES: ReadonlySet<IntensityLevel> = new Set(["4", "5-", "5+", "6-", "6+", "7"]);

/** Forecast "4" or stronger rings the EEW alarm; anything weaker or unknown the EEW-style pattern. */
export function eewPlan(intensity: IntensityLevel): SoundPlan {
  return EEW_CLIP_INTENSITIES.has(intensity) ? clip("earthquakeEarlyWarning") : tones(EEW_STYLE_PATTERN);
}

/** The sound for a target when the user left the choice at "default". */
function defaultPlan(fallbackSeverity: Severity, target: SoundTarget | null): SoundPlan {
  if (target?.tsunamiGrade) return tsunamiPlan(target.tsunamiGrade);
  if (typeof target?.vibrationLevel === "number") return vibrationPlan(target.vibrationLevel);
  if (target?.intensity) return intensityPlan(target.intensity);
  return severityPlan(target?.severity ?? fallbackSeverity);
}

/** The user's sound choice for a target; a choice outside the list counts as "default". */
export function soundChoicePlan(
  choice: NotificationSound,
  fallbackSeverity: Severity,
  target: SoundTarget | null,
): SoundPlan {
  switch (choice) {
    case "earthquake_early_warning":
      return eewPlan(target?.intensity ?? "5-");
    case "earthquake_early_warning_alert":
      return clip("earthquakeEarlyWarning");
    case "intensity_4":
      return clip("intensity4");
    case "tsunami_advisory":
    case "tsunami_warning":
    case "major_tsunami_warning":
      return tsunamiPlan(choice);
    case "simple":
      return tones(SIMPLE_PATTERN);
    case "silent":
      return NOTHING;
    default:
      return defaultPlan(fallbackSeverity, target);
  }
}

/** The settings drawer's test: a warning-level intensity-4 target, with the grade of a tsunami choice. */
export function previewTarget(choice: NotificationSound): SoundTarget {
  return { severity: "warning", intensity: "4", tsunamiGrade: isClipGrade(choice) ? choice : null };
}

// Synthesized alert patterns: one per intensity, per severity and for the
// home-shaking levels. Volumes are peak gains before the user's volume.

import type { IntensityLevel, Severity } from "../model/records";

export type ToneWaveform = "sine" | "triangle" | "square" | "sawtooth";

export interface ToneStep {
  /** Hz at the start of the note. */
  frequency: number;
  /** Hz reached at the end by a linear glide; no glide when absent. */
  endFrequency?: number;
  durationMs: number;
  /** Silence after the note. */
  gapMs: number;
  /** "sine" when absent. */
  type?: ToneWaveform;
  /** Peak gain; DEFAULT_STEP_VOLUME when absent. */
  volume?: number;
}

export type TonePattern = readonly ToneStep[];

export const DEFAULT_STEP_VOLUME = 0.08;
export const LOUD_STEP_VOLUME = 0.12;

function step(
  frequency: number | readonly [number, number],
  durationMs: number,
  gapMs: number,
  type: ToneWaveform,
  volume: number,
): ToneStep {
  if (typeof frequency === "number") return { frequency, durationMs, gapMs, type, volume };
  return { frequency: frequency[0], endFrequency: frequency[1], durationMs, gapMs, type, volume };
}

const LOUD = LOUD_STEP_VOLUME;

export const SOFT_PATTERN: TonePattern = [step(620, 120, 0, "sine", 0.045)];

export const SIMPLE_PATTERN: TonePattern = [step(660, 95, 55, "sine", 0.043), step(820, 130, 0, "sine", 0.046)];

const INTENSITY_4: TonePattern = [
  step(820, 80, 52, "triangle", 0.06),
  step(820, 80, 52, "triangle", 0.06),
  step(900, 120, 0, "triangle", 0.065),
];

const INTENSITY_5_LOWER: TonePattern = [
  step(880, 95, 60, "square", 0.065),
  step(880, 95, 60, "square", 0.065),
  step(880, 95, 60, "square", 0.065),
  step(1040, 210, 0, "triangle", 0.072),
];

const INTENSITY_5_UPPER: TonePattern = [
  step(900, 95, 55, "square", 0.068),
  step(900, 95, 55, "square", 0.068),
  step(980, 95, 55, "square", 0.072),
  step(1120, 230, 0, "triangle", 0.076),
];

const INTENSITY_6_LOWER: TonePattern = [
  step(230, 240, 70, "sawtooth", 0.072),
  step(980, 120, 70, "square", 0.075),
  step(230, 240, 70, "sawtooth", 0.072),
  step(980, 140, 0, "square", 0.075),
];

const INTENSITY_6_UPPER: TonePattern = [
  step(210, 260, 65, "sawtooth", 0.076),
  step(1040, 130, 65, "square", LOUD),
  step(210, 260, 65, "sawtooth", 0.076),
  step(1040, 150, 0, "square", LOUD),
];

const INTENSITY_7: TonePattern = [
  step([980, 520], 180, 35, "sawtooth", LOUD),
  step([520, 1060], 180, 35, "sawtooth", LOUD),
  step([1040, 540], 180, 35, "sawtooth", LOUD),
  step([540, 1120], 180, 35, "sawtooth", LOUD),
  step([1120, 560], 220, 0, "sawtooth", LOUD),
];

export const EMERGENCY_PATTERN: TonePattern = [
  ...INTENSITY_7,
  step(280, 180, 45, "sawtooth", LOUD),
  step([1180, 620], 220, 45, "sawtooth", LOUD),
  step([620, 1180], 220, 0, "sawtooth", LOUD),
];

export const EEW_STYLE_PATTERN: TonePattern = [
  step([980, 780], 95, 55, "triangle", 0.062),
  step([980, 780], 95, 55, "triangle", 0.062),
  step(1180, 150, 0, "triangle", 0.066),
];

/** Intensities "3" and "4" have no entry: they play the intensity-4 clip. */
export const INTENSITY_PATTERNS: Readonly<Partial<Record<IntensityLevel, TonePattern>>> = {
  "0": SOFT_PATTERN,
  "1": SOFT_PATTERN,
  "2": SOFT_PATTERN,
  unknown: SOFT_PATTERN,
  "5-": INTENSITY_5_LOWER,
  "5+": INTENSITY_5_UPPER,
  "6-": INTENSITY_6_LOWER,
  "6+": INTENSITY_6_UPPER,
  "7": INTENSITY_7,
};

/** Only these four severities have a pattern. */
export const SEVERITY_PATTERNS: Readonly<Partial<Record<Severity, TonePattern>>> = {
  info: SOFT_PATTERN,
  warning: INTENSITY_4,
  danger: INTENSITY_5_LOWER,
  critical: INTENSITY_7,
};

/** Sounding time of a pattern: every note and every gap. */
export function patternLengthMs(pattern: TonePattern): number {
  return pattern.reduce((sum, s) => sum + s.durationMs + s.gapMs, 0);
}

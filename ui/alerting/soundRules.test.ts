import { describe, expect, it } from "vitest";
import type { IntensityLevel, Severity, TsunamiGrade } from "../model/records";
import type { NotificationSound } from "../settings/settings";
import type { SoundTarget } from "./notificationCandidate";
import {
  ALARM_CLIPS,
  clampVolume,
  eewPlan,
  gainFactor,
  intensityPlan,
  previewTarget,
  severityPlan,
  soundChoicePlan,
  tsunamiPlan,
  vibrationPlan,
  type SoundPlan,
} from "./soundRules";
import {
  EEW_STYLE_PATTERN,
  EMERGENCY_PATTERN,
  INTENSITY_PATTERNS,
  SEVERITY_PATTERNS,
  SIMPLE_PATTERN,
  SOFT_PATTERN,
  patternLengthMs,
  type TonePattern,
} from "./tonePatterns";

const PATTERN_NAMES = new Map<TonePattern | undefined, string>([
  [SOFT_PATTERN, "soft"],
  [SIMPLE_PATTERN, "simple"],
  [SEVERITY_PATTERNS.warning, "intensity 4"],
  [INTENSITY_PATTERNS["5-"], "intensity 5-"],
  [INTENSITY_PATTERNS["5+"], "intensity 5+"],
  [INTENSITY_PATTERNS["6-"], "intensity 6-"],
  [INTENSITY_PATTERNS["6+"], "intensity 6+"],
  [INTENSITY_PATTERNS["7"], "intensity 7"],
  [EMERGENCY_PATTERN, "emergency"],
  [EEW_STYLE_PATTERN, "eew-style"],
]);

/** "intensity-4.mp3", "soft", "emergency ≥80" or "nothing". */
function named(plan: SoundPlan): string {
  if (plan.kind === "nothing") return "nothing";
  if (plan.kind === "clip") return plan.path.replace("/sounds/", "");
  const name = PATTERN_NAMES.get(plan.pattern) ?? "an unnamed pattern";
  return plan.minVolume ? `${name} ≥${plan.minVolume}` : name;
}

describe("volume", () => {
  it.each<[number | undefined, number]>([
    [80, 80],
    [0, 0],
    [-5, 0],
    [150, 100],
    [42.6, 42.6],
    [Number.NaN, 80],
    [Number.POSITIVE_INFINITY, 80],
    [undefined, 80],
  ])("%s percent is clamped to %s", (volume, clamped) => {
    expect(clampVolume(volume)).toBe(clamped);
    expect(gainFactor(volume)).toBe(clamped / 100);
  });
});

describe("tone patterns", () => {
  it.each<[string, TonePattern | undefined, number]>([
    ["soft", SOFT_PATTERN, 120],
    ["simple", SIMPLE_PATTERN, 280],
    ["intensity 4", SEVERITY_PATTERNS.warning, 384],
    ["intensity 5-", INTENSITY_PATTERNS["5-"], 675],
    ["intensity 5+", INTENSITY_PATTERNS["5+"], 680],
    ["intensity 6-", INTENSITY_PATTERNS["6-"], 950],
    ["intensity 6+", INTENSITY_PATTERNS["6+"], 995],
    ["intensity 7", INTENSITY_PATTERNS["7"], 1080],
    ["emergency", EMERGENCY_PATTERN, 1790],
    ["eew-style", EEW_STYLE_PATTERN, 450],
  ])("%s lasts %i ms", (_, pattern, length) => {
    expect(patternLengthMs(pattern!)).toBe(length);
  });

  it.each<[string, TonePattern | undefined, number, object]>([
    ["soft", SOFT_PATTERN, 0, { frequency: 620, durationMs: 120, gapMs: 0, type: "sine", volume: 0.045 }],
    ["simple", SIMPLE_PATTERN, 1, { frequency: 820, durationMs: 130, gapMs: 0, type: "sine", volume: 0.046 }],
    ["intensity 4", SEVERITY_PATTERNS.warning, 2, { frequency: 900, durationMs: 120, type: "triangle", volume: 0.065 }],
    ["intensity 5-", INTENSITY_PATTERNS["5-"], 2, { frequency: 880, gapMs: 60, type: "square", volume: 0.065 }],
    [
      "intensity 5-",
      INTENSITY_PATTERNS["5-"],
      3,
      { frequency: 1040, durationMs: 210, type: "triangle", volume: 0.072 },
    ],
    ["intensity 5+", INTENSITY_PATTERNS["5+"], 2, { frequency: 980, durationMs: 95, type: "square", volume: 0.072 }],
    ["intensity 6-", INTENSITY_PATTERNS["6-"], 0, { frequency: 230, durationMs: 240, gapMs: 70, type: "sawtooth" }],
    ["intensity 6+", INTENSITY_PATTERNS["6+"], 3, { frequency: 1040, durationMs: 150, type: "square", volume: 0.12 }],
    ["intensity 7", INTENSITY_PATTERNS["7"], 2, { frequency: 1040, endFrequency: 540, durationMs: 180, gapMs: 35 }],
    ["intensity 7", INTENSITY_PATTERNS["7"], 4, { frequency: 1120, endFrequency: 560, durationMs: 220, gapMs: 0 }],
    ["emergency", EMERGENCY_PATTERN, 5, { frequency: 280, durationMs: 180, gapMs: 45, type: "sawtooth", volume: 0.12 }],
    ["emergency", EMERGENCY_PATTERN, 7, { frequency: 620, endFrequency: 1180, durationMs: 220, gapMs: 0 }],
    ["eew-style", EEW_STYLE_PATTERN, 1, { frequency: 980, endFrequency: 780, durationMs: 95, type: "triangle" }],
  ])("%s step %i is %o", (_, pattern, index, step) => {
    expect(pattern![index]).toMatchObject(step);
  });

  it("glide only where a glide is written", () => {
    expect(SOFT_PATTERN[0].endFrequency).toBeUndefined();
    expect(EMERGENCY_PATTERN[5].endFrequency).toBeUndefined();
    expect(EEW_STYLE_PATTERN[2].endFrequency).toBeUndefined();
  });
});

describe("what each request plays", () => {
  it.each<[IntensityLevel, string]>([
    ["0", "soft"],
    ["1", "soft"],
    ["2", "soft"],
    ["unknown", "soft"],
    ["3", "intensity-4.mp3"],
    ["4", "intensity-4.mp3"],
    ["5-", "intensity 5-"],
    ["5+", "intensity 5+"],
    ["6-", "intensity 6-"],
    ["6+", "intensity 6+"],
    ["7", "intensity 7"],
  ])("intensity %s: %s", (intensity, sound) => {
    expect(named(intensityPlan(intensity))).toBe(sound);
  });

  it.each<[Severity, string]>([
    ["info", "soft"],
    ["warning", "intensity 4"],
    ["danger", "intensity 5-"],
    ["critical", "intensity 7"],
    ["none", "nothing"],
    ["advisory", "nothing"],
    ["emergency", "nothing"],
  ])("severity %s: %s", (severity, sound) => {
    expect(named(severityPlan(severity))).toBe(sound);
  });

  it.each<[TsunamiGrade | null, string]>([
    ["tsunami_advisory", "tsunami-advisory.mp3"],
    ["tsunami_warning", "tsunami-warning.mp3"],
    ["major_tsunami_warning", "major-tsunami-warning.mp3"],
    ["cleared", "nothing"],
    ["forecast", "nothing"],
    ["none", "nothing"],
    ["unknown", "nothing"],
    [null, "nothing"],
  ])("tsunami grade %s: %s", (grade, sound) => {
    expect(named(tsunamiPlan(grade))).toBe(sound);
  });

  it.each<[number, string]>([
    [5000, "emergency ≥80"],
    [3000, "emergency ≥80"],
    [2999, "intensity 7 ≥80"],
    [2500, "intensity 7 ≥80"],
    [2499, "intensity 5- ≥80"],
    [2000, "intensity 5- ≥80"],
    [1999, "intensity 4 ≥80"],
    [1000, "intensity 4 ≥80"],
    [999, "nothing"],
    [0, "nothing"],
    [Number.NaN, "nothing"],
  ])("vibration level %s: %s", (level, sound) => {
    expect(named(vibrationPlan(level))).toBe(sound);
  });

  it.each<[IntensityLevel, string]>([
    ["unknown", "eew-style"],
    ["0", "eew-style"],
    ["3", "eew-style"],
    ["4", "earthquake-early-warning.mp3"],
    ["5-", "earthquake-early-warning.mp3"],
    ["5+", "earthquake-early-warning.mp3"],
    ["6-", "earthquake-early-warning.mp3"],
    ["6+", "earthquake-early-warning.mp3"],
    ["7", "earthquake-early-warning.mp3"],
  ])("EEW forecast %s: %s", (intensity, sound) => {
    expect(named(eewPlan(intensity))).toBe(sound);
  });
});

describe("the user's sound choice", () => {
  const target = (fields: Partial<SoundTarget>): SoundTarget => ({
    severity: "warning",
    intensity: null,
    tsunamiGrade: null,
    ...fields,
  });

  it.each<[string, NotificationSound, Severity, SoundTarget | null, string]>([
    [
      "a tsunami grade first",
      "default",
      "info",
      target({ tsunamiGrade: "tsunami_warning", intensity: "7" }),
      "tsunami-warning.mp3",
    ],
    [
      "an inactive grade plays nothing",
      "default",
      "info",
      target({ tsunamiGrade: "cleared", intensity: "7" }),
      "nothing",
    ],
    ["then a vibration level", "default", "info", target({ vibrationLevel: 2100, intensity: "3" }), "intensity 5- ≥80"],
    ["level 0 is still a level", "default", "info", target({ vibrationLevel: 0, intensity: "3" }), "nothing"],
    ["then the intensity", "default", "info", target({ intensity: "3" }), "intensity-4.mp3"],
    ["then the target's severity", "default", "info", target({ severity: "critical" }), "intensity 7"],
    ["no target: the fallback severity", "default", "danger", null, "intensity 5-"],
    [
      "EEW-style with the target's intensity",
      "earthquake_early_warning",
      "info",
      target({ intensity: "2" }),
      "eew-style",
    ],
    [
      "EEW-style of a strong forecast",
      "earthquake_early_warning",
      "info",
      target({ intensity: "6+" }),
      "earthquake-early-warning.mp3",
    ],
    [
      "EEW-style without intensity counts as 5-",
      "earthquake_early_warning",
      "info",
      null,
      "earthquake-early-warning.mp3",
    ],
    ["EEW alarm", "earthquake_early_warning_alert", "info", target({ intensity: "1" }), "earthquake-early-warning.mp3"],
    ["intensity-4 chime", "intensity_4", "info", null, "intensity-4.mp3"],
    ["tsunami advisory", "tsunami_advisory", "info", target({ intensity: "7" }), "tsunami-advisory.mp3"],
    ["tsunami warning", "tsunami_warning", "info", null, "tsunami-warning.mp3"],
    ["major tsunami warning", "major_tsunami_warning", "info", null, "major-tsunami-warning.mp3"],
    ["simple", "simple", "critical", target({ intensity: "7" }), "simple"],
    ["silent", "silent", "critical", target({ intensity: "7" }), "nothing"],
    ["a choice outside the list", "chime" as NotificationSound, "info", target({ intensity: "4" }), "intensity-4.mp3"],
  ])("%s (%s)", (_, choice, fallback, soundTarget, sound) => {
    expect(named(soundChoicePlan(choice, fallback, soundTarget))).toBe(sound);
  });

  // The drawer's test button: "default" rings the intensity-4 chime, "earthquake_early_warning" the EEW alarm.
  it.each<[NotificationSound, string]>([
    ["default", "intensity-4.mp3"],
    ["earthquake_early_warning", "earthquake-early-warning.mp3"],
    ["earthquake_early_warning_alert", "earthquake-early-warning.mp3"],
    ["intensity_4", "intensity-4.mp3"],
    ["tsunami_advisory", "tsunami-advisory.mp3"],
    ["tsunami_warning", "tsunami-warning.mp3"],
    ["major_tsunami_warning", "major-tsunami-warning.mp3"],
    ["simple", "simple"],
    ["silent", "nothing"],
  ])("the preview of %s plays %s", (choice, sound) => {
    expect(named(soundChoicePlan(choice, "warning", previewTarget(choice)))).toBe(sound);
  });

  it("names the five alarm clips under /sounds/", () => {
    expect(Object.values(ALARM_CLIPS).sort()).toEqual([
      "/sounds/earthquake-early-warning.mp3",
      "/sounds/intensity-4.mp3",
      "/sounds/major-tsunami-warning.mp3",
      "/sounds/tsunami-advisory.mp3",
      "/sounds/tsunami-warning.mp3",
    ]);
  });
});

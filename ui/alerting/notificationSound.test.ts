import { describe, expect, it } from "vitest";
import { defaultNotificationSettings, type NotificationSettings } from "../settings/settings";
import type { NotificationCandidate, SoundPolicy, SoundTarget } from "./notificationCandidate";
import { TSUNAMI_PRESET_IGNORED, explainSoundSelection, notificationSoundDecision } from "./notificationSound";

const settings = (change: Partial<NotificationSettings> = {}): NotificationSettings => ({
  ...defaultNotificationSettings(),
  soundVolumePercent: 30,
  ...change,
});

function candidate(
  type: NotificationCandidate["type"],
  soundPolicy: SoundPolicy,
  target: Partial<SoundTarget> = {},
  change: Partial<NotificationCandidate> = {},
): NotificationCandidate {
  return {
    id: "notify-x",
    dedupeKey: "k",
    type,
    severity: target.severity ?? "warning",
    soundTarget: { severity: "warning", intensity: null, tsunamiGrade: null, ...target },
    soundPolicy,
    title: "t",
    body: "b",
    occurredAt: "2026-06-08T09:00:00+09:00",
    source: "p2p_quake",
    relatedEventId: "r",
    ...change,
  };
}

const eew = (intensity: SoundTarget["intensity"]) =>
  candidate(
    "earthquake",
    "earthquake_early_warning",
    { intensity, severity: "danger" },
    { characterVoiceEarthquakeKind: "eew" },
  );
const report = (intensity: SoundTarget["intensity"]) => candidate("earthquake", "normal", { intensity });
const vibration = (level: number) =>
  candidate("vibration", "vibration_forced", { vibrationLevel: level, severity: "danger" });
const tsunami = (grade: SoundTarget["tsunamiGrade"]) =>
  candidate("tsunami", "tsunami_forced", { tsunamiGrade: grade, severity: "critical" });
const world = () => candidate("world_earthquake", "normal", { severity: "danger" });

describe("notificationSoundDecision", () => {
  it.each<[string, NotificationCandidate, Partial<NotificationSettings>, unknown]>([
    ["an EEW of forecast 5- rings the EEW alarm, raised", eew("5-"), {}, { kind: "eew", intensity: "5-", volume: 80 }],
    [
      "raised means at least 80, louder stays louder",
      eew("5-"),
      { soundVolumePercent: 95 },
      { kind: "eew", intensity: "5-", volume: 95 },
    ],
    ["an EEW without its switch is silent", eew("5-"), { earthquakeEarlyWarningSoundEnabled: false }, { kind: "none" }],
    [
      "an EEW with a chosen preset plays the preset, raised",
      eew("5-"),
      { selectedNotificationSound: "simple" },
      { kind: "choice", choice: "simple", severity: "danger", volume: 80 },
    ],
    [
      "an EEW with a tsunami preset still rings the EEW alarm",
      eew("6-"),
      { selectedNotificationSound: "tsunami_warning" },
      { kind: "eew", intensity: "6-", volume: 80 },
    ],
    [
      "a report of intensity 3 plays its intensity sound",
      report("3"),
      {},
      { kind: "intensity", intensity: "3", volume: 30 },
    ],
    [
      "a tsunami preset on an earthquake is ignored",
      report("3"),
      { selectedNotificationSound: "major_tsunami_warning" },
      { kind: "intensity", intensity: "3", volume: 30 },
    ],
    ["a report with sound off is silent", report("3"), { soundEnabled: false }, { kind: "none" }],
    [
      "shaking at home with the Simple preset plays it, raised",
      vibration(2200),
      { selectedNotificationSound: "simple" },
      { kind: "choice", choice: "simple", volume: 80 },
    ],
    [
      "shaking at home sounds even with sound off",
      vibration(2200),
      { soundEnabled: false },
      { kind: "vibration", level: 2200, volume: 80 },
    ],
    [
      "shaking at home without its own switch is silent",
      vibration(2200),
      { vibrationAlertSoundEnabled: false },
      { kind: "none" },
    ],
    [
      "a tsunami plays its grade's clip whatever the preset",
      tsunami("major_tsunami_warning"),
      { selectedNotificationSound: "simple" },
      { kind: "tsunami", grade: "major_tsunami_warning", volume: 80 },
    ],
    ["a tsunami with sound off is silent", tsunami("tsunami_warning"), { soundEnabled: false }, { kind: "none" }],
    [
      "a tsunami without its switch is silent",
      tsunami("tsunami_warning"),
      { tsunamiAlertSoundEnabled: false },
      { kind: "none" },
    ],
    ["a cleared grade plays nothing", tsunami("cleared"), {}, { kind: "none" }],
    ["an overseas earthquake plays its severity", world(), {}, { kind: "severity", severity: "danger", volume: 30 }],
    ["a silent policy plays nothing", candidate("earthquake", "silent", { intensity: "4" }), {}, { kind: "none" }],
  ])("%s", (_, given, change, request) => {
    expect(notificationSoundDecision(given, settings(change)).request).toMatchObject(request as object);
  });

  it("notes an ignored tsunami preset, and only then", () => {
    const tsunamiPreset = settings({ selectedNotificationSound: "tsunami_advisory" });
    expect(notificationSoundDecision(report("3"), tsunamiPreset).notes).toEqual([TSUNAMI_PRESET_IGNORED]);
    expect(notificationSoundDecision(tsunami("tsunami_advisory"), tsunamiPreset).notes).toEqual([]);
    expect(notificationSoundDecision(report("3"), settings()).notes).toEqual([]);
  });
});

describe("explainSoundSelection", () => {
  it.each<[string, NotificationCandidate, Partial<NotificationSettings>, string, string]>([
    ["an active tsunami", tsunami("tsunami_warning"), {}, "tsunami-warning.mp3", "active-tsunami-alert"],
    ["a cleared bulletin", tsunami("cleared"), {}, "none", "blocked-inactive-tsunami"],
    [
      "a tsunami preset on an EEW",
      eew("5-"),
      { selectedNotificationSound: "tsunami_advisory" },
      "earthquake-early-warning.mp3",
      "blocked-tsunami-preset-for-non-tsunami",
    ],
    [
      "a tsunami preset on a report",
      report("3"),
      { selectedNotificationSound: "tsunami_advisory" },
      "intensity:3",
      "blocked-tsunami-preset-for-non-tsunami",
    ],
    [
      "a tsunami preset on an overseas earthquake",
      world(),
      { selectedNotificationSound: "tsunami_advisory" },
      "severity:danger",
      "blocked-tsunami-preset-for-non-tsunami",
    ],
    ["an EEW", eew("5-"), {}, "earthquake-early-warning.mp3", "earthquake-early-warning"],
    [
      "an EEW with a preset",
      eew("5-"),
      { selectedNotificationSound: "simple" },
      "preset:simple",
      "earthquake-early-warning",
    ],
    ["a preset", report("3"), { selectedNotificationSound: "intensity_4" }, "preset:intensity_4", "selected-preset"],
    ["shaking at home", vibration(1200), {}, "vibration-alert", "vibration"],
    ["a report", report("2"), {}, "intensity:2", "earthquake-intensity"],
    ["an overseas earthquake", world(), {}, "severity:danger", "severity-fallback"],
    // The explanation says what the choice selects, not whether it sounds.
    [
      "a silent cancellation",
      candidate("earthquake", "silent", { severity: "info" }),
      { soundEnabled: false },
      "severity:info",
      "severity-fallback",
    ],
  ])("%s", (_, given, change, selectedSound, reason) => {
    expect(explainSoundSelection(given, settings(change), "normal")).toEqual({
      selectedSound,
      selectedCharacterVoice: null,
      reason,
    });
  });

  it.each<[string, NotificationCandidate, Partial<NotificationSettings>, string | null]>([
    ["an EEW", eew("5-"), {}, "intensity4OrMore"],
    ["a weak report", report("2"), {}, "earthquakeInfo"],
    ["a tsunami warning", tsunami("tsunami_warning"), {}, "tsunamiWarning"],
    ["shaking at home", vibration(1200), {}, null],
    ["voice switched off", eew("5-"), { characterVoiceEnabled: false }, null],
    ["sound switched off", eew("5-"), { soundEnabled: false }, null],
  ])("the character voice in character mode: %s", (_, given, change, voice) => {
    expect(explainSoundSelection(given, settings(change), "character").selectedCharacterVoice).toBe(voice);
  });
});

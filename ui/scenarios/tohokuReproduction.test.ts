import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { failed, SENT, type PlaybackResult } from "../alerting/playbackResult";
import { defaultNotificationSettings, type DisplayMode, type NotificationSettings } from "../settings/settings";
import { TohokuReproduction } from "./tohokuReproduction";
import { consoleRecords } from "../../tests/support/consoleRecords";

beforeEach(() => {
  vi.useFakeTimers({ now: Date.UTC(2026, 5, 12, 3, 0, 0) });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function reproduction(
  options: {
    displayMode?: DisplayMode;
    settings?: Partial<NotificationSettings>;
    sound?: PlaybackResult;
    selectedId?: string | null;
  } = {},
) {
  const played: string[] = [];
  const selections: (string | null)[] = [];
  let selectedId = options.selectedId ?? null;
  const settings = { ...defaultNotificationSettings(), soundVolumePercent: 60, ...options.settings };
  const test = new TohokuReproduction({
    notificationSettings: () => settings,
    displayMode: () => options.displayMode ?? "character",
    selectedId: () => selectedId,
    select: (id) => {
      selections.push(id);
      selectedId = id;
    },
    firstFeedId: () => "feed-top",
    playSoundChoice: async (choice, severity, volume, target) => {
      played.push(`alarm:${choice}:${severity}:${volume}:${target.intensity}:${target.tsunamiGrade}`);
      return options.sound ?? SENT;
    },
    playCatalogueVoice: (key, volume) => {
      played.push(`voice:${key}:${volume}`);
      return SENT;
    },
  });
  return { test, played, selections, pick: (id: string) => (selectedId = id) };
}

describe("3.11 reproduction", () => {
  it("runs waiting → earthquake at 10 s → bulletin 3 s later, with alarms and voices", async () => {
    const { test, played, selections } = reproduction();
    test.toggle();
    expect(test.getSnapshot()).toEqual({ status: "waiting", earthquake: null, tsunami: null });
    expect(selections).toEqual([null]);
    await vi.advanceTimersByTimeAsync(9999);
    expect(test.getSnapshot().earthquake).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(test.getSnapshot()).toMatchObject({ status: "active", earthquake: { id: "test-20110311-tohoku" } });
    expect(test.getSnapshot().earthquake?.waveOriginAt).toBe(new Date().toISOString());
    expect(selections).toEqual([null, "test-20110311-tohoku"]);
    await vi.advanceTimersByTimeAsync(3000);
    const { earthquake, tsunami } = test.getSnapshot();
    expect(tsunami?.id).toBe("test-20110311-tsunami-major-warning");
    expect(earthquake?.tsunamiStatus).toBe("major_tsunami_warning");
    expect(played).toEqual([
      "voice:testStart:60",
      "alarm:earthquake_early_warning_alert:critical:60:7:null",
      "voice:intensity4OrMore:60",
      "alarm:major_tsunami_warning:critical:60:null:major_tsunami_warning",
      "voice:majorTsunamiWarning:60",
    ]);
    test.toggle();
    expect(test.getSnapshot()).toEqual({ status: "idle", earthquake: null, tsunami: null });
    expect(played.at(-1)).toBe("voice:testEnd:60");
    // The test earthquake was selected: the feed's top record takes over.
    expect(selections.at(-1)).toBe("feed-top");
  });

  it("stopped while waiting: no alarm, only the end voice, back to idle", async () => {
    const { test, played } = reproduction();
    test.toggle();
    await vi.advanceTimersByTimeAsync(5000);
    test.toggle();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(played).toEqual(["voice:testStart:60", "voice:testEnd:60"]);
    expect(test.getSnapshot().status).toBe("idle");
  });

  it("stopped between the earthquake and the bulletin: the bulletin never comes; a user pick is kept", async () => {
    const { test, played, selections, pick } = reproduction();
    test.toggle();
    await vi.advanceTimersByTimeAsync(11_000);
    pick("user-choice");
    test.toggle();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(test.getSnapshot().tsunami).toBeNull();
    expect(played.some((entry) => entry.startsWith("alarm:major_tsunami_warning"))).toBe(false);
    expect(selections.at(-1)).toBe("test-20110311-tohoku");
  });

  it.each([
    ["normal mode: alarms, no voice", { displayMode: "normal" as const }, 2, 0],
    ["sound switched off: alarms still play, no voice", { settings: { soundEnabled: false } }, 2, 0],
    ["character voice off", { settings: { characterVoiceEnabled: false } }, 2, 0],
    ["character mode, everything on", {}, 2, 4],
  ])("%s", async (_title, options, alarms, voices) => {
    const { test, played } = reproduction(options);
    test.toggle();
    await vi.advanceTimersByTimeAsync(13_000);
    test.toggle();
    expect(played.filter((entry) => entry.startsWith("alarm:"))).toHaveLength(alarms);
    expect(played.filter((entry) => entry.startsWith("voice:"))).toHaveLength(voices);
  });

  it("a failing alarm warns and skips its voice; the test goes on", async () => {
    const { test, played } = reproduction({ sound: failed("decode error") });
    test.toggle();
    await vi.advanceTimersByTimeAsync(13_000);
    expect(consoleRecords(vi.mocked(console.warn))).toContainEqual(["[scenario-test]", { message: "decode error" }]);
    expect(test.getSnapshot().tsunami).not.toBeNull();
    expect(played.filter((entry) => entry.startsWith("voice:"))).toEqual(["voice:testStart:60"]);
  });

  it("dispose cancels the pending steps silently", async () => {
    const { test, played } = reproduction();
    test.toggle();
    test.dispose();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(played).toEqual(["voice:testStart:60"]);
    expect(test.getSnapshot().status).toBe("idle");
  });
});

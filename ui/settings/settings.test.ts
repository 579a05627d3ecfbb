import { describe, expect, it } from "vitest";
import { defaultSettings, normalizeSettings, type AppSettings } from "./settings";

const stored = (notifications: Record<string, unknown>, version?: unknown): unknown =>
  version === undefined ? { notifications } : { version, notifications };

const notificationsOf = (value: unknown) => normalizeSettings(value).notifications;
const displayOf = (display: unknown) => normalizeSettings({ version: 3, display }).display;

describe("normalizeSettings", () => {
  it("fills every default, and gives the defaults back unchanged, in their key order", () => {
    const defaults = defaultSettings();
    expect(normalizeSettings({})).toEqual(defaults);
    const stored = JSON.parse(JSON.stringify(defaults));
    expect(JSON.stringify(normalizeSettings(stored))).toBe(JSON.stringify(defaults));
  });

  it.each([null, undefined, [], [1, 2], 42, "text", true])("reads %j as an empty record", (value) => {
    expect(normalizeSettings(value)).toEqual(defaultSettings());
  });

  it("keeps valid values and drops fields it does not know", () => {
    const custom: AppSettings = {
      version: 3,
      notifications: {
        ...defaultSettings().notifications,
        notificationsEnabled: false,
        earthquakeIntensityThreshold: "unknown",
        worldMagnitudeThreshold: 6.5,
        selectedNotificationSound: "silent",
        soundVolumePercent: 35,
      },
      display: {
        displayMode: "character",
        characterStyle: "black",
        showPWaveCircle: false,
        showSWaveCircle: true,
        homeLocation: { id: "user-home", label: "自宅", address: "東京都", latitude: 35.6, longitude: 139.7 },
        hideOnClose: false,
      },
    };
    const withExtras = {
      ...custom,
      legacyTheme: "blue",
      notifications: { ...custom.notifications, oldField: 1 },
      display: { ...custom.display, zoom: 4 },
    };
    expect(normalizeSettings(withExtras)).toEqual(custom);
  });
});

describe("migration of the old volume default", () => {
  it.each<[string, unknown, unknown, number]>([
    ["version 1 with 35", 1, 35, 80],
    ["version 2 with 35", 2, 35, 35],
    ["version 3 with 35", 3, 35, 35],
    ["no version with 35", undefined, 35, 80],
    ["version 1 with 36", 1, 36, 36],
    ["version 1 with the text 35 (type rule)", 1, "35", 80],
    ["version 1.4 rounds to 1", 1.4, 35, 80],
    ["version 1.5 rounds to 2", 1.5, 35, 35],
    ["a text version counts as 0", "2", 35, 80],
    ["a version above 3 is clamped", 7, 35, 35],
    ["a negative version is clamped to 0", -4, 35, 80],
    ["a non-finite version counts as 0", Number.POSITIVE_INFINITY, 35, 80],
  ])("%s → %i", (_name, version, volume, expected) => {
    expect(notificationsOf(stored({ soundVolumePercent: volume }, version)).soundVolumePercent).toBe(expected);
  });
});

describe("field rules", () => {
  it.each<[string, unknown, unknown]>([
    ["soundVolumePercent", 150, 100],
    ["soundVolumePercent", -5, 0],
    ["soundVolumePercent", 42.6, 43],
    ["soundVolumePercent", 42.5, 43],
    ["soundVolumePercent", "80", 80],
    ["soundVolumePercent", Number.NaN, 80],
    ["dedupeMinutes", 0, 1],
    ["dedupeMinutes", 500, 180],
    ["dedupeMinutes", 2.5, 3],
    ["dedupeMinutes", "5", 10],
    ["worldMagnitudeThreshold", 12, 10],
    ["worldMagnitudeThreshold", 6.5, 6.5],
    ["worldMagnitudeThreshold", -1, 0],
    ["worldMagnitudeThreshold", "7", 6],
    ["worldMagnitudeThreshold", Number.NEGATIVE_INFINITY, 6],
    ["earthquakeIntensityThreshold", "5弱", "2"],
    ["earthquakeIntensityThreshold", "unknown", "unknown"],
    ["strongEarthquakeThreshold", "6+", "6+"],
    ["strongEarthquakeThreshold", 5, "5-"],
    ["selectedNotificationSound", "loud", "default"],
    ["selectedNotificationSound", "major_tsunami_warning", "major_tsunami_warning"],
    ["soundEnabled", "false", true],
    ["soundEnabled", 0, true],
    ["soundEnabled", false, false],
    ["popupEnabled", null, true],
  ])("%s %j → %j", (key, value, expected) => {
    const notifications = notificationsOf(stored({ [key]: value }, 3)) as unknown as Record<string, unknown>;
    expect(notifications[key]).toEqual(expected);
  });

  it.each<[string, unknown, unknown]>([
    ["displayMode", "kids", "normal"],
    ["displayMode", "character", "character"],
    ["characterStyle", "white", "sakura"],
    ["characterStyle", "black", "black"],
    ["showSWaveCircle", "no", true],
  ])("display %s %j → %j", (key, value, expected) => {
    expect((displayOf({ [key]: value }) as unknown as Record<string, unknown>)[key]).toEqual(expected);
  });

  it("keeps the other settings when some fields have the wrong type", () => {
    const settings = normalizeSettings({
      version: 3,
      notifications: { soundEnabled: "yes", soundVolumePercent: 55, notifyTsunami: false },
      display: { characterStyle: 7, showPWaveCircle: false },
    });
    expect(settings.notifications).toMatchObject({ soundEnabled: true, soundVolumePercent: 55, notifyTsunami: false });
    expect(settings.display).toMatchObject({ characterStyle: "sakura", showPWaveCircle: false });
  });
});

describe("home point", () => {
  it.each<[string, unknown, unknown]>([
    ["a latitude given as text", { latitude: "35", longitude: 139 }, null],
    ["a non-finite coordinate", { latitude: Number.NaN, longitude: 139 }, null],
    ["a missing longitude", { latitude: 35 }, null],
    ["an array", [35, 139], null],
    ["a text", "35,139", null],
    [
      "a blank label and no id",
      { label: "  ", latitude: 35, longitude: 139 },
      { id: "home", label: "Home", address: null, latitude: 35, longitude: 139 },
    ],
    // A point off the globe would stop the map from drawing it.
    ["an out-of-range latitude", { latitude: 123, longitude: 139 }, null],
    ["an out-of-range longitude", { latitude: 35, longitude: -400 }, null],
    ["a corrupt huge latitude", { latitude: 1e308, longitude: 139 }, null],
    [
      "the edges of the globe, trimmed texts",
      { id: " user-home ", label: " 自宅 ", address: " 東京都 ", latitude: -90, longitude: 180 },
      { id: "user-home", label: "自宅", address: "東京都", latitude: -90, longitude: 180 },
    ],
    [
      "texts of the wrong type",
      { id: 7, label: ["x"], address: {}, latitude: 35, longitude: 139, extra: true },
      { id: "home", label: "Home", address: null, latitude: 35, longitude: 139 },
    ],
  ])("%s", (_name, homeLocation, expected) => {
    expect(displayOf({ homeLocation }).homeLocation).toEqual(expected);
  });
});

describe("hostile input", () => {
  it("never takes fields from a prototype, and pollutes none", () => {
    const parsed: unknown = JSON.parse(
      '{"__proto__":{"notifications":{"soundEnabled":false},"polluted":1},' +
        '"notifications":{"__proto__":{"soundEnabled":false}},' +
        '"display":{"constructor":{"prototype":{"polluted":1}},"homeLocation":{"__proto__":{"latitude":1,"longitude":2}}}}',
    );
    expect(normalizeSettings(parsed)).toEqual(defaultSettings());
    expect(normalizeSettings(Object.create({ notifications: { soundEnabled: false } }))).toEqual(defaultSettings());
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.getPrototypeOf(normalizeSettings(parsed).notifications)).toBe(Object.prototype);
  });

  it("reads a field whose getter throws as missing, and a revoked proxy as empty", () => {
    const notifications = {
      soundVolumePercent: 55,
      get soundEnabled(): boolean {
        throw new Error("boom");
      },
    };
    expect(notificationsOf({ version: 3, notifications })).toMatchObject({
      soundEnabled: true,
      soundVolumePercent: 55,
    });

    const { proxy, revoke } = Proxy.revocable({}, {});
    revoke();
    expect(normalizeSettings(proxy)).toEqual(defaultSettings());
    expect(normalizeSettings({ version: 3, display: proxy }).display).toEqual(defaultSettings().display);
  });

  it("ignores deeply nested junk", () => {
    const deep = JSON.parse(`${"[".repeat(10_000)}${"]".repeat(10_000)}`);
    const settings = normalizeSettings({
      notifications: { soundVolumePercent: deep, soundEnabled: false },
      display: deep,
    });
    expect(settings.notifications).toMatchObject({ soundVolumePercent: 80, soundEnabled: false });
    expect(settings.display).toEqual(defaultSettings().display);
  });
});

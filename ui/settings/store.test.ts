import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultSettings, type NotificationSettings } from "./settings";
import {
  SETTINGS_STORAGE_KEY,
  SettingsStore,
  restoreSettings,
  saveSettings,
  type KeyValueStorage,
  type SettingsState,
} from "./store";

/** An in-memory stand-in for the web view's localStorage that can be made to fail. */
class MemoryStorage implements KeyValueStorage {
  readonly values = new Map<string, string>();
  failReads = false;
  failWrites = false;
  writes = 0;

  constructor(initial?: string) {
    if (initial !== undefined) this.values.set(SETTINGS_STORAGE_KEY, initial);
  }

  getItem(key: string): string | null {
    if (this.failReads) throw new DOMException("denied", "SecurityError");
    return this.values.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    this.writes += 1;
    if (this.failWrites) throw new DOMException("full", "QuotaExceededError");
    this.values.set(key, value);
  }

  get text(): string | undefined {
    return this.values.get(SETTINGS_STORAGE_KEY);
  }
}

const RESET_MESSAGE = "保存済み設定を読み込めないため初期化しました";
const UNAVAILABLE_MESSAGE = "localStorageを利用できません";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("restoreSettings", () => {
  it.each([
    ["nothing stored", undefined],
    ["an empty text", ""],
  ])("uses the defaults for %s, quietly", (_name, text) => {
    const storage = new MemoryStorage(text);
    expect(restoreSettings(storage)).toEqual({ settings: defaultSettings(), restoreStatus: "default", message: null });
    expect(storage.writes).toBe(0);
  });

  it.each([
    ["JSON null", "null"],
    ["an empty array", "[]"],
    ["a number", "42"],
    ["a text", '"settings"'],
    ["a prototype key", '{"__proto__":{"version":1,"notifications":{"soundEnabled":false}}}'],
    ["deep nesting", `${"[".repeat(50_000)}${"]".repeat(50_000)}`],
  ])("restores the defaults from %s as a stored record", (_name, text) => {
    const storage = new MemoryStorage(text);
    expect(restoreSettings(storage)).toEqual({ settings: defaultSettings(), restoreStatus: "stored", message: null });
    expect(storage.text).toBe(text);
  });

  it("restores an old-format record field by field without writing it back", () => {
    const text = JSON.stringify({
      version: 1,
      notifications: { soundVolumePercent: 35, soundEnabled: false, earthquakeIntensityThreshold: "5弱" },
      display: { characterStyle: "black", homeLocation: { label: "実家", latitude: 43.06, longitude: 141.35 } },
      theme: "legacy",
    });
    const storage = new MemoryStorage(text);
    const { settings, restoreStatus } = restoreSettings(storage);
    expect(restoreStatus).toBe("stored");
    expect(settings.version).toBe(3);
    expect(settings.notifications).toMatchObject({
      soundVolumePercent: 80,
      soundEnabled: false,
      earthquakeIntensityThreshold: "2",
    });
    expect(settings.display).toMatchObject({
      characterStyle: "black",
      homeLocation: { id: "home", label: "実家", address: null, latitude: 43.06, longitude: 141.35 },
    });
    expect(storage.text).toBe(text);
  });

  it("keeps a huge label as it is", () => {
    const label = "家".repeat(1_000_000);
    const storage = new MemoryStorage(
      JSON.stringify({ display: { homeLocation: { label, latitude: 35, longitude: 139 } } }),
    );
    expect(restoreSettings(storage).settings.display.homeLocation?.label).toBe(label);
  });

  it.each([
    ["text that is not JSON", "{version: 3"],
    ["a truncated record", '{"version":3,"notifications":{"soundEnabled":fal'],
  ])("resets %s to the defaults and writes them back", (_name, text) => {
    const storage = new MemoryStorage(text);
    expect(restoreSettings(storage)).toEqual({
      settings: defaultSettings(),
      restoreStatus: "default",
      message: RESET_MESSAGE,
    });
    expect(JSON.parse(storage.text ?? "")).toEqual(defaultSettings());
  });

  it("resets when reading throws, and survives the write-back failing too", () => {
    const storage = new MemoryStorage("{}");
    storage.failReads = true;
    storage.failWrites = true;
    expect(restoreSettings(storage)).toEqual({
      settings: defaultSettings(),
      restoreStatus: "default",
      message: RESET_MESSAGE,
    });
    expect(storage.writes).toBe(1);
  });

  it("reports a page without storage", () => {
    expect(restoreSettings(null)).toEqual({
      settings: defaultSettings(),
      restoreStatus: "default",
      message: UNAVAILABLE_MESSAGE,
    });
    expect(saveSettings(defaultSettings(), null)).toEqual({ saveStatus: "failed", message: UNAVAILABLE_MESSAGE });
  });

  it("uses the page's localStorage by default, and treats denied access as none", () => {
    const storage = new MemoryStorage(JSON.stringify({ display: { characterStyle: "black" } }));
    vi.stubGlobal("window", { localStorage: storage });
    expect(restoreSettings().settings.display.characterStyle).toBe("black");

    vi.stubGlobal("window", {
      get localStorage(): Storage {
        throw new DOMException("denied", "SecurityError");
      },
    });
    expect(restoreSettings().message).toBe(UNAVAILABLE_MESSAGE);
    expect(new SettingsStore().statusMessage).toBe(UNAVAILABLE_MESSAGE);
  });
});

describe("SettingsStore", () => {
  it("starts idle with the restore's message, and a good save clears it", () => {
    const storage = new MemoryStorage("not json");
    const store = new SettingsStore({ storage });
    expect(store.getState()).toMatchObject({
      restoreStatus: "default",
      saveStatus: "idle",
      statusMessage: RESET_MESSAGE,
    });

    store.updateDisplaySetting("characterStyle", "black");
    expect(store.getState()).toMatchObject({ restoreStatus: "default", saveStatus: "saved", statusMessage: null });
    expect(JSON.parse(storage.text ?? "")).toEqual(store.settings);
  });

  it("composes successive updates, each from the previous result", () => {
    const store = new SettingsStore({ storage: new MemoryStorage() });
    store.updateDisplaySetting("showPWaveCircle", false);
    store.updateDisplaySetting("displayMode", "character");
    expect(store.settings.display).toMatchObject({ showPWaveCircle: false, displayMode: "character" });
  });

  it("normalises an edit but never migrates it", () => {
    const store = new SettingsStore({ storage: new MemoryStorage() });
    const edited = { ...store.settings.notifications, soundVolumePercent: 35, dedupeMinutes: 999 };
    store.setNotificationSettings(edited);
    expect(store.settings.notifications).toMatchObject({ soundVolumePercent: 35, dedupeMinutes: 180 });
    expect(store.settings.version).toBe(3);

    store.setNotificationSettings({ soundVolumePercent: 150 } as unknown as NotificationSettings);
    expect(store.settings.notifications).toEqual({ ...defaultSettings().notifications, soundVolumePercent: 100 });
  });

  it("keeps a change whose save failed, and says so until a save succeeds", () => {
    const storage = new MemoryStorage();
    const store = new SettingsStore({ storage });
    storage.failWrites = true;
    store.updateDisplaySetting("characterStyle", "black");
    expect(store.getState()).toMatchObject({ saveStatus: "failed", statusMessage: "設定保存に失敗しました" });
    expect(store.settings.display.characterStyle).toBe("black");
    expect(storage.text).toBeUndefined();

    storage.failWrites = false;
    store.updateDisplaySetting("showSWaveCircle", false);
    expect(store.getState()).toMatchObject({ saveStatus: "saved", statusMessage: null });
    expect(JSON.parse(storage.text ?? "").display).toMatchObject({ characterStyle: "black", showSWaveCircle: false });
  });

  it("fails every save without storage", () => {
    const store = new SettingsStore({ storage: null });
    store.updateDisplaySetting("displayMode", "character");
    expect(store.getState()).toMatchObject({ saveStatus: "failed", statusMessage: UNAVAILABLE_MESSAGE });
    expect(store.settings.display.displayMode).toBe("character");
  });

  it("publishes a new state object per change and keeps it stable in between", () => {
    const store = new SettingsStore({ storage: new MemoryStorage() });
    const seen: SettingsState[] = [];
    const before = store.getState();
    expect(store.getState()).toBe(before);
    const unsubscribe = store.subscribe((state) => seen.push(state));

    store.updateDisplaySetting("showPWaveCircle", false);
    expect(seen).toHaveLength(1);
    expect(seen[0]).toBe(store.getState());
    expect(seen[0]).not.toBe(before);
    expect(before.settings.display.showPWaveCircle).toBe(true);

    unsubscribe();
    store.updateDisplaySetting("showPWaveCircle", true);
    expect(seen).toHaveLength(1);
  });

  it("drops a display field it does not know, without touching any prototype", () => {
    const store = new SettingsStore({ storage: new MemoryStorage() });
    const update = store.updateDisplaySetting as (field: string, value: unknown) => void;
    update("__proto__", { polluted: true });
    update("fontSize", 20);
    expect(store.settings.display).toEqual(defaultSettings().display);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it("restores after a reload exactly what was saved", () => {
    const storage = new MemoryStorage();
    const first = new SettingsStore({ storage });
    first.setNotificationSettings({
      ...first.settings.notifications,
      earthquakeIntensityThreshold: "4",
      worldMagnitudeThreshold: 6.5,
      soundVolumePercent: 35,
      selectedNotificationSound: "simple",
      characterVoiceEnabled: false,
    });
    first.updateDisplaySetting("characterStyle", "black");
    first.updateDisplaySetting("homeLocation", {
      id: "user-home",
      label: "自宅",
      address: "千葉県南房総市",
      latitude: 34.90173,
      longitude: 139.888385,
    });

    const reloaded = new SettingsStore({ storage });
    expect(reloaded.settings).toEqual(first.settings);
    expect(reloaded.getState()).toMatchObject({ restoreStatus: "stored", saveStatus: "idle", statusMessage: null });
  });

  it("takes the page's one restore when given it", () => {
    const storage = new MemoryStorage(JSON.stringify({ display: { characterStyle: "black" } }));
    const restored = restoreSettings(storage);
    storage.failReads = true;
    expect(new SettingsStore({ restored, storage }).settings.display.characterStyle).toBe("black");
  });
});

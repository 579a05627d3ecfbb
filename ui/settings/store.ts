// Persistence of the settings record and the one store that writes it. The
// record is restored once per page and written again after every change; there
// is no reload from storage while the page runs.

import {
  normalizeSettings,
  defaultSettings,
  type AppSettings,
  type DisplaySettings,
  type NotificationSettings,
} from "./settings";
import { Listeners } from "../model/listeners";

export const SETTINGS_STORAGE_KEY = "tremora:settings";

export const SETTINGS_MESSAGES = Object.freeze({
  storageUnavailable: "localStorageを利用できません",
  restoreReset: "保存済み設定を読み込めないため初期化しました",
  saveFailed: "設定保存に失敗しました",
});

/** The part of the web view's key-value store the settings need. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export type RestoreStatus = "stored" | "default";
export type SaveStatus = "idle" | "saved" | "failed";

export interface RestoreResult {
  settings: AppSettings;
  restoreStatus: RestoreStatus;
  message: string | null;
}

export interface SaveResult {
  saveStatus: Exclude<SaveStatus, "idle">;
  message: string | null;
}

/** The page's localStorage, or null where it is absent or access is denied. */
export function pageStorage(): KeyValueStorage | null {
  try {
    return globalThis.window?.localStorage ?? null;
  } catch {
    return null;
  }
}

function resolveStorage(storage: KeyValueStorage | null | undefined): KeyValueStorage | null {
  return storage === undefined ? pageStorage() : storage;
}

/** Reads the stored record; a missing one gives the defaults, an unreadable one is reset. */
export function restoreSettings(storage?: KeyValueStorage | null): RestoreResult {
  const store = resolveStorage(storage);
  if (!store) {
    return { settings: defaultSettings(), restoreStatus: "default", message: SETTINGS_MESSAGES.storageUnavailable };
  }
  try {
    const text = store.getItem(SETTINGS_STORAGE_KEY);
    if (typeof text !== "string" || text === "") {
      return { settings: defaultSettings(), restoreStatus: "default", message: null };
    }
    // Not written back: the stored text changes only at the next save.
    return { settings: normalizeSettings(JSON.parse(text)), restoreStatus: "stored", message: null };
  } catch {
    const settings = defaultSettings();
    try {
      store.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(settings));
    } catch {
      // The defaults are in use either way; the next save tries again.
    }
    return { settings, restoreStatus: "default", message: SETTINGS_MESSAGES.restoreReset };
  }
}

export function saveSettings(settings: AppSettings, storage?: KeyValueStorage | null): SaveResult {
  const store = resolveStorage(storage);
  if (!store) return { saveStatus: "failed", message: SETTINGS_MESSAGES.storageUnavailable };
  try {
    store.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(normalizeSettings(settings)));
    return { saveStatus: "saved", message: null };
  } catch {
    return { saveStatus: "failed", message: SETTINGS_MESSAGES.saveFailed };
  }
}

export interface SettingsState {
  settings: AppSettings;
  restoreStatus: RestoreStatus;
  saveStatus: SaveStatus;
  /** The restore's message until the first save, then the last save's (null after a success). */
  statusMessage: string | null;
}

export interface SettingsStoreOptions {
  /** Result of the page's one restore; restored from `storage` when not given. */
  restored?: RestoreResult;
  /** Defaults to the page's localStorage; null means none is available. */
  storage?: KeyValueStorage | null;
}

type Listener = (state: SettingsState) => void;

/** The only writer of the persisted settings; publishes a new state object on every change. */
export class SettingsStore {
  private readonly storage: KeyValueStorage | null;
  private state: SettingsState;
  private readonly listeners = new Listeners<SettingsState>();

  constructor(options: SettingsStoreOptions = {}) {
    this.storage = resolveStorage(options.storage);
    const restored = options.restored ?? restoreSettings(this.storage);
    this.state = Object.freeze({
      settings: normalizeSettings(restored.settings),
      restoreStatus: restored.restoreStatus,
      saveStatus: "idle",
      statusMessage: restored.message,
    });
  }

  /** The current state; the same object until the next change (fits useSyncExternalStore). */
  getState = (): SettingsState => this.state;

  get settings(): AppSettings {
    return this.state.settings;
  }

  get restoreStatus(): RestoreStatus {
    return this.state.restoreStatus;
  }

  get saveStatus(): SaveStatus {
    return this.state.saveStatus;
  }

  get statusMessage(): string | null {
    return this.state.statusMessage;
  }

  subscribe = (listener: Listener): (() => void) => this.listeners.add(listener);

  /** Replaces the whole notification part. */
  setNotificationSettings = (notifications: NotificationSettings): void => {
    this.update((current) => ({ ...current, notifications }));
  };

  /** Sets one field of the display part. */
  updateDisplaySetting = <K extends keyof DisplaySettings>(field: K, value: DisplaySettings[K]): void => {
    this.update((current) => ({ ...current, display: { ...current.display, [field]: value } }));
  };

  // The new record holds even when the save fails; the drawer shows the failure.
  private update(change: (current: AppSettings) => AppSettings): void {
    const settings = normalizeSettings(change(this.state.settings));
    const saved = saveSettings(settings, this.storage);
    this.state = Object.freeze({
      settings,
      restoreStatus: this.state.restoreStatus,
      saveStatus: saved.saveStatus,
      statusMessage: saved.message,
    });
    this.listeners.notify(this.state);
  }
}

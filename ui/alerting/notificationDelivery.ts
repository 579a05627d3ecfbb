// Plays out one notification the controller decided to dispatch: the duplicate
// window, the desktop popup, the alarm, the character voice or the spoken
// text, and one history entry saying what each channel did. No channel can
// stop another, and nothing here throws.

import { HostCommand, hostBridge } from "../bridge/host";
import { utcStamp } from "../model/records";
import type { DisplayMode, NotificationSettings } from "../settings/settings";
import { playCandidateVoice } from "./characterVoice";
import type { DedupeStore } from "./dedupeStore";
import type { NotificationCandidate } from "./notificationCandidate";
import {
  combineSoundResults,
  disabledEntry,
  historyEntry,
  joinErrors,
  withheldEntry,
  type NotificationHistoryEntry,
} from "./notificationHistory";
import { muteWithholds } from "./alertMute";
import { characterVoiceActive, notificationSoundDecision, type SoundRequest } from "./notificationSound";
import { DISABLED, SENT, failed, type PlaybackResult } from "./playbackResult";
import { soundEngine, type SoundEngine } from "./soundEngine";
import { speakText } from "./speechPlayback";
import { writeDiagnostic } from "../logging/diagnosticLog";

export { speakText } from "./speechPlayback";

const NOTIFICATION_TAG = "[notification]";

/** How long a permission request may take before it counts as refused. */
export const PERMISSION_WAIT_MS = 2500;

/** How the host is named in popup errors. */
const HOST_SHORT_NAME = "デスクトップ";

export const POPUP_MESSAGES = Object.freeze({
  hostNotPermitted: `${HOST_SHORT_NAME}通知の権限が未許可です`,
  hostError: `${HOST_SHORT_NAME}通知: `,
  pageDenied: "通知権限が拒否です",
  pageUndecided: "通知権限が未許可です",
  pageError: "Web通知: ",
  unavailable: "この環境ではポップアップ通知を利用できません",
  noMessage: "通知処理でエラーが発生しました",
});

// ---------------------------------------------------------------------------
// Popup

/** The host's desktop notification service. */
export interface HostNotifications {
  isPermissionGranted(): Promise<boolean>;
  /** Resolves with "granted", "denied" or another answer. */
  requestPermission(): Promise<unknown>;
  /**
   * Resolves once the desktop has taken the popup, rejects with the reason it
   * did not. `eventId` comes back with the host's "notification activated" event.
   */
  notify(title: string, body: string, requireInteraction: boolean, eventId: string | null): Promise<unknown>;
}

/** The part of the web page Notification API the popup uses. */
export interface PageNotifications {
  readonly permission: string;
  requestPermission(): Promise<string>;
  new (title: string, options: { body: string; requireInteraction: boolean }): unknown;
}

export interface PopupFacilities {
  host: HostNotifications | null;
  page: PageNotifications | null;
}

function bridgeNotifications(): HostNotifications | null {
  const bridge = hostBridge();
  if (!bridge) return null;
  return {
    isPermissionGranted: async () => (await bridge.invoke(HostCommand.notificationPermissionQuery)) === true,
    requestPermission: () => bridge.invoke(HostCommand.notificationRequestPermission),
    notify: (title, body, requireInteraction, eventId) =>
      bridge.invoke(HostCommand.notificationNotify, { title, body, requireInteraction, eventId }),
  };
}

export function pageFacilities(): PopupFacilities {
  const host = bridgeNotifications();
  // Inside the host, window.Notification is the host's own (page_host.js):
  // falling back to it would only send the failed notification again.
  const Page = host ? undefined : (globalThis as { Notification?: PageNotifications }).Notification;
  return { host, page: typeof Page === "function" ? Page : null };
}

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return POPUP_MESSAGES.noMessage;
}

function withinPermissionWait<T>(request: Promise<T>, unanswered: T): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const bound = new Promise<T>((resolve) => (timer = setTimeout(() => resolve(unanswered), PERMISSION_WAIT_MS)));
  return Promise.race([request, bound]).finally(() => clearTimeout(timer));
}

/** Strong shaking and tsunami warnings stay on screen until the user dismisses them. */
function requiresInteraction(candidate: NotificationCandidate): boolean {
  return candidate.severity === "critical" || candidate.severity === "danger";
}

function warn(text: string): void {
  writeDiagnostic("warn", NOTIFICATION_TAG, { message: text });
}

/**
 * Shows desktop popups: through the host when the page runs inside it, with
 * the page's own notifications as the fallback.
 */
export class PopupChannel {
  /** The host's answer once it has granted; until then it is asked on every popup. */
  private hostGranted = false;

  constructor(private readonly facilities: () => PopupFacilities = pageFacilities) {}

  showPopup = async (candidate: NotificationCandidate, settings: NotificationSettings): Promise<PlaybackResult> => {
    if (!settings.popupEnabled) return DISABLED;
    const { host, page: Page } = this.facilities();
    const interaction = requiresInteraction(candidate);
    let hostText: string | null = null;
    if (host) {
      try {
        const granted =
          this.hostGranted ||
          (await host.isPermissionGranted()) ||
          (await withinPermissionWait(host.requestPermission(), "denied")) === "granted";
        if (granted) {
          this.hostGranted = true;
          await host.notify(candidate.title, candidate.body, interaction, candidate.relatedEventId);
          return SENT;
        }
        hostText = POPUP_MESSAGES.hostNotPermitted;
      } catch (error) {
        hostText = POPUP_MESSAGES.hostError + messageOf(error);
      }
      warn(hostText);
    }
    if (!Page) return failed(hostText ?? POPUP_MESSAGES.unavailable);
    try {
      let permission = Page.permission;
      if (permission === "default") permission = await withinPermissionWait(Page.requestPermission(), "default");
      if (permission === "granted") {
        new Page(candidate.title, { body: candidate.body, requireInteraction: interaction });
        return SENT;
      }
      const text = permission === "denied" ? POPUP_MESSAGES.pageDenied : POPUP_MESSAGES.pageUndecided;
      warn(text);
      // The host's reason first: it is why the page was asked at all.
      return failed(joinErrors(hostText, text) as string);
    } catch (error) {
      return failed(joinErrors(hostText, POPUP_MESSAGES.pageError + messageOf(error)) as string);
    }
  };
}

// ---------------------------------------------------------------------------
// Sound

export type NotificationSoundPlayer = Pick<
  SoundEngine,
  | "playSoundChoice"
  | "playTsunamiClip"
  | "playVibrationSound"
  | "playIntensitySound"
  | "playSeveritySound"
  | "playEewSound"
>;

function playRequest(engine: NotificationSoundPlayer, request: SoundRequest): Promise<PlaybackResult> {
  switch (request.kind) {
    case "none":
      return Promise.resolve(DISABLED);
    case "choice":
      return engine.playSoundChoice(request.choice, request.severity, request.volume, request.target);
    case "tsunami":
      return engine.playTsunamiClip(request.grade, request.volume);
    case "vibration":
      return engine.playVibrationSound(request.level, request.volume);
    case "intensity":
      return engine.playIntensitySound(request.intensity, request.volume);
    case "severity":
      return engine.playSeveritySound(request.severity, request.volume);
    case "eew":
      return engine.playEewSound(request.intensity, request.volume);
  }
}

/** Plays what the candidate's sound policy and the settings call for, to its end. */
export function playNotificationSound(
  candidate: NotificationCandidate,
  settings: NotificationSettings,
  engine: NotificationSoundPlayer = soundEngine(),
): Promise<PlaybackResult> {
  const { request, notes } = notificationSoundDecision(candidate, settings);
  for (const note of notes) writeDiagnostic("info", NOTIFICATION_TAG, { message: note });
  return playRequest(engine, request);
}

// ---------------------------------------------------------------------------
// Delivery

/** Everything delivery reaches outside itself; tests give their own. */
export interface DeliveryChannels {
  showPopup(candidate: NotificationCandidate, settings: NotificationSettings): Promise<PlaybackResult>;
  sound: NotificationSoundPlayer;
  playCandidateVoice(candidate: NotificationCandidate, volume: number): PlaybackResult | Promise<PlaybackResult>;
  speakText(text: string, volume: number): Promise<PlaybackResult>;
  now(): number;
}

let pageChannels: DeliveryChannels | null = null;

/** The page's own channels: the host or page popups, the one sound engine, voice queue and speech queue. */
export function defaultDeliveryChannels(): DeliveryChannels {
  pageChannels ??= {
    showPopup: new PopupChannel().showPopup,
    sound: soundEngine(),
    playCandidateVoice,
    speakText,
    now: Date.now,
  };
  return pageChannels;
}

export interface DeliveryOptions {
  displayMode?: DisplayMode;
  channels?: DeliveryChannels;
  /** When the status item's mute ends (epoch ms); null or absent: no mute. */
  mutedUntilMs?: number | null;
}

/** A channel that throws anyway is reported as failed, never passed on. */
async function guarded(run: () => PlaybackResult | Promise<PlaybackResult>): Promise<PlaybackResult> {
  try {
    return await run();
  } catch (error) {
    return failed(messageOf(error));
  }
}

/**
 * Delivers one candidate, or returns null when its key is inside the
 * duplicate window. Order: the popup request goes out, the alarm plays to its
 * end, the voice is queued, the popup's answer is awaited, then speech.
 */
export async function deliverNotification(
  candidate: NotificationCandidate,
  settings: NotificationSettings,
  store: DedupeStore,
  options: DeliveryOptions = {},
): Promise<NotificationHistoryEntry | null> {
  const channels = options.channels ?? defaultDeliveryChannels();
  const displayMode = options.displayMode ?? "normal";
  if (!store.shouldNotify(candidate.dedupeKey, channels.now())) return null;
  if (!settings.notificationsEnabled) {
    const now = channels.now();
    return disabledEntry(candidate, utcStamp(now), now);
  }
  if (muteWithholds(candidate.severity, options.mutedUntilMs ?? null, channels.now())) {
    const now = channels.now();
    const entry = withheldEntry(candidate, utcStamp(now), now);
    writeDiagnostic("info", NOTIFICATION_TAG, { stage: "withheld", ...entry });
    return entry;
  }

  const popup = guarded(() => channels.showPopup(candidate, settings));
  const sound = await guarded(() => playNotificationSound(candidate, settings, channels.sound));
  const voice = characterVoiceActive(settings, displayMode)
    ? await guarded(() => channels.playCandidateVoice(candidate, settings.soundVolumePercent))
    : DISABLED;
  const popupResult = await popup;
  // In character mode the voice speaks instead.
  const speech =
    candidate.speechText && settings.earthquakeSpeechEnabled && displayMode !== "character"
      ? await guarded(() => channels.speakText(candidate.speechText as string, settings.soundVolumePercent))
      : DISABLED;

  const now = channels.now();
  const entry = historyEntry(
    candidate,
    { popup: popupResult, sound: combineSoundResults(sound, voice), speech },
    utcStamp(now),
    now,
  );
  // Serialised: the host prints the console on its terminal, where an object reads "[object Object]".
  writeDiagnostic("info", NOTIFICATION_TAG, { stage: "delivered", ...entry });
  return entry;
}

/** Delivers the candidates one after another, each after the previous has finished; suppressed ones are left out. */
export async function deliverNotifications(
  candidates: readonly NotificationCandidate[],
  settings: NotificationSettings,
  store: DedupeStore,
  options: DeliveryOptions = {},
): Promise<NotificationHistoryEntry[]> {
  const entries: NotificationHistoryEntry[] = [];
  for (const candidate of candidates) {
    const entry = await deliverNotification(candidate, settings, store, options);
    if (entry) entries.push(entry);
  }
  return entries;
}

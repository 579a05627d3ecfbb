// The alert controller: the page's only long-lived alert memory. On every
// change of the feeds or the settings it rebuilds the candidates, decides
// which are new or importantly updated since the last evaluation, dispatches
// those, and keeps the notification history. What a feed holds when its first
// read from the service comes in, or when it switches its source, is taken as
// known; domestic earthquakes are announced when they are fresh and came over
// the socket, or were first seen in a later history read (a socket that is
// down must not keep a warning quiet); every dedupe key is dispatched at most
// once, also across a reload or a restart while it still matters.

import type { HomeLocation } from "../geo/home";
import {
  utcStamp,
  type DataMode,
  type EarthquakeEvent,
  type IsoInstant,
  type Severity,
  type TsunamiStatus,
  type WorldEarthquake,
} from "../model/records";
import { defaultNotificationSettings, type DisplayMode, type NotificationSettings } from "../settings/settings";
import { writeDiagnostic } from "../logging/diagnosticLog";
import { passToRealtimeLogHook, writeRealtimeRecord } from "../logging/realtimeLog";
import {
  DOMESTIC_FRESHNESS_MS,
  WORLD_FRESHNESS_MS,
  dispatchRecord,
  domesticKey,
  followupRecord,
  followupResultRecord,
  importantUpdateReason,
  isEarthquakeEarlyWarning,
  isEewAlertKind,
  isFresh,
  isWebSocketDelivered,
  judgmentRecord,
  overseasKey,
  realtimeJudgmentRecord,
  voiceKey,
  type ImportantUpdateReason,
  type JudgmentStage,
  type LogRecord,
} from "./alertJudgment";
import { buildEarthquakeCandidate, buildNotificationCandidates, buildVibrationCandidate } from "./alertRules";
import { playRegionVoice } from "./characterVoice";
import { DedupeStore } from "./dedupeStore";
import type { DispatchMemory } from "./dispatchMemory";
import { MUTE_DURATION_MS } from "./alertMute";
import { deliverNotifications, type DeliveryChannels } from "./notificationDelivery";
import type { NotificationCandidate } from "./notificationCandidate";
import {
  systemHistoryEntry,
  withNewEntries,
  type HistoryState,
  type NotificationHistoryEntry,
} from "./notificationHistory";
import { characterVoiceActive } from "./notificationSound";
import type { PlaybackResult } from "./playbackResult";
import { findRegionVoice, hasRegionVoice } from "./regionVoices";
import { soundEngine } from "./soundEngine";
import { BoundedSet } from "../model/boundedSet";
import { Listeners } from "../model/listeners";
import { tsunamiEscalation } from "../model/tsunamiChanges";

export type NotificationJudgmentHook = (record: LogRecord) => void;

declare global {
  // Installed and replaced by test scenarios; absent in normal use.
  var __TREMORA_NOTIFICATION_JUDGMENT__: NotificationJudgmentHook | undefined;
}

const NOTIFICATION_TAG = "[notification]";
const INITIAL_DEDUPE_MINUTES = 10;
const DELIVERY_FAILED = "通知判定でエラーが発生しました";
const UNLOCK_LABEL = "音声準備";
/** The audio output opens this long after start, once the first screen is up. */
export const UNLOCK_AFTER_START_MS = 2000;
// Keys of events already seen or announced: far more than a busy week brings; the oldest are
// forgotten, and by then the freshness limits keep those events from being announced anyway.
const KEYS_REMEMBERED = 5000;

/** Whether each feed holds what the service said (or its demo records), not only its start record. */
export interface FeedsReady {
  domestic: boolean;
  tsunami: boolean;
  world: boolean;
}

export interface AlertInputs {
  /** Newest first, as the earthquake feed publishes them. */
  earthquakes: readonly EarthquakeEvent[];
  tsunami: TsunamiStatus | null;
  worldEarthquakes: readonly WorldEarthquake[];
  dataMode: DataMode;
  displayMode: DisplayMode;
  dummyScenario: string | null;
  homeLocation: HomeLocation | null;
  /** Absent: every feed counts as read. */
  ready?: FeedsReady;
  /** The stored settings; without them the controller keeps its own copy. */
  notificationSettings?: NotificationSettings;
  onNotificationSettingsChange?: (settings: NotificationSettings) => void;
}

export interface AlertControllerSnapshot extends HistoryState {
  settings: NotificationSettings;
  lastRealtimeNotificationDelayMs: number | null;
  /** When the status item's mute ends; null when none is on. */
  mutedUntil: IsoInstant | null;
}

export interface AlertControllerOptions {
  now?: () => number;
  /** Delivery's popup, sound, voice and speech; the page's own unless given. */
  channels?: DeliveryChannels;
  playRegionVoice?: (candidate: NotificationCandidate, volume: number) => PlaybackResult;
  unlockAudioOutput?: () => Promise<PlaybackResult>;
  /** Keeps dispatched keys across pages; without it they live as long as the controller. */
  dispatchMemory?: DispatchMemory | null;
}

type Listener = (snapshot: AlertControllerSnapshot) => void;

const memoryEntry = (candidate: NotificationCandidate) => ({ key: candidate.dedupeKey, kind: candidate.type });

/** Each feed's source: the first record's, "none" while it holds nothing, "pending" before its first read. */
interface Sources {
  domestic: string;
  tsunami: string;
  world: string;
}

const PENDING = "pending";
const NO_SOURCE = "none";

/**
 * A feed is at baseline before its first read, at that read, and when it
 * switches its source (demo and live). A feed that held nothing and then
 * receives records has not switched: what comes then is news.
 */
function atBaseline(previous: string | null, current: string): boolean {
  if (previous === null || previous === PENDING || current === PENDING) return true;
  return previous !== NO_SOURCE && current !== NO_SOURCE && previous !== current;
}

/** The inputs of one evaluation, indexed. */
interface Indexed {
  /** Domestic records by `id` and by `eventId`. */
  domesticById: Map<string, EarthquakeEvent>;
  /** Domestic key → the first record with that key. */
  domesticByKey: Map<string, EarthquakeEvent>;
  worldById: Map<string, WorldEarthquake>;
  worldKeys: Set<string>;
  sources: Sources;
}

function indexInputs(inputs: AlertInputs): Indexed {
  const domesticById = new Map<string, EarthquakeEvent>();
  const domesticByKey = new Map<string, EarthquakeEvent>();
  for (const event of inputs.earthquakes) {
    const key = domesticKey(event);
    if (!domesticByKey.has(key)) domesticByKey.set(key, event);
    if (!domesticById.has(event.id)) domesticById.set(event.id, event);
    if (event.eventId && !domesticById.has(event.eventId)) domesticById.set(event.eventId, event);
  }
  const worldById = new Map<string, WorldEarthquake>();
  for (const world of inputs.worldEarthquakes) {
    if (!worldById.has(world.id)) worldById.set(world.id, world);
    if (world.eventId && !worldById.has(world.eventId)) worldById.set(world.eventId, world);
  }
  const ready = inputs.ready ?? { domestic: true, tsunami: true, world: true };
  return {
    domesticById,
    domesticByKey,
    worldById,
    worldKeys: new Set(inputs.worldEarthquakes.map(overseasKey)),
    sources: {
      domestic: ready.domestic ? (inputs.earthquakes[0]?.source ?? NO_SOURCE) : PENDING,
      tsunami: ready.tsunami ? (inputs.tsunami?.source ?? NO_SOURCE) : PENDING,
      world: ready.world ? (inputs.worldEarthquakes[0]?.source ?? NO_SOURCE) : PENDING,
    },
  };
}

const INPUT_FIELDS: readonly (keyof AlertInputs)[] = [
  "earthquakes",
  "tsunami",
  "worldEarthquakes",
  "dataMode",
  "displayMode",
  "dummyScenario",
  "homeLocation",
];

// Made afresh with every reading of the feeds: compared by value.
const sameReady = (a: FeedsReady | undefined, b: FeedsReady | undefined): boolean =>
  a === b || (a?.domestic === b?.domestic && a?.tsunami === b?.tsunami && a?.world === b?.world);

function sameInputs(a: AlertInputs | null, b: AlertInputs): boolean {
  return a !== null && sameReady(a.ready, b.ready) && INPUT_FIELDS.every((field) => a[field] === b[field]);
}

function passToJudgmentHook(record: LogRecord): void {
  const hook = globalThis.__TREMORA_NOTIFICATION_JUDGMENT__;
  if (typeof hook !== "function") return;
  try {
    hook(record);
  } catch (error) {
    // An observer must never cost the evaluation it observes.
    writeDiagnostic("warn", NOTIFICATION_TAG, { stage: "judgment-hook-failed", error });
  }
}

/**
 * The rules look at the newest record only. Records that come together (a peer detection and an
 * EEW in the same second, a burst of serials) leave an earlier one second in the list, and it
 * would never be announced: every other announceable record that is new or importantly
 * updated, and is fresh, gets its candidates too, after the newest's and before the overseas one.
 */
function withOtherArrivals(
  candidates: NotificationCandidate[],
  domesticByKey: ReadonlyMap<string, EarthquakeEvent>,
  context: {
    changed: ReadonlySet<string>;
    announceable: (record: EarthquakeEvent) => boolean;
    nowMs: number;
    settings: NotificationSettings;
    home: HomeLocation | null;
  },
): NotificationCandidate[] {
  // The index holds the records in list order, the newest first.
  const others = [...domesticByKey].filter(
    ([key, record], position) =>
      position > 0 &&
      context.changed.has(key) &&
      context.announceable(record) &&
      isFresh(record.occurredAt, context.nowMs, DOMESTIC_FRESHNESS_MS),
  );
  if (others.length === 0) return candidates;
  const extra = others
    .flatMap(([, record]) => [
      buildEarthquakeCandidate(record, context.settings, context.home),
      buildVibrationCandidate(record, context.settings, context.home),
    ])
    .filter((candidate) => candidate !== null);
  const overseas = candidates.findIndex((candidate) => candidate.type === "world_earthquake");
  const at = overseas === -1 ? candidates.length : overseas;
  return [...candidates.slice(0, at), ...extra, ...candidates.slice(at)];
}

export class AlertController {
  private readonly now: () => number;
  private readonly channels: DeliveryChannels | undefined;
  private readonly playRegion: (candidate: NotificationCandidate, volume: number) => PlaybackResult;
  private readonly unlockOutput: () => Promise<PlaybackResult>;
  private readonly memory: DispatchMemory | null;
  private readonly listeners = new Listeners<AlertControllerSnapshot>();

  private running = false;
  private unlockTimer: ReturnType<typeof setTimeout> | null = null;
  private muteTimer: ReturnType<typeof setTimeout> | null = null;
  private mutedUntilMs: number | null = null;
  /** Bumped by stop(): deliveries started before it no longer write the history. */
  private life = 0;
  private inputs: AlertInputs | null = null;
  private evaluatedInputs: AlertInputs | null = null;
  private evaluatedSettings: NotificationSettings | null = null;
  private ownSettings: NotificationSettings = { ...defaultNotificationSettings(), characterVoiceEnabled: false };

  private readonly dedupe: DedupeStore;
  private readonly dispatchedKeys = new BoundedSet<string>(KEYS_REMEMBERED);
  private readonly notifiedDomestic = new BoundedSet<string>(KEYS_REMEMBERED);
  private initialized = false;
  private readonly seenDomestic = new BoundedSet<string>(KEYS_REMEMBERED);
  private readonly seenWorld = new BoundedSet<string>(KEYS_REMEMBERED);
  /** Domestic keys first seen in a history read after that feed's baseline: announced like socket arrivals. */
  private readonly historyArrivals = new BoundedSet<string>(KEYS_REMEMBERED);
  private previousTsunami: TsunamiStatus | null = null;
  private previousSnapshot = new Map<string, EarthquakeEvent>();
  private previousSources: Sources | null = null;
  private readonly regionAwaiting = new BoundedSet<string>(KEYS_REMEMBERED);
  private readonly regionPlayed = new BoundedSet<string>(KEYS_REMEMBERED);
  private readonly followupDispatched = new BoundedSet<string>(KEYS_REMEMBERED);
  private readonly followupKeys = new BoundedSet<string>(KEYS_REMEMBERED);
  /** Deliveries whose entries are not in the history yet. */
  private readonly inFlight = new Set<Promise<void>>();

  private snapshot: AlertControllerSnapshot;

  constructor(options: AlertControllerOptions = {}) {
    this.now = options.now ?? Date.now;
    this.channels = options.channels;
    this.playRegion = options.playRegionVoice ?? playRegionVoice;
    this.unlockOutput = options.unlockAudioOutput ?? (() => soundEngine().unlockAudioOutput());
    this.dedupe = new DedupeStore(INITIAL_DEDUPE_MINUTES, this.now);
    this.memory = options.dispatchMemory ?? null;
    // Read before the first evaluation: what a previous page announced is not announced again.
    for (const key of this.memory?.load(this.now()) ?? []) this.dispatchedKeys.add(key);
    this.snapshot = {
      settings: this.ownSettings,
      history: [],
      lastNotifiedAt: null,
      errorMessage: null,
      lastRealtimeNotificationDelayMs: null,
      mutedUntil: null,
    };
  }

  // -------------------------------------------------------------------------
  // Life and subscription

  /** Begins evaluating; inputs given while stopped are evaluated now. Idempotent. */
  start(): void {
    if (this.running) return;
    this.running = true;
    // A fresh audio output loses the first second of what it plays first; opened
    // early, the first alarm is heard whole. Not at once: opening it takes the
    // page's thread while the first screen is being drawn (an alarm before then
    // opens it itself). A refusal is only logged here: the first real sound
    // reports its own result.
    this.unlockTimer = setTimeout(() => {
      this.unlockTimer = null;
      void this.unlockOutput().then((result) =>
        writeDiagnostic("info", NOTIFICATION_TAG, { label: UNLOCK_LABEL, ...result }),
      );
    }, UNLOCK_AFTER_START_MS);
    if (this.inputs) this.update(this.inputs);
  }

  /** Stops evaluating; deliveries still playing finish without touching the history. Idempotent. */
  stop(): void {
    if (!this.running) return;
    this.running = false;
    this.life += 1;
    if (this.unlockTimer !== null) clearTimeout(this.unlockTimer);
    this.unlockTimer = null;
    this.unmute();
  }

  // Bound once, so useSyncExternalStore sees the same functions on every render.
  getSnapshot = (): AlertControllerSnapshot => this.snapshot;

  subscribe = (listener: Listener): (() => void) => this.listeners.add(listener);

  get settings(): NotificationSettings {
    return this.snapshot.settings;
  }

  get history(): readonly NotificationHistoryEntry[] {
    return this.snapshot.history;
  }

  get lastNotifiedAt(): IsoInstant | null {
    return this.snapshot.lastNotifiedAt;
  }

  get errorMessage(): string | null {
    return this.snapshot.errorMessage;
  }

  get lastRealtimeNotificationDelayMs(): number | null {
    return this.snapshot.lastRealtimeNotificationDelayMs;
  }

  private publish(change: Partial<AlertControllerSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...change };
    this.listeners.notify(this.snapshot);
  }

  // -------------------------------------------------------------------------
  // Inputs and settings

  /** The current inputs, all at once; an evaluation runs when any of them changed. */
  update(inputs: AlertInputs): void {
    this.inputs = inputs;
    const settings = inputs.notificationSettings ?? this.ownSettings;
    if (settings !== this.snapshot.settings) this.publish({ settings });
    // The window follows the setting at once, whether or not anything else changed.
    this.dedupe.setWindowMinutes(settings.dedupeMinutes);
    if (!this.running) return;
    if (sameInputs(this.evaluatedInputs, inputs) && settings === this.evaluatedSettings) return;
    this.evaluatedInputs = inputs;
    this.evaluatedSettings = settings;
    this.evaluate(inputs, settings);
  }

  updateSettings = (partial: Partial<NotificationSettings>): void => {
    const next = { ...this.settings, ...partial };
    const onChange = this.inputs?.onNotificationSettingsChange;
    if (onChange) {
      // The owner stores it and hands it back with the next update.
      onChange(next);
      return;
    }
    this.ownSettings = next;
    if (this.inputs) this.update(this.inputs);
    else this.publish({ settings: next });
  };

  updateSetting = <K extends keyof NotificationSettings>(name: K, value: NotificationSettings[K]): void => {
    this.updateSettings({ [name]: value } as Partial<NotificationSettings>);
  };

  setSoundEnabled = (enabled: boolean): void => {
    this.updateSetting("soundEnabled", enabled);
    if (enabled) void this.unlockAudio();
  };

  unlockAudio = async (): Promise<PlaybackResult> => {
    const result = await this.unlockOutput();
    writeDiagnostic("info", NOTIFICATION_TAG, { label: UNLOCK_LABEL, ...result });
    this.publish({ errorMessage: result.status === "sent" ? null : result.errorMessage });
    return result;
  };

  /**
   * Withholds popups, alarms and speech for `durationMs` (urgent ones still
   * go out; see alertMute.ts); the mute then ends by itself. A second mute
   * starts the hour again.
   */
  mute = (durationMs: number = MUTE_DURATION_MS): void => {
    if (this.muteTimer !== null) clearTimeout(this.muteTimer);
    const until = this.now() + durationMs;
    this.mutedUntilMs = until;
    this.muteTimer = setTimeout(this.unmute, durationMs);
    // Serialised like the delivery lines: the host prints the console as text.
    writeDiagnostic("info", NOTIFICATION_TAG, { stage: "mute", mutedUntil: utcStamp(until) });
    this.publish({ mutedUntil: utcStamp(until) });
  };

  /** Ends the mute now; nothing when none is on. */
  unmute = (): void => {
    if (this.muteTimer !== null) clearTimeout(this.muteTimer);
    this.muteTimer = null;
    if (this.mutedUntilMs === null) return;
    this.mutedUntilMs = null;
    writeDiagnostic("info", NOTIFICATION_TAG, { stage: "mute", mutedUntil: null });
    this.publish({ mutedUntil: null });
  };

  recordSystemHistory = (title: string, body: string, severity: Severity = "info"): void => {
    const nowMs = this.now();
    this.publish(withNewEntries(this.snapshot, [systemHistoryEntry(title, body, severity, nowMs, utcStamp(nowMs))]));
  };

  // -------------------------------------------------------------------------
  // Evaluation

  private evaluate(inputs: AlertInputs, settings: NotificationSettings): void {
    const nowMs = this.now();
    const now = utcStamp(nowMs);
    const home = inputs.homeLocation;
    const index = indexInputs(inputs);
    const previous = this.previousSources;
    const baseline = {
      domestic: atBaseline(previous?.domestic ?? null, index.sources.domestic),
      tsunami: atBaseline(previous?.tsunami ?? null, index.sources.tsunami),
      world: atBaseline(previous?.world ?? null, index.sources.world),
    };
    let candidates = buildNotificationCandidates(
      inputs.earthquakes,
      inputs.tsunami,
      inputs.worldEarthquakes,
      settings,
      home,
      baseline.tsunami ? null : this.previousTsunami,
    );
    const newDomestic = [...index.domesticByKey.keys()].filter((key) => !this.seenDomestic.has(key));
    if (this.initialized && !baseline.domestic) {
      // The socket may have been down: a fresh record that only a history read brought is news.
      for (const key of newDomestic) {
        const record = index.domesticByKey.get(key) as EarthquakeEvent;
        if (!isWebSocketDelivered(record) && isFresh(record.occurredAt, nowMs, DOMESTIC_FRESHNESS_MS)) {
          this.historyArrivals.add(key);
        }
      }
    }
    const announceable = this.announceable;
    const importantUpdates: { id: string; reason: ImportantUpdateReason }[] = [];
    for (const [key, current] of index.domesticByKey) {
      const before = this.previousSnapshot.get(key);
      if (!before || !announceable(current)) continue;
      const reason = importantUpdateReason(before, current, home);
      if (reason) importantUpdates.push({ id: key, reason });
    }
    const changedDomestic: ReadonlySet<string> = new Set([
      ...newDomestic,
      ...importantUpdates.map((update) => update.id),
    ]);
    if (this.initialized) {
      candidates = withOtherArrivals(candidates, index.domesticByKey, {
        changed: changedDomestic,
        announceable,
        nowMs,
        settings,
        home,
      });
    }
    const related = (candidate: NotificationCandidate) =>
      candidate.relatedEventId === null ? undefined : index.domesticById.get(candidate.relatedEventId);
    const newest = inputs.earthquakes[0] ?? null;
    const judge = (stage: JudgmentStage, concerned: readonly NotificationCandidate[]) =>
      this.writeJudgment(
        judgmentRecord({
          stage,
          now,
          baseline,
          newDomesticCount: newDomestic.length,
          importantUpdates,
          webSocketNewDomesticCount: newDomestic.filter((key) => isWebSocketDelivered(index.domesticByKey.get(key)))
            .length,
          candidates,
          concerned,
          newest,
          tsunami: inputs.tsunami,
          settings,
          displayMode: inputs.displayMode,
        }),
        newest,
      );
    // Keys of what is not announced are remembered, so a later repeat stays quiet too. A domestic
    // record of the baseline history is left out: it may still arrive over the socket and be announced then.
    const rememberSkipped = (skipped: readonly NotificationCandidate[]) => {
      for (const candidate of skipped) {
        const domestic = candidate.type === "earthquake" || candidate.type === "vibration";
        const record = related(candidate);
        if (!domestic || (record && announceable(record))) this.dedupe.remember(candidate.dedupeKey, nowMs);
      }
    };

    if (!this.initialized) {
      // Only an EEW already arriving over the socket is worth announcing at start.
      const arriving = candidates.filter((candidate) => {
        const record = related(candidate);
        return record !== undefined && isWebSocketDelivered(record) && isEewAlertKind(record);
      });
      const dispatch = arriving.filter((candidate) => !this.dispatchedKeys.has(candidate.dedupeKey));
      const announce = dispatch.length > 0 && settings.notificationsEnabled;
      if (announce) {
        for (const candidate of dispatch) this.markDispatched(candidate, related(candidate));
        this.memory?.remember(dispatch.map(memoryEntry), nowMs);
        this.deliver(dispatch, settings, inputs.displayMode);
      }
      judge(announce ? "dispatch" : "initial-baseline", announce ? dispatch : candidates);
      rememberSkipped(candidates.filter((candidate) => !announce || !dispatch.includes(candidate)));
      this.initialized = true;
      this.commitBaseline(index, inputs.tsunami);
      return;
    }

    if (!settings.notificationsEnabled) {
      judge("disabled", candidates);
      for (const candidate of candidates) this.dedupe.remember(candidate.dedupeKey, nowMs);
      this.commitBaseline(index, inputs.tsunami);
      return;
    }

    const acceptedDomestic = new Set<string>();
    const accepted: NotificationCandidate[] = [];
    const rejected: NotificationCandidate[] = [];
    const accepts = (candidate: NotificationCandidate): boolean => {
      switch (candidate.type) {
        case "earthquake":
        case "vibration": {
          const record = related(candidate);
          if (!record || !announceable(record)) return false;
          const key = domesticKey(record);
          const ok =
            changedDomestic.has(key) &&
            // The earthquake candidate comes first and shuts out the shaking alarm of the same event.
            !acceptedDomestic.has(key) &&
            !this.dispatchedKeys.has(candidate.dedupeKey) &&
            (candidate.type !== "vibration" || !this.notifiedDomestic.has(key)) &&
            isFresh(record.occurredAt, nowMs, DOMESTIC_FRESHNESS_MS);
          if (ok) acceptedDomestic.add(key);
          return ok;
        }
        case "tsunami":
          // A re-issue with the same grades on the same coasts updates the screen, not the alarm.
          return !baseline.tsunami && tsunamiEscalation(this.previousTsunami, inputs.tsunami) !== null;
        case "world_earthquake": {
          const world = candidate.relatedEventId === null ? undefined : index.worldById.get(candidate.relatedEventId);
          return (
            !baseline.world &&
            world !== undefined &&
            !this.seenWorld.has(overseasKey(world)) &&
            isFresh(world.occurredAt, nowMs, WORLD_FRESHNESS_MS)
          );
        }
        default:
          return true;
      }
    };
    for (const candidate of candidates) (accepts(candidate) ? accepted : rejected).push(candidate);

    const tracked = (candidate: NotificationCandidate) =>
      this.regionTracked(candidate, related(candidate), settings, inputs.displayMode);
    for (const candidate of rejected) this.regionFollowup(candidate, tracked(candidate), settings.soundVolumePercent);
    rememberSkipped(rejected);

    if (accepted.length === 0) {
      judge("no-dispatch", candidates);
      this.commitBaseline(index, inputs.tsunami);
      return;
    }
    for (const candidate of accepted) {
      this.markDispatched(candidate, related(candidate));
      this.regionBookkeeping(candidate, tracked(candidate));
    }
    this.memory?.remember(accepted.map(memoryEntry), nowMs);
    // The popup request goes out first; the records about it follow in the same task.
    this.deliver(accepted, settings, inputs.displayMode);
    judge("dispatch", accepted);
    if (newest && isWebSocketDelivered(newest)) {
      for (const candidate of accepted) writeRealtimeRecord(dispatchRecord(candidate, newest, now));
    }
    this.commitBaseline(index, inputs.tsunami);
  }

  /** Came over the socket, or was first seen in a history read after the start-up baseline. */
  private readonly announceable = (record: EarthquakeEvent | undefined): boolean =>
    record !== undefined && (isWebSocketDelivered(record) || this.historyArrivals.has(domesticKey(record)));

  private writeJudgment(judgment: LogRecord, newest: EarthquakeEvent | null): void {
    writeDiagnostic("info", `${NOTIFICATION_TAG} judgment`, judgment);
    if (newest && isWebSocketDelivered(newest)) {
      this.publish({ lastRealtimeNotificationDelayMs: judgment.notificationDelayMs as number | null });
      writeRealtimeRecord(realtimeJudgmentRecord(judgment));
    }
    passToJudgmentHook(judgment);
  }

  private markDispatched(candidate: NotificationCandidate, record: EarthquakeEvent | undefined): void {
    this.dispatchedKeys.add(candidate.dedupeKey);
    const domestic = candidate.type === "earthquake" || candidate.type === "vibration";
    if (domestic && this.announceable(record)) this.notifiedDomestic.add(domesticKey(record as EarthquakeEvent));
  }

  private commitBaseline(index: Indexed, tsunami: TsunamiStatus | null): void {
    for (const key of index.domesticByKey.keys()) this.seenDomestic.add(key);
    for (const key of index.worldKeys) this.seenWorld.add(key);
    this.previousTsunami = tsunami;
    this.previousSnapshot = index.domesticByKey;
    this.previousSources = index.sources;
  }

  /**
   * Delivery runs on; its entries join the history whenever it finishes,
   * even when later evaluations have started meanwhile: dropping them would
   * hide what was announced and which channel failed.
   */
  private deliver(candidates: NotificationCandidate[], settings: NotificationSettings, displayMode: DisplayMode): void {
    const life = this.life;
    const delivery = deliverNotifications(candidates, settings, this.dedupe, {
      displayMode,
      channels: this.channels,
      mutedUntilMs: this.mutedUntilMs,
    }).then(
      (entries) => {
        if (life === this.life) this.publish(withNewEntries(this.snapshot, entries));
      },
      (error: unknown) => {
        const message = error instanceof Error && error.message ? error.message : DELIVERY_FAILED;
        if (life === this.life) this.publish({ errorMessage: message });
      },
    );
    this.inFlight.add(delivery);
    void delivery.finally(() => this.inFlight.delete(delivery));
  }

  /**
   * Resolves once every delivery dispatched so far has finished and its entries are in the
   * history: an alarm and its speech take seconds, and the entries come when they end.
   */
  async settled(): Promise<void> {
    while (this.inFlight.size > 0) await Promise.all([...this.inFlight]);
  }

  // -------------------------------------------------------------------------
  // Region voice follow-up: an EEW first voiced before its place was known
  // says the place once, when a later report names one with a region clip.

  /** The voice key of an EEW the follow-up tracks, or null when it is none of its business. */
  private regionTracked(
    candidate: NotificationCandidate,
    record: EarthquakeEvent | undefined,
    settings: NotificationSettings,
    displayMode: DisplayMode,
  ): { key: string; record: EarthquakeEvent } | null {
    const tracked =
      characterVoiceActive(settings, displayMode) &&
      candidate.type === "earthquake" &&
      record !== undefined &&
      this.announceable(record) &&
      isEarthquakeEarlyWarning(record);
    return tracked ? { key: voiceKey(record), record } : null;
  }

  private regionBookkeeping(candidate: NotificationCandidate, tracked: { key: string } | null): void {
    if (!tracked) return;
    if (hasRegionVoice(candidate)) {
      this.regionPlayed.add(tracked.key);
      this.regionAwaiting.delete(tracked.key);
    } else if (!this.regionPlayed.has(tracked.key)) {
      this.regionAwaiting.add(tracked.key);
    }
  }

  private regionFollowup(
    candidate: NotificationCandidate,
    tracked: { key: string; record: EarthquakeEvent } | null,
    volume: number,
  ): void {
    if (!tracked) return;
    const { key, record } = tracked;
    const name = candidate.characterVoiceRegionName?.trim() || record.hypocenter?.name || "";
    const followupKey = `character-region-followup:${key}:${name}`;
    if (
      !this.regionAwaiting.has(key) ||
      this.regionPlayed.has(key) ||
      this.followupDispatched.has(key) ||
      this.followupKeys.has(followupKey) ||
      findRegionVoice(name) === null
    ) {
      return;
    }
    this.followupDispatched.add(key);
    this.followupKeys.add(followupKey);
    const followup = followupRecord(candidate, record, followupKey, name);
    writeDiagnostic("info", `${NOTIFICATION_TAG} character region followup voice`, followup);
    writeRealtimeRecord(followup);
    passToJudgmentHook(followup);
    const result = this.playRegion(candidate, volume);
    const outcome = followupResultRecord(followup, result);
    writeDiagnostic("info", `${NOTIFICATION_TAG} character region followup voice result`, outcome);
    passToRealtimeLogHook(outcome);
  }
}

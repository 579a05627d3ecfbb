// The 3.11 reproduction: the Tohoku earthquake and the major tsunami warning
// that followed, replayed on the screen with their alarms and voice. It feeds
// neither the feeds nor the alert controller, so it raises no notification.

import type { VoiceCatalogueKey } from "../alerting/regionVoices";
import type { SoundTarget } from "../alerting/notificationCandidate";
import type { PlaybackResult } from "../alerting/playbackResult";
import { playCatalogueVoice } from "../alerting/characterVoice";
import { soundEngine } from "../alerting/soundEngine";
import type { EarthquakeEvent, Severity, TsunamiStatus } from "../model/records";
import type { DisplayMode, NotificationSettings, NotificationSound } from "../settings/settings";
import { TOHOKU_TEST_ID, tohokuTestBulletin, tohokuTestEarthquake } from "./scenarioRecords";
import { Listeners } from "../model/listeners";
import { writeDiagnostic } from "../logging/diagnosticLog";

export type TohokuTestStatus = "idle" | "waiting" | "active";

export interface TohokuReproductionSnapshot {
  status: TohokuTestStatus;
  earthquake: EarthquakeEvent | null;
  tsunami: TsunamiStatus | null;
}

export const EARTHQUAKE_DELAY_MS = 10_000;
export const BULLETIN_DELAY_MS = 3_000;

const TAG = "[scenario-test]";

export interface TohokuDependencies {
  notificationSettings(): NotificationSettings;
  displayMode(): DisplayMode;
  selectedId(): string | null;
  /** Null hands the choice back to the root's auto-selection. */
  select(id: string | null): void;
  /** The first record of the earthquake feed's own list. */
  firstFeedId(): string | null;
  playSoundChoice?: (
    choice: NotificationSound,
    fallbackSeverity: Severity,
    volume: number,
    target: SoundTarget,
  ) => Promise<PlaybackResult>;
  playCatalogueVoice?: (key: VoiceCatalogueKey, volume: number) => PlaybackResult;
  now?: () => number;
}

const IDLE: TohokuReproductionSnapshot = Object.freeze({ status: "idle", earthquake: null, tsunami: null });

type Listener = (snapshot: TohokuReproductionSnapshot) => void;

export class TohokuReproduction {
  private readonly deps: TohokuDependencies;
  private readonly playSound: NonNullable<TohokuDependencies["playSoundChoice"]>;
  private readonly playVoice: NonNullable<TohokuDependencies["playCatalogueVoice"]>;
  private readonly now: () => number;
  private readonly listeners = new Listeners<TohokuReproductionSnapshot>();
  private earthquakeTimer: ReturnType<typeof setTimeout> | null = null;
  private bulletinTimer: ReturnType<typeof setTimeout> | null = null;
  /** Bumped at every start and stop: an alarm still playing from an ended run says nothing more. */
  private run = 0;
  private snapshot: TohokuReproductionSnapshot = IDLE;

  constructor(deps: TohokuDependencies) {
    this.deps = deps;
    this.playSound =
      deps.playSoundChoice ??
      ((choice, severity, volume, target) => soundEngine().playSoundChoice(choice, severity, volume, target));
    this.playVoice = deps.playCatalogueVoice ?? playCatalogueVoice;
    this.now = deps.now ?? Date.now;
  }

  getSnapshot = (): TohokuReproductionSnapshot => this.snapshot;

  subscribe = (listener: Listener): (() => void) => this.listeners.add(listener);

  /** The drawer's button: starts from "idle", stops from anything else. */
  toggle = (): void => {
    if (this.snapshot.status === "idle") this.start();
    else this.stop();
  };

  /** The root went away: nothing more happens, nothing is said. */
  dispose(): void {
    this.cancelTimers();
    this.run += 1;
    this.publish(IDLE);
  }

  private start(): void {
    this.voice("testStart");
    this.cancelTimers();
    const run = ++this.run;
    this.publish({ status: "waiting", earthquake: null, tsunami: null });
    this.deps.select(null);
    this.earthquakeTimer = setTimeout(() => {
      this.earthquakeTimer = null;
      this.showEarthquake(run);
    }, EARTHQUAKE_DELAY_MS);
  }

  private stop(): void {
    this.voice("testEnd");
    this.cancelTimers();
    this.run += 1;
    this.publish(IDLE);
    if (this.deps.selectedId() === TOHOKU_TEST_ID) this.deps.select(this.deps.firstFeedId());
  }

  private showEarthquake(run: number): void {
    this.bulletinTimer = setTimeout(() => {
      this.bulletinTimer = null;
      this.showBulletin(run);
    }, BULLETIN_DELAY_MS);
    const earthquake = tohokuTestEarthquake(this.now());
    this.publish({ ...this.snapshot, status: "active", earthquake });
    this.deps.select(earthquake.id);
    this.alarm(
      run,
      "earthquake_early_warning_alert",
      { severity: "critical", intensity: "7", tsunamiGrade: null },
      {
        fallback: "緊急地震速報SEを再生できませんでした。",
        voice: "intensity4OrMore",
      },
    );
  }

  private showBulletin(run: number): void {
    const tsunami = tohokuTestBulletin(this.now());
    const shown = this.snapshot.earthquake;
    const earthquake =
      shown?.id === TOHOKU_TEST_ID ? { ...shown, tsunamiStatus: "major_tsunami_warning" as const } : shown;
    this.publish({ ...this.snapshot, earthquake, tsunami });
    this.alarm(
      run,
      "major_tsunami_warning",
      { severity: "critical", intensity: null, tsunamiGrade: "major_tsunami_warning" },
      { fallback: "大津波警報SEを再生できませんでした。", voice: "majorTsunamiWarning" },
    );
  }

  /** The alarms sound whatever `soundEnabled` says; only the volume applies. */
  private alarm(
    run: number,
    choice: NotificationSound,
    target: SoundTarget,
    after: { fallback: string; voice: VoiceCatalogueKey },
  ): void {
    const volume = this.deps.notificationSettings().soundVolumePercent;
    void this.playSound(choice, "critical", volume, target).then((result) => {
      if (result.status === "failed") writeDiagnostic("warn", TAG, { message: result.errorMessage ?? after.fallback });
      else if (run === this.run) this.voice(after.voice);
    });
  }

  private voice(key: VoiceCatalogueKey): void {
    const settings = this.deps.notificationSettings();
    if (this.deps.displayMode() !== "character" || !settings.soundEnabled || !settings.characterVoiceEnabled) return;
    const result = this.playVoice(key, settings.soundVolumePercent);
    if (result.status === "failed") {
      writeDiagnostic("warn", TAG, { message: result.errorMessage ?? "キャラクターボイスを再生できませんでした。" });
    }
  }

  private cancelTimers(): void {
    if (this.earthquakeTimer !== null) clearTimeout(this.earthquakeTimer);
    if (this.bulletinTimer !== null) clearTimeout(this.bulletinTimer);
    this.earthquakeTimer = null;
    this.bulletinTimer = null;
  }

  private publish(snapshot: TohokuReproductionSnapshot): void {
    this.snapshot = snapshot;
    this.listeners.notify(snapshot);
  }
}

import { useState } from "react";
import { soundEngine, type PlaybackResult } from "../alerting/soundEngine";
import { StatusBadge } from "../components/badges";
import { PanelFrame } from "../components/PanelFrame";
import type { HomeLocation } from "../geo/home";
import type { EarthquakeFeedStatus, IsoInstant, MonitorStatus, TsunamiFeedStatus } from "../model/records";
import type {
  CharacterStyle,
  DisplayMode,
  DisplaySettings,
  NotificationSettings,
  NotificationSound,
} from "../settings/settings";
import type { RestoreStatus, SaveStatus } from "../settings/store";
import { HomeLocationForm, type AddressSearch } from "./HomeLocationForm";
import { feedErrorText, systemStatusRows, thresholdToggleLabels } from "./systemStatusRows";
import { ToggleRow } from "./ToggleRow";
import "./systemStatus.css";
import { writeDiagnostic } from "../logging/diagnosticLog";

export type TestScenarioStatus = "idle" | "waiting" | "active";

type BooleanField<T> = { [K in keyof T]: T[K] extends boolean ? K : never }[keyof T];

export interface SystemStatusPanelProps {
  status: MonitorStatus;
  settings: NotificationSettings;
  feedStatus: EarthquakeFeedStatus;
  notificationDelayMs: number | null;
  tsunamiStatus: TsunamiFeedStatus;
  lastNotificationAt: IsoInstant | null;
  /** When the status item's mute ends; null when none is on. */
  mutedUntil: IsoInstant | null;
  notificationError: string | null;
  settingsRestoreStatus: RestoreStatus;
  settingsSaveStatus: SaveStatus;
  settingsStatusMessage: string | null;
  displaySettings: DisplaySettings;
  testScenarioStatus: TestScenarioStatus;
  onNotificationSettingChange: <K extends keyof NotificationSettings>(name: K, value: NotificationSettings[K]) => void;
  onSoundEnabledChange: (enabled: boolean) => void;
  onSoundVolumeChange: (value: number) => void;
  onDisplaySettingChange: <K extends keyof DisplaySettings>(field: K, value: DisplaySettings[K]) => void;
  /** Absent until the reproduction test is wired; the button is then disabled. */
  onToggleTohoku311Test?: () => void;
  /** The sound test; the page's sound engine unless a test gives another. */
  previewSound?: (choice: NotificationSound, volume: number) => Promise<PlaybackResult>;
  searchAddress?: AddressSearch;
}

export const SOUND_CHOICES: readonly { value: NotificationSound; label: string }[] = [
  { value: "default", label: "デフォルト" },
  { value: "earthquake_early_warning", label: "緊急地震速報風（生成）" },
  { value: "earthquake_early_warning_alert", label: "震度4以上" },
  { value: "intensity_4", label: "地震速報" },
  { value: "tsunami_advisory", label: "津波注意報" },
  { value: "tsunami_warning", label: "津波警報" },
  { value: "major_tsunami_warning", label: "大津波警報" },
  { value: "simple", label: "シンプル通知音" },
  { value: "silent", label: "無音" },
];

const SOUND_TEST_FAILED = "SEを再生できませんでした。";
const SOUND_TEST_MESSAGES: Readonly<Record<PlaybackResult["status"], string>> = {
  sent: "SEを再生しました。",
  muted: "SEはミュートです。",
  disabled: "SEは無音です。",
  failed: SOUND_TEST_FAILED,
  withheld: "通知停止中のためSEを止めました。",
};

const POLICY_NOTE = "国内: 震度2以上 / M4.0以上 / Estimated Gal 80以上。海外: M6.0以上。津波: 発表中のみ。";
const WAVE_NOTE = "P/S波到達円は簡易推定です。実際の揺れ到達や緊急地震速報とは異なる場合があります。";

const TRAY_NOTE =
  "パネルの通知領域（トレイ）がある環境では、ウィンドウを閉じても監視を続けます。終了はトレイのメニューから。";

const TEST_STATUS_TEXT: Readonly<Record<TestScenarioStatus, string>> = {
  idle: "P/S波と地図フォーカス確認用",
  waiting: "3.11再現テスト待機中（10秒後に投入）",
  active: "3.11再現テスト表示中",
};

const DISPLAY_MODE_OPTIONS: readonly SegmentOption<DisplayMode>[] = [
  { value: "normal", label: "通常モード" },
  { value: "character", label: "キャラクターモード" },
];
const STYLE_OPTIONS: readonly SegmentOption<CharacterStyle>[] = [
  { value: "sakura", label: "桃色" },
  { value: "black", label: "ブラック" },
];

function previewWithPageEngine(choice: NotificationSound, volume: number): Promise<PlaybackResult> {
  return soundEngine().previewSoundChoice(choice, volume);
}

interface SegmentOption<V extends string> {
  value: V;
  label: string;
}

function SegmentRow<V extends string>(props: {
  label: string;
  options: readonly SegmentOption<V>[];
  current: V;
  onChoose: (value: V) => void;
}) {
  return (
    <div className="settings-segment-row">
      <span className="settings-segment-row__label">{props.label}</span>
      <div className="settings-segment" role="group" aria-label={props.label}>
        {props.options.map((option) => {
          const active = option.value === props.current;
          return (
            <button
              key={option.value}
              type="button"
              className={active ? "settings-segment__button is-active" : "settings-segment__button"}
              aria-pressed={active}
              onClick={() => props.onChoose(option.value)}
            >
              {option.label}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function SystemStatusPanel(props: SystemStatusPanelProps) {
  const { settings, displaySettings: display, previewSound = previewWithPageEngine } = props;
  const [soundTestMessage, setSoundTestMessage] = useState<string | null>(null);
  const rows = systemStatusRows(props);
  const feedError = feedErrorText(props.feedStatus, props.tsunamiStatus);
  const thresholds = thresholdToggleLabels(settings);

  const notificationToggle = (label: string, field: BooleanField<NotificationSettings>) => (
    <ToggleRow
      key={field}
      label={label}
      value={settings[field]}
      onToggle={() => props.onNotificationSettingChange(field, !settings[field])}
    />
  );
  const displayToggle = (label: string, field: "showPWaveCircle" | "showSWaveCircle" | "hideOnClose") => (
    <ToggleRow
      label={label}
      value={display[field]}
      onToggle={() => props.onDisplaySettingChange(field, !display[field])}
    />
  );

  async function testSound() {
    const result = await previewSound(settings.selectedNotificationSound, settings.soundVolumePercent);
    if (result.status === "failed")
      writeDiagnostic("warn", "[sound-test]", { message: result.errorMessage || SOUND_TEST_FAILED });
    setSoundTestMessage(SOUND_TEST_MESSAGES[result.status] ?? SOUND_TEST_FAILED);
  }

  const saveFailed = props.settingsSaveStatus === "failed";
  return (
    <PanelFrame title="システム状態・通知設定" accent="cyan" className="area-system">
      <div className="system-test-row">
        <button type="button" disabled={!props.onToggleTohoku311Test} onClick={props.onToggleTohoku311Test}>
          {props.testScenarioStatus === "idle" ? "3.11再現テスト開始" : "3.11再現テスト終了"}
        </button>
        <span>{TEST_STATUS_TEXT[props.testScenarioStatus]}</span>
      </div>

      <h3 className="system-heading">取得状態</h3>
      <dl className="system-status-list">
        {rows.map((row) => (
          <div className="system-status-list__row" key={row.label}>
            <dt>{row.label}</dt>
            <dd>
              {typeof row.value === "string" ? (
                row.value
              ) : (
                <StatusBadge status={row.value.state} label={row.value.text} />
              )}
            </dd>
          </div>
        ))}
      </dl>
      {feedError && (
        <p className="system-message system-message--error" role="alert">
          {feedError}
        </p>
      )}
      {props.notificationError && (
        <p className="system-message system-message--error" role="alert">
          {`通知: ${props.notificationError}`}
        </p>
      )}

      <h3 className="system-heading">表示設定</h3>
      <SegmentRow
        label="表示モード"
        options={DISPLAY_MODE_OPTIONS}
        current={display.displayMode}
        onChoose={(value) => props.onDisplaySettingChange("displayMode", value)}
      />
      <SegmentRow
        label="スタイル"
        options={STYLE_OPTIONS}
        current={display.characterStyle}
        onChoose={(value) => props.onDisplaySettingChange("characterStyle", value)}
      />
      {displayToggle("P波推定円", "showPWaveCircle")}
      {displayToggle("S波推定円", "showSWaveCircle")}
      <p className="system-note">{WAVE_NOTE}</p>
      {displayToggle("閉じてもトレイで監視を続ける", "hideOnClose")}
      <p className="system-note">{TRAY_NOTE}</p>

      <h3 className="system-heading">Home / 拠点設定</h3>
      <HomeLocationForm
        homeLocation={display.homeLocation}
        onChange={(home: HomeLocation | null) => props.onDisplaySettingChange("homeLocation", home)}
        searchAddress={props.searchAddress}
      />

      <h3 className="system-heading">通知設定</h3>
      <div className="system-toggles">
        {notificationToggle("通知ON/OFF", "notificationsEnabled")}
        {notificationToggle(thresholds.earthquake, "notifyEarthquakeIntensity")}
        {notificationToggle(thresholds.strong, "notifyStrongEarthquake")}
        {notificationToggle("津波注意報", "notifyTsunami")}
        {notificationToggle("津波警報以上", "notifyMajorTsunami")}
        {notificationToggle(thresholds.world, "notifyWorldEarthquake")}
        {notificationToggle("ポップアップ", "popupEnabled")}
        <ToggleRow
          label="通知音"
          value={settings.soundEnabled}
          onToggle={() => props.onSoundEnabledChange(!settings.soundEnabled)}
        />
        {notificationToggle("Vibration Alert Sound", "vibrationAlertSoundEnabled")}
        {notificationToggle("緊急地震速報風SE", "earthquakeEarlyWarningSoundEnabled")}
        {notificationToggle("地震情報読み上げ", "earthquakeSpeechEnabled")}
        {notificationToggle("キャラクターボイス", "characterVoiceEnabled")}
      </div>
      <p className="system-note">{POLICY_NOTE}</p>

      <label className="system-volume">
        <span>
          通知音量: <b>{settings.soundVolumePercent}</b>%
        </span>
        <input
          type="range"
          min={0}
          max={100}
          step={1}
          value={settings.soundVolumePercent}
          onChange={(event) => props.onSoundVolumeChange(Number(event.target.value))}
        />
      </label>

      <div className="system-sound">
        <label className="system-sound__choice">
          <span>通知SE</span>
          <select
            aria-label="通知SE選択"
            value={settings.selectedNotificationSound}
            onChange={(event) =>
              props.onNotificationSettingChange("selectedNotificationSound", event.target.value as NotificationSound)
            }
          >
            {SOUND_CHOICES.map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
          </select>
        </label>
        <button type="button" onClick={() => void testSound()}>
          SEテスト
        </button>
      </div>
      {soundTestMessage && (
        <p className="system-message" role="status">
          {soundTestMessage}
        </p>
      )}

      <p className={`settings-storage-status settings-storage-status--${props.settingsSaveStatus}`}>
        <span>{`設定保存: ${saveFailed ? "失敗" : "正常"}`}</span>
        <span>{`設定復元: ${props.settingsRestoreStatus === "stored" ? "保存済み" : "初期値"}`}</span>
        {props.settingsStatusMessage && <strong>{props.settingsStatusMessage}</strong>}
      </p>
    </PanelFrame>
  );
}

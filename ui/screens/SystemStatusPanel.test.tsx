// @vitest-environment jsdom
// The drawer's panel as drawn: every preference reaches its callback, the home
// form's rules, the sound test's messages and the storage line. The status rows'
// wording is tested in systemStatusRows.test.ts, the real address search in the
// browser test against a fake geocoder.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEMO_MONITOR_STATUS, DEMO_TSUNAMI_BULLETINS } from "../demo/demoData";
import { earthquakeFeedStatus } from "../feeds/feedStatus";
import { tsunamiFeedStatus } from "../feeds/tsunamiFeedStatus";
import type { HomeLocation } from "../geo/home";
import { defaultDisplaySettings, defaultNotificationSettings, type DisplaySettings } from "../settings/settings";
import type { PlaybackResult } from "../alerting/playbackResult";
import { SEARCH_COOL_DOWN_MS, type AddressSearch } from "./HomeLocationForm";
import { SystemStatusPanel, type SystemStatusPanelProps } from "./SystemStatusPanel";
import { consoleRecords } from "../../tests/support/consoleRecords";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const TOKYO: HomeLocation = { id: "user-home", label: "自宅", address: null, latitude: 35.6812, longitude: 139.7671 };

function panelProps(change: Partial<SystemStatusPanelProps> = {}): SystemStatusPanelProps {
  return {
    status: DEMO_MONITOR_STATUS,
    settings: defaultNotificationSettings(),
    feedStatus: earthquakeFeedStatus("live"),
    notificationDelayMs: null,
    tsunamiStatus: tsunamiFeedStatus(
      {
        dataMode: "live",
        displayedDataMode: "live",
        dummyScenario: null,
        isLoading: false,
        errorMessage: null,
        lastFetchedAt: null,
        lastSuccessfulFetchedAt: null,
        nextRefreshAt: null,
      },
      DEMO_TSUNAMI_BULLETINS.normal,
      Date.now(),
    ),
    lastNotificationAt: null,
    mutedUntil: null,
    notificationError: null,
    settingsRestoreStatus: "default",
    settingsSaveStatus: "idle",
    settingsStatusMessage: null,
    displaySettings: defaultDisplaySettings(),
    testScenarioStatus: "idle",
    onNotificationSettingChange: vi.fn(),
    onSoundEnabledChange: vi.fn(),
    onSoundVolumeChange: vi.fn(),
    onDisplaySettingChange: vi.fn(),
    previewSound: vi.fn(async (): Promise<PlaybackResult> => ({ status: "sent", errorMessage: null })),
    searchAddress: vi.fn(async () => null),
    ...change,
  };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });
const press = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

describe("preferences", () => {
  it.each([
    ["通知ON/OFF", "notificationsEnabled"],
    ["震度2以上", "notifyEarthquakeIntensity"],
    ["震度5-以上で強通知", "notifyStrongEarthquake"],
    ["津波注意報", "notifyTsunami"],
    ["津波警報以上", "notifyMajorTsunami"],
    ["海外M6.0以上", "notifyWorldEarthquake"],
    ["ポップアップ", "popupEnabled"],
    ["Vibration Alert Sound", "vibrationAlertSoundEnabled"],
    ["緊急地震速報風SE", "earthquakeEarlyWarningSoundEnabled"],
    ["地震情報読み上げ", "earthquakeSpeechEnabled"],
    ["キャラクターボイス", "characterVoiceEnabled"],
  ])("%s switches %s off", (label, name) => {
    const props = panelProps();
    render(<SystemStatusPanel {...props} />);
    const toggle = screen.getByRole("button", { name: label });
    expect(toggle.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(toggle);
    expect(props.onNotificationSettingChange).toHaveBeenCalledWith(name, false);
  });

  it("sends sound, volume, sound choice and display edits to their callbacks", () => {
    const props = panelProps({ settings: { ...defaultNotificationSettings(), soundEnabled: false } });
    render(<SystemStatusPanel {...props} />);
    expect(screen.getByRole("button", { name: "通知音" }).getAttribute("aria-pressed")).toBe("false");
    expect(screen.getByRole("button", { name: "通知音" }).textContent).toBe("通知音OFF");
    expect(screen.getByRole("button", { name: "ポップアップ" }).querySelector(".toggle-switch")!.className).toBe(
      "toggle-switch is-on",
    );
    press("通知音");
    expect(props.onSoundEnabledChange).toHaveBeenCalledWith(true);
    fireEvent.change(screen.getByRole("slider"), { target: { value: "35" } });
    expect(props.onSoundVolumeChange).toHaveBeenCalledWith(35);
    fireEvent.change(screen.getByRole("combobox", { name: "通知SE選択" }), { target: { value: "silent" } });
    expect(props.onNotificationSettingChange).toHaveBeenCalledWith("selectedNotificationSound", "silent");
    press("キャラクターモード");
    press("ブラック");
    press("P波推定円");
    press("S波推定円");
    expect(vi.mocked(props.onDisplaySettingChange).mock.calls).toEqual([
      ["displayMode", "character"],
      ["characterStyle", "black"],
      ["showPWaveCircle", false],
      ["showSWaveCircle", false],
    ]);
    expect(screen.getByRole("button", { name: "通常モード" }).className).toBe("settings-segment__button is-active");
  });

  it("labels the threshold toggles from the stored thresholds", () => {
    const settings = {
      ...defaultNotificationSettings(),
      earthquakeIntensityThreshold: "4",
      strongEarthquakeThreshold: "6-",
    } as const;
    render(<SystemStatusPanel {...panelProps({ settings })} />);
    expect(screen.getByRole("button", { name: "震度4以上" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "震度6-以上で強通知" })).toBeTruthy();
  });

  it("lists the sound choices in order with their labels", () => {
    render(<SystemStatusPanel {...panelProps()} />);
    const options = [...(screen.getByRole("combobox", { name: "通知SE選択" }) as HTMLSelectElement).options];
    expect(options.map((option) => `${option.value}:${option.text}`)).toEqual([
      "default:デフォルト",
      "earthquake_early_warning:緊急地震速報風（生成）",
      "earthquake_early_warning_alert:震度4以上",
      "intensity_4:地震速報",
      "tsunami_advisory:津波注意報",
      "tsunami_warning:津波警報",
      "major_tsunami_warning:大津波警報",
      "simple:シンプル通知音",
      "silent:無音",
    ]);
  });
});

describe("sound test", () => {
  it.each([
    [{ status: "sent", errorMessage: null }, "SEを再生しました。", null],
    [{ status: "muted", errorMessage: null }, "SEはミュートです。", null],
    [{ status: "disabled", errorMessage: null }, "SEは無音です。", null],
    [{ status: "failed", errorMessage: "decode error" }, "SEを再生できませんでした。", "decode error"],
    [{ status: "failed", errorMessage: "" }, "SEを再生できませんでした。", "SEを再生できませんでした。"],
  ] as const)("%o shows its message", async (result, message, warning) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const previewSound = vi.fn(async () => result);
    const settings = {
      ...defaultNotificationSettings(),
      selectedNotificationSound: "simple",
      soundVolumePercent: 42,
    } as const;
    render(<SystemStatusPanel {...panelProps({ settings, previewSound })} />);
    press("SEテスト");
    expect((await screen.findByRole("status")).textContent).toBe(message);
    expect(previewSound).toHaveBeenCalledWith("simple", 42);
    expect(consoleRecords(warn)).toEqual(warning ? [["[sound-test]", { message: warning }]] : []);
  });
});

describe("status boxes and storage line", () => {
  it("shows the feed and notification errors and a failed save in red", () => {
    render(
      <SystemStatusPanel
        {...panelProps({
          feedStatus: earthquakeFeedStatus("live", { historyErrorMessage: "地震情報の取得に失敗しました" }),
          notificationError: "popup failed",
          settingsRestoreStatus: "stored",
          settingsSaveStatus: "failed",
          settingsStatusMessage: "設定保存に失敗しました",
        })}
      />,
    );
    expect(screen.getAllByRole("alert").map((box) => box.textContent)).toEqual([
      "地震情報の取得に失敗しました",
      "通知: popup failed",
    ]);
    const storage = document.querySelector(".settings-storage-status")!;
    expect(storage.className).toBe("settings-storage-status settings-storage-status--failed");
    expect(storage.textContent).toBe("設定保存: 失敗設定復元: 保存済み設定保存に失敗しました");
  });

  it.each([
    ["idle", "default", "設定保存: 正常設定復元: 初期値"],
    ["saved", "stored", "設定保存: 正常設定復元: 保存済み"],
  ] as const)("save %s, restore %s", (settingsSaveStatus, settingsRestoreStatus, text) => {
    render(<SystemStatusPanel {...panelProps({ settingsSaveStatus, settingsRestoreStatus })} />);
    expect(document.querySelector(".settings-storage-status")!.textContent).toBe(text);
  });

  it("names the 3.11 test state", () => {
    const onToggleTohoku311Test = vi.fn();
    const { rerender } = render(<SystemStatusPanel {...panelProps({ onToggleTohoku311Test })} />);
    expect(screen.getByText("P/S波と地図フォーカス確認用")).toBeTruthy();
    press("3.11再現テスト開始");
    expect(onToggleTohoku311Test).toHaveBeenCalledOnce();
    rerender(<SystemStatusPanel {...panelProps({ onToggleTohoku311Test, testScenarioStatus: "waiting" })} />);
    expect(screen.getByRole("button", { name: "3.11再現テスト終了" })).toBeTruthy();
    expect(screen.getByText("3.11再現テスト待機中（10秒後に投入）")).toBeTruthy();
  });
});

describe("home form", () => {
  function renderWithHome(homeLocation: HomeLocation | null, change: Partial<SystemStatusPanelProps> = {}) {
    const props = panelProps({ displaySettings: { ...defaultDisplaySettings(), homeLocation }, ...change });
    const view = render(<SystemStatusPanel {...props} />);
    const setDisplay = (display: DisplaySettings) =>
      view.rerender(<SystemStatusPanel {...props} displaySettings={display} />);
    return { props, setDisplay };
  }

  it("saves a valid point and clears it", () => {
    const { props } = renderWithHome(null);
    expect(screen.getByText("Home未設定時はVibration Level / Estimated Gal通知を行いません。")).toBeTruthy();
    expect(field("名称").value).toBe("Home");
    type("名称", "  ");
    type("住所", " 東京駅 ");
    type("緯度", "35.681236");
    type("経度", "139.767125");
    press("保存");
    expect(props.onDisplaySettingChange).toHaveBeenLastCalledWith("homeLocation", {
      id: "user-home",
      label: "Home",
      address: "東京駅",
      latitude: 35.681236,
      longitude: 139.767125,
    });
    press("解除");
    expect(props.onDisplaySettingChange).toHaveBeenLastCalledWith("homeLocation", null);
  });

  it.each([
    ["91", "139"],
    ["35", ""],
    ["", "139"],
    ["35", "180.5"],
  ])("refuses latitude %j, longitude %j and keeps the stored home", (latitude, longitude) => {
    const { props } = renderWithHome(TOKYO);
    type("緯度", latitude);
    type("経度", longitude);
    press("保存");
    expect(screen.getByRole("alert").textContent).toBe("緯度・経度を正しく入力してください");
    expect(props.onDisplaySettingChange).not.toHaveBeenCalled();
    expect(screen.getByText("現在: 自宅 (35.6812, 139.7671)")).toBeTruthy();
  });

  it("reloads the fields when the stored home changes, not when another display field does", () => {
    const { setDisplay } = renderWithHome(TOKYO);
    expect([field("名称").value, field("住所").value, field("緯度").value]).toEqual(["自宅", "", "35.6812"]);
    type("住所", "typed but not saved");
    setDisplay({ ...defaultDisplaySettings(), homeLocation: { ...TOKYO }, showPWaveCircle: false });
    expect(field("住所").value).toBe("typed but not saved");
    setDisplay({ ...defaultDisplaySettings(), homeLocation: null });
    expect([field("名称").value, field("住所").value, field("緯度").value, field("経度").value]).toEqual([
      "Home",
      "",
      "",
      "",
    ]);
  });

  it("asks for an address before searching", () => {
    const searchAddress = vi.fn<AddressSearch>(async () => null);
    renderWithHome(null, { searchAddress });
    press("住所から取得");
    expect(screen.getByRole("alert").textContent).toBe("住所を入力してください");
    expect(searchAddress).not.toHaveBeenCalled();
  });

  it.each([
    ["Home", "千葉県南房総市白浜町"],
    ["", "千葉県南房総市白浜町"],
    ["実家", "実家"],
  ])("a found point fills the coordinates; name %j becomes %j", async (name, expected) => {
    const searchAddress = vi.fn<AddressSearch>(async () => ({
      displayName: "野島埼灯台",
      latitude: 34.9017295,
      longitude: 139.88838524561388,
    }));
    renderWithHome(null, { searchAddress });
    type("名称", name);
    type("住所", " 千葉県南房総市白浜町 ");
    press("住所から取得");
    await screen.findByDisplayValue("34.901730");
    expect([field("名称").value, field("経度").value]).toEqual([expected, "139.888385"]);
    expect(searchAddress.mock.calls[0][0]).toBe("千葉県南房総市白浜町");
  });

  it("rests the search button for 2 s after every search, found or not", async () => {
    vi.useFakeTimers();
    let answer: (value: null) => void = () => {};
    const searchAddress = vi.fn<AddressSearch>(() => new Promise((resolve) => (answer = resolve)));
    renderWithHome(null, { searchAddress });
    type("住所", "どこにもない住所");
    press("住所から取得");
    const button = screen.getByRole("button", { name: "取得中" }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    await act(async () => answer(null));
    expect(screen.getByRole("alert").textContent).toBe(
      "住所から緯度経度を取得できませんでした。住所を確認してください。",
    );
    const rested = screen.getByRole("button", { name: "住所から取得" }) as HTMLButtonElement;
    expect(rested.disabled).toBe(true);
    act(() => vi.advanceTimersByTime(SEARCH_COOL_DOWN_MS - 1));
    expect(rested.disabled).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(rested.disabled).toBe(false);
  });
});

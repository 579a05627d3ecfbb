import { describe, expect, it } from "vitest";
import type { WebSocketStatus } from "../model/records";
import { STRONG_EARTHQUAKE_SHOWN_MS, statusItemView, type StatusItemInputs } from "./statusItemView";

const NOW = Date.parse("2026-06-08T03:00:00Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();

const strong = { maxIntensity: "6-", occurredAt: ago(60_000), hypocenter: { name: "三宅島近海" } } as const;
const weak = { maxIntensity: "3", occurredAt: ago(30_000), hypocenter: { name: "茨城県南部" } } as const;
const warning = { isActive: true, grade: "tsunami_warning" } as const;

function inputs(change: Partial<StatusItemInputs> & { socket?: WebSocketStatus } = {}): StatusItemInputs {
  const { socket = "connected", ...rest } = change;
  return {
    status: { dataFetchStatus: "connected" },
    feedStatus: { webSocketStatus: socket },
    tsunami: null,
    earthquakes: [],
    strongThreshold: "5-",
    mutedUntil: null,
    hideOnClose: true,
    nowMs: NOW,
    ...rest,
  } as StatusItemInputs;
}

describe("statusItemView", () => {
  type Change = Partial<StatusItemInputs> & { socket?: WebSocketStatus };
  it.each<[string, Change, string, string]>([
    ["connected", {}, "normal", "接続中"],
    ["before the socket opens", { socket: "connecting" }, "normal", "接続待ち"],
    ["socket lost", { socket: "reconnecting" }, "offline", "再接続中"],
    ["socket failing", { socket: "error" }, "offline", "再接続中"],
    ["feed error", { status: { dataFetchStatus: "error" } }, "offline", "接続エラー"],
    ["tsunami warning in force", { tsunami: warning }, "alert", "接続中\n津波警報 発表中"],
    ["a bulletin no longer in force", { tsunami: { isActive: false, grade: "tsunami_warning" } }, "normal", "接続中"],
    ["a fresh strong earthquake", { earthquakes: [weak, strong] }, "alert", "接続中\n震度6- 三宅島近海"],
    ["below the threshold", { earthquakes: [weak] }, "normal", "接続中"],
    [
      "strong but no longer fresh",
      { earthquakes: [{ ...strong, occurredAt: ago(STRONG_EARTHQUAKE_SHOWN_MS) }] },
      "normal",
      "接続中",
    ],
    [
      "in force while the socket is lost",
      { socket: "reconnecting", tsunami: warning },
      "alert",
      "再接続中\n津波警報 発表中",
    ],
  ])("%s: %s icon", (_, change, icon, body) => {
    const { view } = statusItemView(inputs(change));
    expect(view).toMatchObject({ title: "Tremora", icon, body, muted: false });
  });

  it("says until when it is muted, and the menu then offers to resume", () => {
    const until = new Date(2026, 5, 8, 13, 5).toISOString();
    const { view } = statusItemView(inputs({ mutedUntil: until, hideOnClose: false }));
    expect(view).toMatchObject({ body: "接続中\n通知停止中（13:05まで）", muted: true, hideOnClose: false });
  });

  it("names when a fresh strong earthquake stops counting, and nothing otherwise", () => {
    expect(statusItemView(inputs({ earthquakes: [strong] })).changesAtMs).toBe(
      NOW - 60_000 + STRONG_EARTHQUAKE_SHOWN_MS,
    );
    expect(statusItemView(inputs({ earthquakes: [weak] })).changesAtMs).toBeNull();
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { formatDateTime } from "../model/format";
import type { MonitorStatus } from "../model/records";
import { DEMO_MONITOR_STATUS } from "../demo/demoData";
import { AppHeader } from "./AppHeader";
import { resetPageVisibility, setPageVisibility } from "../../tests/support/pageVisibility";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  resetPageVisibility();
});

const status = (serverConnectionStatus: MonitorStatus["serverConnectionStatus"]): MonitorStatus => ({
  ...DEMO_MONITOR_STATUS,
  serverConnectionStatus,
});

describe("AppHeader", () => {
  it("shows identity, notification state, status and the settings button", () => {
    const onOpen = vi.fn();
    const { container } = render(
      <AppHeader status={status("offline")} notificationEnabled={false} onOpenSettings={onOpen} />,
    );
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Tremora");
    expect(container.textContent).toContain("地震・津波・海外地震・システム状態を常時確認するデスクトップアプリ");
    expect(container.querySelector(".header-metric--compact")?.textContent).toBe("通知OFF");
    const badge = container.querySelector(".status-badge");
    expect(badge?.className).toBe("status-badge status-badge--offline");
    expect(badge?.textContent).toBe("接続エラー");
    fireEvent.click(screen.getByRole("button", { name: "設定" }));
    expect(onOpen).toHaveBeenCalledOnce();
  });

  it("turns the clock with each second of the wall clock and stops when removed", () => {
    vi.useFakeTimers({ now: new Date("2026-06-08T00:49:13.400Z") });
    const { container, unmount } = render(
      <AppHeader status={status("connected")} notificationEnabled onOpenSettings={() => {}} />,
    );
    const clock = () => container.querySelector(".header-metric__value--clock")?.textContent;
    expect(clock()).toBe(formatDateTime("2026-06-08T00:49:13.000Z"));
    act(() => vi.advanceTimersByTime(590));
    expect(clock()).toBe(formatDateTime("2026-06-08T00:49:13.000Z"));
    act(() => vi.advanceTimersByTime(20));
    expect(clock()).toBe(formatDateTime("2026-06-08T00:49:14.000Z"));
    act(() => vi.advanceTimersByTime(1000));
    expect(clock()).toBe(formatDateTime("2026-06-08T00:49:15.000Z"));
    expect(container.querySelector(".header-metric--compact")?.textContent).toBe("通知ON");
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("keeps no timer while the page is hidden and shows the time again when it is shown", () => {
    vi.useFakeTimers({ now: new Date("2026-06-08T00:49:13.000Z") });
    const { container } = render(
      <AppHeader status={status("connected")} notificationEnabled onOpenSettings={() => {}} />,
    );
    const clock = () => container.querySelector(".header-metric__value--clock")?.textContent;
    act(() => setPageVisibility("hidden"));
    expect(vi.getTimerCount()).toBe(0);
    act(() => vi.setSystemTime(new Date("2026-06-08T01:00:00.000Z")));
    expect(clock()).toBe(formatDateTime("2026-06-08T00:49:13.000Z"));
    act(() => setPageVisibility("visible"));
    expect(clock()).toBe(formatDateTime("2026-06-08T01:00:00.000Z"));
    expect(vi.getTimerCount()).toBe(1);
  });
});

import { useEffect, useRef } from "react";
import { StatusBadge } from "../components/badges";
import { usePageVisible } from "../components/usePageVisible";
import { formatDateTime } from "../model/format";
import { utcStamp, type MonitorStatus } from "../model/records";
import { headerStatusText } from "./monitorStatus";

export const HEADER_CLOCK_MS = 1000;
// Timers may fire a little early; a few ms past the turn always reads the new second.
const CLOCK_TICK_LATE_MS = 5;

export interface AppHeaderProps {
  status: MonitorStatus;
  notificationEnabled: boolean;
  onOpenSettings: () => void;
}

function clockText(nowMs: number): string {
  return formatDateTime(utcStamp(nowMs));
}

/**
 * Only this text changes every second. The tick writes the text itself rather
 * than re-rendering, and lands just after each second turns, so the shown
 * second is never up to a second late and no second is skipped by drift.
 */
function HeaderClock() {
  const visible = usePageVisible();
  const textRef = useRef<HTMLSpanElement>(null);
  useEffect(
    function startClock() {
      if (!visible) return undefined;
      let timer: ReturnType<typeof setTimeout> | undefined;
      const tick = () => {
        const now = Date.now();
        const text = clockText(now);
        const span = textRef.current;
        if (span !== null && span.textContent !== text) span.textContent = text;
        timer = setTimeout(tick, HEADER_CLOCK_MS - (now % HEADER_CLOCK_MS) + CLOCK_TICK_LATE_MS);
      };
      tick();
      return function stopClock() {
        clearTimeout(timer);
      };
    },
    [visible],
  );
  return (
    <span ref={textRef} className="header-metric__value header-metric__value--clock">
      {clockText(Date.now())}
    </span>
  );
}

export function AppHeader({ status, notificationEnabled, onOpenSettings }: AppHeaderProps) {
  return (
    <header className="app-header">
      <div className="app-header__identity">
        <h1 className="app-header__title">Tremora</h1>
        <p className="app-header__subtitle">地震・津波・海外地震・システム状態を常時確認するデスクトップアプリ</p>
      </div>
      <div className="app-header__metrics">
        <div className="header-metric">
          <span className="header-metric__label">現在時刻</span>
          <HeaderClock />
        </div>
        <div className="header-metric header-metric--compact">
          <span className="header-metric__label">通知</span>
          <span className="header-metric__value">{notificationEnabled ? "ON" : "OFF"}</span>
        </div>
        <StatusBadge status={status.serverConnectionStatus} label={headerStatusText(status.serverConnectionStatus)} />
        <button type="button" className="app-header__settings" aria-label="設定" onClick={onOpenSettings}>
          設定
        </button>
      </div>
    </header>
  );
}

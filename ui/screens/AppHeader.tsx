import { useEffect, useState } from "react";
import { StatusBadge } from "../components/badges";
import { usePageVisible } from "../components/usePageVisible";
import { formatDateTime } from "../model/format";
import { utcStamp, type MonitorStatus } from "../model/records";
import { headerStatusText } from "./monitorStatus";

export const HEADER_CLOCK_MS = 1000;

export interface AppHeaderProps {
  status: MonitorStatus;
  notificationEnabled: boolean;
  onOpenSettings: () => void;
}

/** Only this text changes every second; the rest of the header renders when its props do. */
function HeaderClock() {
  const visible = usePageVisible();
  const [now, setNow] = useState(() => Date.now());
  useEffect(
    function startClock() {
      if (!visible) return undefined;
      setNow(Date.now());
      const timer = setInterval(() => setNow(Date.now()), HEADER_CLOCK_MS);
      return function stopClock() {
        clearInterval(timer);
      };
    },
    [visible],
  );
  return <span className="header-metric__value header-metric__value--clock">{formatDateTime(utcStamp(now))}</span>;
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

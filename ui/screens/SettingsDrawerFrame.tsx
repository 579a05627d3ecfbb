import type { ReactNode } from "react";

export interface SettingsDrawerFrameProps {
  isOpen: boolean;
  onClose: () => void;
  children?: ReactNode;
}

/** The drawer at the right edge, over the dashboard; the backdrop closes it too. */
export function SettingsDrawerFrame({ isOpen, onClose, children }: SettingsDrawerFrameProps) {
  const state = isOpen ? " is-open" : "";
  return (
    <>
      <div className={`settings-backdrop${state}`} onClick={onClose} aria-hidden="true" />
      <aside
        className={`settings-drawer${state}`}
        aria-label="システム状態・通知設定"
        aria-hidden={!isOpen}
        inert={!isOpen}
      >
        <header className="settings-drawer__header">
          <div className="settings-drawer__titles">
            <h2 className="settings-drawer__title">システム状態・通知設定</h2>
            <p className="settings-drawer__subtitle">取得状態、通知設定</p>
          </div>
          <button type="button" className="settings-drawer__close" aria-label="設定を閉じる" onClick={onClose}>
            閉じる
          </button>
        </header>
        <div className="settings-drawer__body">{children}</div>
      </aside>
    </>
  );
}

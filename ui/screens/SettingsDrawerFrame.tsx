import { useEffect, useRef, type ReactNode } from "react";

export interface SettingsDrawerFrameProps {
  isOpen: boolean;
  onClose: () => void;
  children?: ReactNode;
}

/**
 * The drawer at the right edge, over the dashboard; the backdrop and Escape
 * close it too. Opening moves the focus into it, closing gives the focus back
 * to whatever held it before (the header's button).
 */
export function SettingsDrawerFrame({ isOpen, onClose, children }: SettingsDrawerFrameProps) {
  const closeButton = useRef<HTMLButtonElement>(null);
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  useEffect(
    function moveFocusWhileOpen() {
      if (!isOpen) return;
      const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      closeButton.current?.focus();
      const closeOnEscape = (event: KeyboardEvent) => {
        if (event.key !== "Escape" || event.defaultPrevented) return;
        event.preventDefault();
        latestClose.current();
      };
      document.addEventListener("keydown", closeOnEscape);
      return function giveFocusBack() {
        document.removeEventListener("keydown", closeOnEscape);
        if (previous?.isConnected) previous.focus();
      };
    },
    [isOpen],
  );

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
          <button
            ref={closeButton}
            type="button"
            className="settings-drawer__close"
            aria-label="設定を閉じる"
            onClick={onClose}
          >
            閉じる
          </button>
        </header>
        <div className="settings-drawer__body">{children}</div>
      </aside>
    </>
  );
}

import { useEffect, useState } from "react";
import type { PageRestart } from "../bridge/pageRestart";
import { writeDiagnostic } from "../logging/diagnosticLog";

export const PAGE_RESTART_TEXT = "画面の表示処理が停止したため、読み込み直しました。監視を再開しています。";

/** A closable line at the top of the window after the host restarted the page. */
export function PageRestartNotice({ restart }: { restart: PageRestart | null }) {
  const [open, setOpen] = useState(restart !== null);
  useEffect(() => {
    // The native crash test waits for this line.
    if (restart) writeDiagnostic("info", "[startup-test]", { stage: "page-restarted", restarts: restart.restarts });
  }, [restart]);
  if (!restart || !open) return null;
  return (
    <div className="page-restart-notice" role="alert">
      <span className="page-restart-notice__text">{PAGE_RESTART_TEXT}</span>
      <button type="button" className="page-restart-notice__close" onClick={() => setOpen(false)}>
        閉じる
      </button>
    </div>
  );
}

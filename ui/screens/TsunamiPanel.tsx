import { SeverityBadge } from "../components/badges";
import { PanelFrame } from "../components/PanelFrame";
import { tsunamiGradeTone, tsunamiPanelAccent } from "../model/labels";
import type { TsunamiFeedStatus, TsunamiStatus } from "../model/records";
import { tsunamiPanelView } from "./tsunamiDisplay";
import "./tsunamiPanels.css";

export interface TsunamiPanelProps {
  tsunami: TsunamiStatus;
  feedStatus: TsunamiFeedStatus | null;
  /** Opens the detail window; offered while a bulletin is issued. */
  onOpenDetail?: () => void;
}

/** The bulletin in force: headline, state and required action, coloured by grade. */
export function TsunamiPanel({ tsunami, feedStatus, onOpenDetail }: TsunamiPanelProps) {
  const view = tsunamiPanelView(tsunami, feedStatus);
  const alertClasses = [
    "tsunami-alert",
    `tsunami-alert--${view.grade}`,
    view.issued && "is-issued",
    view.unavailable && "is-unavailable",
  ]
    .filter(Boolean)
    .join(" ");
  return (
    <PanelFrame
      title="津波情報パネル（最重要）"
      number="3"
      accent={tsunamiPanelAccent(view.grade)}
      className={`area-tsunami tsunami-panel--${view.grade} dark-surface`}
    >
      <div className={alertClasses}>
        <span className="tsunami-alert__symbol" aria-hidden="true">
          <span className="tsunami-alert__mark">{view.symbol}</span>
        </span>
        <div className="tsunami-alert__text">
          <p className="tsunami-alert__headline">
            <span className="tsunami-alert__title">{view.headline}</span>
            {view.stateLabel !== null && (
              <SeverityBadge tone={tsunamiGradeTone(view.grade)} label={view.stateLabel} compact />
            )}
          </p>
          <p className="tsunami-alert__action">{view.action}</p>
        </div>
      </div>
      {/* Notice and time share the last line: the panel is short at every window size. */}
      <div className="tsunami-panel__status">
        {view.notice && (
          <p className={view.notice.isError ? "feed-alert is-error" : "feed-alert"} title={view.notice.text}>
            {view.notice.text}
          </p>
        )}
        <p className="tsunami-panel__footer">{view.footer}</p>
        {view.issued && onOpenDetail && (
          <button type="button" className="tsunami-panel__detail" aria-label="津波詳細を表示" onClick={onOpenDetail}>
            詳細
          </button>
        )}
      </div>
    </PanelFrame>
  );
}

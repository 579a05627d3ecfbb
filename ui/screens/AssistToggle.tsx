export interface AssistToggleProps {
  collapsed: boolean;
  tsunamiAlertActive: boolean;
  onToggle: () => void;
}

export const ASSIST_COLUMN_ID = "assist-column";

export function AssistToggle({ collapsed, tsunamiAlertActive, onToggle }: AssistToggleProps) {
  const classes = ["assist-toggle", collapsed ? "is-collapsed" : "", tsunamiAlertActive ? "has-alert" : ""]
    .filter(Boolean)
    .join(" ");
  return (
    <button
      type="button"
      className={classes}
      aria-expanded={!collapsed}
      aria-controls={ASSIST_COLUMN_ID}
      onClick={onToggle}
    >
      <span className="assist-toggle__icon" aria-hidden="true">
        {collapsed ? "▶" : "◀"}
      </span>
      <span className="assist-toggle__label">{collapsed ? "補助情報を開く" : "補助情報を閉じる"}</span>
      {tsunamiAlertActive && <span className="assist-toggle__badge">津波</span>}
    </button>
  );
}

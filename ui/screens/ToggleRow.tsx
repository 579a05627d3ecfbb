export interface ToggleRowProps {
  label: string;
  value: boolean;
  /** Without it the row only shows the value. */
  onToggle?: () => void;
}

function ToggleSwitch({ value }: { value: boolean }) {
  return (
    <span className={value ? "toggle-switch is-on" : "toggle-switch"} aria-hidden="true">
      <span className="toggle-switch__text">{value ? "ON" : "OFF"}</span>
      <span className="toggle-switch__knob" />
    </span>
  );
}

/** A label and an ON/OFF switch; a pressable button when it can be toggled. */
export function ToggleRow({ label, value, onToggle }: ToggleRowProps) {
  if (!onToggle) {
    return (
      <div className="toggle-row">
        <span className="toggle-row__label">{label}</span>
        <ToggleSwitch value={value} />
      </div>
    );
  }
  return (
    <button type="button" className="toggle-row" aria-pressed={value} onClick={onToggle}>
      <span className="toggle-row__label">{label}</span>
      <ToggleSwitch value={value} />
    </button>
  );
}

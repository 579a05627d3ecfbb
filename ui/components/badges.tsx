import type { ConnectionStatus } from "../model/records";
import { connectionStatusLabel, type BadgeTone } from "../model/labels";

export interface StatusBadgeProps {
  status: ConnectionStatus;
  /** Defaults to the status's own label. */
  label?: string;
}

/** A pill with a coloured dot: the state of a feed or of the whole monitor. */
export function StatusBadge({ status, label }: StatusBadgeProps) {
  return (
    <span className={`status-badge status-badge--${status}`}>
      <span className="status-badge__dot" aria-hidden="true" />
      <span className="status-badge__text">{label ?? connectionStatusLabel(status)}</span>
    </span>
  );
}

export interface SeverityBadgeProps {
  tone: BadgeTone;
  label: string;
  compact?: boolean;
}

/** A pill coloured by severity: intensities, tsunami grades. */
export function SeverityBadge({ tone, label, compact = false }: SeverityBadgeProps) {
  const classes = ["severity-badge", `severity-badge--${tone}`, compact ? "is-compact" : ""].filter(Boolean).join(" ");
  return <span className={classes}>{label}</span>;
}

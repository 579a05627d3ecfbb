// How long a marker keeps pulsing. The pulse draws the eye to something new;
// a marker that pulses for hours says nothing and keeps the compositor busy.

import type { IsoInstant } from "../model/records";

/**
 * Ten minutes: an earthquake's bulletins (warning, intensities, hypocentre,
 * details) normally all arrive within that span, and the wave circles are
 * gone after at most five. Every update of the record starts it again.
 */
export const MARKER_FRESH_MS = 10 * 60_000;

/** Until when a record updated at `updatedAt` counts as fresh; null when it never does. */
export function freshUntilMs(updatedAt: IsoInstant | null | undefined, nowMs: number): number | null {
  if (!updatedAt) return null;
  const updatedMs = Date.parse(updatedAt);
  if (!Number.isFinite(updatedMs)) return null;
  // A stamp ahead of this machine's clock counts from now, never for longer.
  const until = Math.min(updatedMs, nowMs) + MARKER_FRESH_MS;
  return until > nowMs ? until : null;
}

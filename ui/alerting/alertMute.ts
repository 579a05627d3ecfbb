// The mute the status item's menu starts: for an hour, popups, alarms and
// speech are withheld, except for what must never wait (tsunami warnings and
// strong shaking). It ends by itself. Pure.

import type { Severity } from "../model/records";

/** How long one mute lasts. */
export const MUTE_DURATION_MS = 60 * 60 * 1000;

/**
 * Severities a mute never holds back: those sent as urgent popups (tsunami
 * warnings, shaking of 5- and above, M7+ overseas), and the one above them.
 */
const UNMUTED_SEVERITIES: readonly Severity[] = ["danger", "critical", "emergency"];

export function mutePasses(severity: Severity): boolean {
  return UNMUTED_SEVERITIES.includes(severity);
}

/** Whether a mute ending at `mutedUntilMs` (epoch ms; null: none) is on at `nowMs`. */
export function isMuted(mutedUntilMs: number | null, nowMs: number): boolean {
  return mutedUntilMs !== null && nowMs < mutedUntilMs;
}

/** Whether the mute holds back a notification of this severity now. */
export function muteWithholds(severity: Severity, mutedUntilMs: number | null, nowMs: number): boolean {
  return isMuted(mutedUntilMs, nowMs) && !mutePasses(severity);
}

// The outcome every sound, voice, speech and popup operation reports. Alert
// channels never throw: whatever goes wrong ends up here as text.

/** "withheld": held back by the status item's mute, never attempted. */
export type PlaybackStatus = "sent" | "muted" | "disabled" | "failed" | "withheld";

export interface PlaybackResult {
  status: PlaybackStatus;
  /** Why it failed; null unless the status is "failed". */
  errorMessage: string | null;
}

export const SENT: PlaybackResult = Object.freeze({ status: "sent", errorMessage: null });
export const MUTED: PlaybackResult = Object.freeze({ status: "muted", errorMessage: null });
export const DISABLED: PlaybackResult = Object.freeze({ status: "disabled", errorMessage: null });
export const WITHHELD: PlaybackResult = Object.freeze({ status: "withheld", errorMessage: null });

export function failed(errorMessage: string): PlaybackResult {
  return { status: "failed", errorMessage };
}

const NO_MESSAGE = "音声再生でエラーが発生しました";

/** The error's own message, or a generic text when it carries none. */
export function errorText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return NO_MESSAGE;
}

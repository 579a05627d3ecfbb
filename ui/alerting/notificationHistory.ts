// The record of one delivered (or attempted) notification, how the channel
// results fold into it, and the bounded history list. Pure.

import type { IsoInstant, Severity } from "../model/records";
import type { CandidateSource, NotificationCandidate, NotificationKind } from "./notificationCandidate";
import { DISABLED, WITHHELD, type PlaybackResult, type PlaybackStatus } from "./playbackResult";

export const HISTORY_LIMIT = 40;

export interface NotificationHistoryEntry {
  /** The candidate's id, "-", and the clock in ms when the entry was built. */
  id: string;
  type: NotificationKind;
  severity: Severity;
  title: string;
  body: string;
  occurredAt: IsoInstant;
  /** When delivery finished (UTC stamp). */
  notifiedAt: IsoInstant;
  source: CandidateSource;
  relatedEventId: string | null;
  dedupeKey: string;
  popupStatus: PlaybackStatus;
  /** The alarm sound and the character voice together. */
  soundStatus: PlaybackStatus;
  speechStatus: PlaybackStatus;
  popupErrorMessage: string | null;
  soundErrorMessage: string | null;
  speechErrorMessage: string | null;
  /** Popup, sound and speech errors joined by " / "; null when there are none. */
  errorMessage: string | null;
}

export interface ChannelResults {
  popup: PlaybackResult;
  sound: PlaybackResult;
  speech: PlaybackResult;
}

/** The non-empty texts joined by " / ", or null. */
export function joinErrors(...texts: (string | null | undefined)[]): string | null {
  const present = texts.filter((text): text is string => typeof text === "string" && text !== "");
  return present.length > 0 ? present.join(" / ") : null;
}

/**
 * The alarm and the voice as one channel: a failure of either is a failure;
 * otherwise the liveliest of sent, muted, disabled.
 */
export function combineSoundResults(sound: PlaybackResult, voice: PlaybackResult): PlaybackResult {
  const errorMessage = joinErrors(sound.errorMessage, voice.errorMessage);
  const either = (status: PlaybackStatus) => sound.status === status || voice.status === status;
  if (either("failed")) return { status: "failed", errorMessage };
  if (either("sent")) return { status: "sent", errorMessage: null };
  if (either("muted")) return { status: "muted", errorMessage: null };
  return DISABLED;
}

export function historyEntry(
  candidate: NotificationCandidate,
  results: ChannelResults,
  notifiedAt: IsoInstant,
  builtAtMs: number,
): NotificationHistoryEntry {
  const { popup, sound, speech } = results;
  return {
    id: `${candidate.id}-${builtAtMs}`,
    type: candidate.type,
    severity: candidate.severity,
    title: candidate.title,
    body: candidate.body,
    occurredAt: candidate.occurredAt,
    notifiedAt,
    source: candidate.source,
    relatedEventId: candidate.relatedEventId,
    dedupeKey: candidate.dedupeKey,
    popupStatus: popup.status,
    soundStatus: sound.status,
    speechStatus: speech.status,
    popupErrorMessage: popup.errorMessage,
    soundErrorMessage: sound.errorMessage,
    speechErrorMessage: speech.errorMessage,
    errorMessage: joinErrors(popup.errorMessage, sound.errorMessage, speech.errorMessage),
  };
}

/** Notifications switched off: the entry says so and nothing was attempted. */
export function disabledEntry(
  candidate: NotificationCandidate,
  notifiedAt: IsoInstant,
  builtAtMs: number,
): NotificationHistoryEntry {
  return historyEntry(candidate, { popup: DISABLED, sound: DISABLED, speech: DISABLED }, notifiedAt, builtAtMs);
}

/** Held back by the mute: the entry keeps what was withheld, and says so on every channel. */
export function withheldEntry(
  candidate: NotificationCandidate,
  notifiedAt: IsoInstant,
  builtAtMs: number,
): NotificationHistoryEntry {
  return historyEntry(candidate, { popup: WITHHELD, sound: WITHHELD, speech: WITHHELD }, notifiedAt, builtAtMs);
}

/** A free-form note in the history, such as the tsunami detail window opening by itself. */
export function systemHistoryEntry(
  title: string,
  body: string,
  severity: Severity,
  nowMs: number,
  now: IsoInstant,
): NotificationHistoryEntry {
  return {
    id: `system-history-${nowMs}`,
    type: "system",
    severity,
    title,
    body,
    occurredAt: now,
    notifiedAt: now,
    source: "manual_dummy",
    relatedEventId: null,
    dedupeKey: `system-history:${title}:${now}`,
    popupStatus: "disabled",
    soundStatus: "disabled",
    speechStatus: "disabled",
    popupErrorMessage: null,
    soundErrorMessage: null,
    speechErrorMessage: null,
    errorMessage: null,
  };
}

export interface HistoryState {
  history: readonly NotificationHistoryEntry[];
  lastNotifiedAt: IsoInstant | null;
  errorMessage: string | null;
}

/** New entries go in front, in their order; the list keeps the newest 40. */
export function withNewEntries(
  state: HistoryState,
  entries: readonly NotificationHistoryEntry[],
  limit: number = HISTORY_LIMIT,
): HistoryState {
  if (entries.length === 0) return state;
  return {
    history: [...entries, ...state.history].slice(0, limit),
    lastNotifiedAt: entries[0].notifiedAt,
    errorMessage: entries.find((entry) => entry.errorMessage !== null)?.errorMessage ?? null,
  };
}

// What the alert rules propose and every later alert stage reads: a candidate
// carries its texts, its identity for duplicate suppression and everything the
// sound, speech and character voice need to choose what to play.

import type {
  IntensityLevel,
  IsoInstant,
  RecordSource,
  Severity,
  TsunamiGrade,
  WorldEarthquake,
} from "../model/records";

export type NotificationKind = "earthquake" | "tsunami" | "world_earthquake" | "vibration" | "system";

/**
 * "normal" follows the master sound switch and the chosen sound; "silent" plays
 * nothing; the other three play at raised volume behind their own switch.
 */
export type SoundPolicy = "normal" | "silent" | "earthquake_early_warning" | "tsunami_forced" | "vibration_forced";

/** Which voice sequence the character voice plays for an earthquake. */
export type CharacterVoiceEarthquakeKind = "eew" | "strong" | "normal";

/** What the sound engine maps to a sound. */
export interface SoundTarget {
  severity: Severity;
  intensity: IntensityLevel | null;
  tsunamiGrade: TsunamiGrade | null;
  /** Vibration candidates only: 0–5000. */
  vibrationLevel?: number;
}

export type CandidateSource = RecordSource | WorldEarthquake["source"];

export interface NotificationCandidate {
  /** "notify-…" followed by the source record's id. */
  id: string;
  /** Identity of the announcement for duplicate suppression. */
  dedupeKey: string;
  type: NotificationKind;
  severity: Severity;
  soundTarget: SoundTarget;
  /** Missing means "normal". */
  soundPolicy?: SoundPolicy;
  /** Spoken in normal display mode only; missing or null: no speech. */
  speechText?: string | null;
  /** Place looked up in the character voice's region clips. */
  characterVoiceRegionName?: string | null;
  characterVoiceEarthquakeKind?: CharacterVoiceEarthquakeKind;
  title: string;
  /** May hold one line break. */
  body: string;
  /** The event's origin; a tsunami bulletin's announcement. */
  occurredAt: IsoInstant;
  source: CandidateSource;
  /** Null for system notifications. */
  relatedEventId: string | null;
}

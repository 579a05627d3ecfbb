// Shared records. They are immutable values: producers build them whole and
// replace them whole; nothing edits a record after it has been published.

/** ISO 8601 text: Japan time with "+09:00" or UTC with milliseconds and "Z". */
export type IsoInstant = string;
/** Integer milliseconds. */
export type Milliseconds = number;

export const INTENSITY_LEVELS = ["0", "1", "2", "3", "4", "5-", "5+", "6-", "6+", "7", "unknown"] as const;
export type IntensityLevel = (typeof INTENSITY_LEVELS)[number];

export const TSUNAMI_GRADES = [
  "none",
  "forecast",
  "tsunami_advisory",
  "tsunami_warning",
  "major_tsunami_warning",
  "cleared",
  "unknown",
] as const;
export type TsunamiGrade = (typeof TSUNAMI_GRADES)[number];

export type AlertKind =
  | "normal_earthquake_information"
  | "earthquake_early_warning"
  | "earthquake_early_warning_cancelled"
  | "earthquake_early_warning_detected"
  | "p2p_userquake_detected"
  | "p2p_userquake_evaluation";

export type Severity = "none" | "info" | "advisory" | "warning" | "danger" | "critical" | "emergency";
export type ConnectionStatus = "idle" | "connecting" | "connected" | "degraded" | "error" | "offline";
export type DataMode = "live" | "dummy";
export type RecordSource = "p2p_quake" | "manual_dummy";
export type FeedDelivery = "websocket" | "history";

export interface Hypocenter {
  name: string;
  region: string | null;
  /** Decimal degrees; hand-built records may carry -200 for "unknown". */
  latitude: number | null;
  longitude: number | null;
}

export interface EewArea {
  pref: string;
  name: string;
  scaleFrom: IntensityLevel;
  scaleTo: IntensityLevel;
  kindCode: string | null;
  arrivalTime: string | null;
}

export interface RealtimeMetrics {
  externalDelayMs: Milliseconds | null;
  announceToReceiveDelayMs: Milliseconds | null;
  stateDelayMs: Milliseconds | null;
  detailDelayMs: Milliseconds | null;
  mapDelayMs: Milliseconds | null;
  notificationDelayMs: Milliseconds | null;
}

export interface EarthquakeEvent {
  id: string;
  source: RecordSource;
  kind?: "test";
  eventId: string | null;
  trackingKey?: string;
  /** Null when the service gives no real origin (a cancellation, the "0001/01/01" placeholder). */
  occurredAt: IsoInstant | null;
  displayOccurredAt?: IsoInstant;
  waveOriginAt?: IsoInstant;
  announcedAt: IsoInstant | null;
  updatedAt: IsoInstant;
  hypocenter: Hypocenter;
  magnitude: number | null;
  depthKm: number | null;
  maxIntensity: IntensityLevel;
  tsunamiPossibility: boolean | null;
  tsunamiStatus: TsunamiGrade;
  headline: string;
  description: string | null;
  isNew: boolean;
  reportNumber?: number;
  isFinal?: boolean;
  p2pCode?: number;
  alertKind?: AlertKind;
  eewSerial?: string | null;
  eewTest?: boolean;
  eewCancelled?: boolean;
  eewAreas?: readonly EewArea[];
  p2pUserquakeKind?: "detected" | "evaluation";
  p2pUserquakeAreaCode?: number | null;
  p2pUserquakeAreaDisplay?: string;
  p2pUserquakeCount?: number | null;
  p2pUserquakeConfidence?: number | null;
  p2pUserquakeConfidenceDisplay?: string | null;
  p2pUserquakeStartedAt?: IsoInstant;
  p2pUserquakeUpdatedAt?: IsoInstant;
  p2pUserquakeNotifiable?: boolean;
  /**
   * User-quake only: the JMA report of the earthquake this shaking was fused
   * with (merged over that earthquake's successive reports). The record's
   * origin, hypocentre and figures are taken from it.
   */
  fusedJmaReport?: EarthquakeEvent;
  feedDelivery?: FeedDelivery;
  receivedAt?: IsoInstant;
  normalizedAt?: IsoInstant;
  stateUpdatedAt?: IsoInstant;
  realtimeMetrics?: RealtimeMetrics;
}

export interface TsunamiTargetArea {
  areaName: string;
  grade: TsunamiGrade;
  firstWaveEta: string | null;
  maxHeightMeter: number | null;
  maxHeightText: string;
  arrivalPoint: string | null;
  arrivalEta: string | null;
}

export interface TsunamiStatus {
  id: string;
  source: RecordSource;
  announcedAt: IsoInstant;
  grade: TsunamiGrade;
  headline: string;
  actionMessage: string;
  targetAreas: readonly TsunamiTargetArea[];
  summaryText: string;
  isActive: boolean;
  updatedAt: IsoInstant;
}

export interface WorldEarthquake {
  id: string;
  source: "usgs" | "manual_dummy";
  eventId: string | null;
  occurredAt: IsoInstant;
  place: string;
  countryOrRegion: string | null;
  magnitude: number;
  depthKm: number | null;
  latitude: number;
  longitude: number;
  updatedAt: IsoInstant;
  officialUrl: string | null;
}

/** Fields every feed status shares. */
export interface FeedStatusBase {
  sourceLabel: string;
  isLoading: boolean;
  isStale: boolean;
  errorMessage: string | null;
  lastFetchedAt: IsoInstant | null;
  lastSuccessfulFetchedAt: IsoInstant | null;
  displayedCount: number;
}

export type WebSocketStatus = "disabled" | "connecting" | "reconnecting" | "connected" | "error";
export type HistoryStatus = "idle" | "loading" | "connected" | "error";

export interface EarthquakeFeedStatus extends FeedStatusBase {
  dataMode: DataMode;
  displayedDataMode: DataMode;
  webSocketStatus: WebSocketStatus;
  webSocketMessage: string | null;
  historyStatus: HistoryStatus;
  historyMessage: string | null;
  historyErrorMessage: string | null;
  lastReceivedAt: IsoInstant | null;
  lastStateUpdatedAt: IsoInstant | null;
  lastRawCode: number | null;
  lastRawReceivedAt: IsoInstant | null;
  lastUserquakeReceivedAt: IsoInstant | null;
  realtimeMetrics: RealtimeMetrics | null;
}

export interface TsunamiFeedStatus extends FeedStatusBase {
  dataMode: DataMode;
  displayedDataMode: DataMode;
  dummyScenario: string | null;
  nextRefreshAt: IsoInstant | null;
  nextRefreshInSeconds: number | null;
  activeGrade: TsunamiGrade;
  hasActiveTsunami: boolean;
}

export interface WorldFeedStatus extends FeedStatusBase {
  sourceKind: "live" | "fallback" | "dummy";
  nextRefreshAt: IsoInstant | null;
  nextRefreshInSeconds: number | null;
}

export interface MonitorStatus {
  dataFetchStatus: ConnectionStatus;
  serverConnectionStatus: ConnectionStatus;
  lastFetchedAt: IsoInstant;
  startedAt: IsoInstant;
  version: string;
  message: string;
}

// ---------------------------------------------------------------------------
// Shared helpers

const INTENSITY_RANK: Readonly<Record<IntensityLevel, number>> = {
  "0": 0,
  "1": 1,
  "2": 2,
  "3": 3,
  "4": 4,
  "5-": 5,
  "5+": 6,
  "6-": 7,
  "6+": 8,
  "7": 9,
  unknown: -1,
};

/** Rank of an intensity; anything that is not a level ranks as "unknown". */
export function intensityRank(level: IntensityLevel): number {
  return Object.prototype.hasOwnProperty.call(INTENSITY_RANK, level) ? INTENSITY_RANK[level] : -1;
}

/** Positive when `a` is stronger; "at least X" is `compareIntensity(level, X) >= 0`. */
export function compareIntensity(a: IntensityLevel, b: IntensityLevel): number {
  return intensityRank(a) - intensityRank(b);
}

export function isIntensityLevel(value: unknown): value is IntensityLevel {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(INTENSITY_RANK, value);
}

const TSUNAMI_ALERT_RANK: Readonly<Record<TsunamiGrade, number>> = {
  none: 0,
  cleared: 0,
  forecast: 0,
  unknown: 0,
  tsunami_advisory: 1,
  tsunami_warning: 2,
  major_tsunami_warning: 3,
};

const TSUNAMI_SEVERITY_ORDER: Readonly<Record<TsunamiGrade, number>> = {
  none: 0,
  cleared: 1,
  forecast: 2,
  unknown: 3,
  tsunami_advisory: 4,
  tsunami_warning: 5,
  major_tsunami_warning: 6,
};

/** 0–3; orders only the active grades (map colours, coast lines). */
export function tsunamiAlertRank(grade: TsunamiGrade): number {
  return TSUNAMI_ALERT_RANK[grade] ?? 0;
}

/** 0–6; picks a bulletin's grade from its areas. */
export function tsunamiSeverityOrder(grade: TsunamiGrade): number {
  return TSUNAMI_SEVERITY_ORDER[grade] ?? 0;
}

export function isActiveTsunamiGrade(grade: TsunamiGrade | null | undefined): boolean {
  return grade === "tsunami_advisory" || grade === "tsunami_warning" || grade === "major_tsunami_warning";
}

export function isUserquake(event: Pick<EarthquakeEvent, "p2pCode" | "alertKind">): boolean {
  return (
    event.p2pCode === 561 ||
    event.p2pCode === 9611 ||
    event.alertKind === "p2p_userquake_detected" ||
    event.alertKind === "p2p_userquake_evaluation"
  );
}

const UNKNOWN_PLACE_NAMES: ReadonlySet<string> = new Set(["震源地不明", "震源調査中", "不明"]);

export function isUnknownPlaceName(name: string | null | undefined): boolean {
  if (typeof name !== "string") return true;
  const trimmed = name.trim();
  return trimmed === "" || UNKNOWN_PLACE_NAMES.has(trimmed);
}

/** Both coordinates are finite numbers; no range check (-200 counts). */
export function hasHypocenterCoordinates(event: Pick<EarthquakeEvent, "hypocenter">): boolean {
  const { latitude, longitude } = event.hypocenter ?? {};
  return Number.isFinite(latitude) && Number.isFinite(longitude);
}

/** Shortest decimal form, as JavaScript prints numbers. */
function magnitudeKeyPart(magnitude: number | null | undefined): string {
  return typeof magnitude === "number" && Number.isFinite(magnitude) ? String(magnitude) : "unknown";
}

export function eventKey(
  event: Pick<EarthquakeEvent, "trackingKey" | "eventId" | "occurredAt" | "hypocenter" | "magnitude">,
): string {
  if (event.trackingKey) return event.trackingKey;
  if (event.eventId) return event.eventId;
  return [event.occurredAt, event.hypocenter?.name ?? "", magnitudeKeyPart(event.magnitude)].join(":");
}

/** `text`, or `text#2`, `text#3`… whichever is not taken yet. */
function untakenText(text: string, taken: ReadonlySet<string>): string {
  if (!taken.has(text)) return text;
  let n = 2;
  while (taken.has(`${text}#${n}`)) n += 1;
  return `${text}#${n}`;
}

/**
 * The records with their ids and tracking keys told apart: the first holder
 * keeps its text and a later one gets a "#2"-style suffix. Lists, selection,
 * notifications and duplicate checks all tell records apart by them.
 */
export function distinctIdentities(records: readonly EarthquakeEvent[]): EarthquakeEvent[] {
  const ids = new Set<string>();
  const keys = new Set<string>();
  return records.map((record) => {
    const id = untakenText(record.id, ids);
    const trackingKey = record.trackingKey === undefined ? undefined : untakenText(record.trackingKey, keys);
    ids.add(id);
    if (trackingKey !== undefined) keys.add(trackingKey);
    if (id === record.id && trackingKey === record.trackingKey) return record;
    return trackingKey === undefined ? { ...record, id } : { ...record, id, trackingKey };
  });
}

/** Epoch milliseconds of an instant, or null when missing or unparsable. */
export function parseInstant(instant: IsoInstant | null | undefined): number | null {
  if (typeof instant !== "string" || instant === "") return null;
  const ms = Date.parse(instant);
  return Number.isFinite(ms) ? ms : null;
}

/** max(0, later − earlier); null when either instant is missing or unparsable. */
export function instantDifferenceMs(
  later: IsoInstant | null | undefined,
  earlier: IsoInstant | null | undefined,
): Milliseconds | null {
  const a = parseInstant(later);
  const b = parseInstant(earlier);
  if (a === null || b === null) return null;
  return Math.max(0, a - b);
}

/** The program's own clock stamp: UTC with milliseconds and "Z". */
export function utcStamp(epochMs: number = Date.now()): IsoInstant {
  return new Date(epochMs).toISOString();
}

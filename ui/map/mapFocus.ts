// Automatic framing of the Japanese map: it moves to each new focus event
// unless the user has just moved the map by hand. Leaflet is reached only
// through the few methods named in FocusableMap, so the decisions can be
// tested with a fake map and a fake clock.

import type { FitBoundsOptions, LatLngBoundsLiteral, LatLngTuple, ZoomPanOptions } from "leaflet";
import { eventFallbackKey, isFocusablePoint, type LatLng, type ResolvedLocation } from "../geo/epicenter";
import { computeWaveRadii } from "../geo/waves";
import { hasHypocenterCoordinates, utcStamp, type EarthquakeEvent, type TsunamiStatus } from "../model/records";
import type { CoastLine } from "./coastLines";
import { writeDiagnostic } from "../logging/diagnosticLog";

/** Degrees of latitude or longitude. */
export type Degrees = number;
/** Kilometres. */
export type Kilometres = number;
/** Epoch milliseconds. */
export type EpochMs = number;

// @option manualOperationHoldMs: Number = 45000 — no automatic move this long after a drag or zoom.
export const MANUAL_OPERATION_HOLD_MS = 45_000;
// @option programmaticMoveMs: Number = 900 — drag/zoom events within this time belong to our own move.
export const PROGRAMMATIC_MOVE_MS = 900;
// @option focusZoom: Number = 7
export const FOCUS_ZOOM = 7;

export const japanOverviewBounds: LatLngBoundsLiteral = [
  [24, 122],
  [46, 153],
];

const OVERVIEW_OPTIONS: FitBoundsOptions = { animate: true, duration: 0.75, maxZoom: 4, padding: [8, 8] };
const WAVE_FIT_OPTIONS: FitBoundsOptions = { animate: true, duration: 0.75, maxZoom: FOCUS_ZOOM, padding: [18, 18] };
const SET_VIEW_OPTIONS: ZoomPanOptions = { animate: true, duration: 0.75 };
// Zoom 6 still shows a single warned bay with the land around it.
const COAST_FIT_OPTIONS: FitBoundsOptions = { animate: true, duration: 0.75, maxZoom: 6, padding: [24, 24] };

const clamp = (value: number, min: number, max: number): number => Math.min(max, Math.max(min, value));

/**
 * Bounds that hold the P-wave front with a margin. Computed once per focus
 * from the radius at that moment; the view does not follow the growing circle.
 */
export function waveFocusBounds(center: LatLng, pWaveRadiusKm: Kilometres): LatLngBoundsLiteral {
  const spanKm: Kilometres = clamp(pWaveRadiusKm + 70, 70, 820);
  const halfHeight: Degrees = clamp(spanKm / 111, 0.9, 7.4);
  // Meridians converge; the floor keeps the box from exploding far north.
  const longitudeFactor = Math.max(0.36, Math.cos((center.latitude * Math.PI) / 180));
  const halfWidth: Degrees = clamp(halfHeight / longitudeFactor, 1.2, 10.2);
  return [
    [center.latitude - halfHeight, center.longitude - halfWidth],
    [center.latitude + halfHeight, center.longitude + halfWidth],
  ];
}

/**
 * The 3.11 reproduction's bulletin is on the map with at least one coast line
 * drawn. Whether the bulletin is the reproduction's is the caller's to say:
 * only the root knows where a bulletin came from.
 */
export function isWideTsunamiFocus(
  tsunami: TsunamiStatus | null,
  isReproduction: boolean,
  coastLineCount: number,
): boolean {
  return tsunami !== null && isReproduction && coastLineCount > 0;
}

/** The box around every warned coast drawn; null when none is. */
export function coastLinesBounds(lines: readonly CoastLine[]): LatLngBoundsLiteral | null {
  let south = Infinity;
  let west = Infinity;
  let north = -Infinity;
  let east = -Infinity;
  for (const line of lines) {
    for (const [latitude, longitude] of line.positions) {
      south = Math.min(south, latitude);
      north = Math.max(north, latitude);
      west = Math.min(west, longitude);
      east = Math.max(east, longitude);
    }
  }
  return south <= north
    ? [
        [south, west],
        [north, east],
      ]
    : null;
}

export interface FocusTarget {
  /** The selected event, else the newest; null when the list is empty. */
  event: EarthquakeEvent | null;
  location: ResolvedLocation | null;
  wideTsunami: boolean;
  /** Frame these warned coasts instead of the event (a new tsunami bulletin). */
  coastBounds?: LatLngBoundsLiteral | null;
}

/** What the focus depends on; a change of any part is a new focus. */
export function focusKey({ event, location, wideTsunami, coastBounds }: FocusTarget): string {
  const coasts = coastBounds ? [`coasts:${coastBounds.flat().join(",")}`] : [];
  return [
    event?.id ?? "no-event",
    event?.trackingKey ?? "no-tracking-key",
    event?.reportNumber ?? "no-report",
    event?.alertKind ?? "normal",
    location?.latitude ?? "no-lat",
    location?.longitude ?? "no-lng",
    location?.source ?? "none",
    location?.isEstimated ? "estimated" : "exact",
    location?.isFallback ? "fallback" : "resolved",
    wideTsunami ? "wide-tsunami" : "standard",
    ...coasts,
  ].join("|");
}

export interface FocusDiagnostics {
  executedAt: string;
  source: string;
  eventId: string | null;
  fallbackKey: string | null;
  place: string | null;
  magnitude: number | null;
  maxIntensity: string | null;
  hasHypocenterLatLng: boolean;
  latitude: number | null;
  longitude: number | null;
}

export function focusDiagnostics(
  { event, location }: Pick<FocusTarget, "event" | "location">,
  nowMs: EpochMs,
  source: string = location?.source ?? "none",
): FocusDiagnostics {
  return {
    executedAt: utcStamp(nowMs),
    source,
    eventId: event?.eventId ?? null,
    fallbackKey: event ? eventFallbackKey(event) : null,
    place: event ? (event.hypocenter?.name ?? null) : null,
    magnitude: event ? (event.magnitude ?? null) : null,
    maxIntensity: event ? (event.maxIntensity ?? null) : null,
    hasHypocenterLatLng: event ? hasHypocenterCoordinates(event) : false,
    latitude: location?.latitude ?? null,
    longitude: location?.longitude ?? null,
  };
}

/** The part of a Leaflet map the controller uses. */
export interface FocusableMap {
  fitBounds(bounds: LatLngBoundsLiteral, options: FitBoundsOptions): unknown;
  setView(center: LatLngTuple, zoom: number, options: ZoomPanOptions): unknown;
  on(type: string, handler: () => void): unknown;
  off(type: string, handler: () => void): unknown;
  /** True while an animated zoom runs: Leaflet silently drops a zoom asked for meanwhile. */
  isZoomAnimating?(): boolean;
}

export interface FocusClock {
  now(): EpochMs;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface FocusLog {
  info(message: string, details: object): void;
  warn(message: string, details: object): void;
}

const systemClock: FocusClock = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

const consoleLog: FocusLog = {
  info: (message, details) => writeDiagnostic("info", message, details),
  warn: (message, details) => writeDiagnostic("warn", message, details),
};

export type FocusOutcome =
  | "unchanged"
  | "suppressed"
  | "skipped"
  | "skipped-invalid-coordinate"
  | "overview"
  | "coasts"
  | "fitBounds"
  | "setView";

const MANUAL_OPERATION_EVENTS = ["dragstart", "zoomstart"] as const;

/** One per Japanese map, for the life of the panel. */
export class MapFocusController {
  private lastAppliedKey: string | null = null;
  private suppressedUntilMs: EpochMs = 0;
  private programmaticMove = false;
  private moveTimer: unknown = null;
  private moveEndsAtMs: EpochMs = 0;
  private listening = false;
  // The newest move asked for while a zoom animation was still running.
  private pendingMove: (() => void) | null = null;
  // Until the map has framed something, there is no place for the eye to follow
  // from: the start-up framing is drawn once, not animated frame by frame.
  private framed = false;

  constructor(
    private readonly map: FocusableMap,
    private readonly clock: FocusClock = systemClock,
    private readonly log: FocusLog = consoleLog,
  ) {}

  /** Starts watching for manual operations; calling it again does nothing. */
  start(): void {
    if (this.listening) return;
    this.listening = true;
    for (const type of MANUAL_OPERATION_EVENTS) this.map.on(type, this.handleManualOperation);
    // Restarted while our own move still runs (React remounts effects):
    // its drag/zoom events must not count as the user's.
    const remainingMs = this.moveEndsAtMs - this.clock.now();
    if (remainingMs > 0) this.armMoveTimer(remainingMs);
  }

  /** Stops watching and cancels the pending timer; calling it again does nothing. */
  stop(): void {
    if (this.listening) {
      this.listening = false;
      for (const type of MANUAL_OPERATION_EVENTS) this.map.off(type, this.handleManualOperation);
    }
    this.dropPendingMove();
    this.endProgrammaticMove();
  }

  /** Applies a focus change; returns what it did. */
  focus(target: FocusTarget): FocusOutcome {
    const key = focusKey(target);
    if (key === this.lastAppliedKey) return "unchanged";

    const nowMs = this.clock.now();
    if (nowMs < this.suppressedUntilMs) {
      // Dropped, not postponed: the key stays unrecorded.
      this.log.info("[earthquake-zoom] suppressed after manual map operation", {
        ...focusDiagnostics(target, nowMs),
        suppressedUntil: utcStamp(this.suppressedUntilMs),
      });
      return "suppressed";
    }

    const { event, location, coastBounds } = target;
    if (coastBounds) {
      const options = this.motion(COAST_FIT_OPTIONS);
      this.move(() => this.map.fitBounds(coastBounds, options));
      this.log.info("[earthquake-zoom] warned coasts", { ...focusDiagnostics(target, nowMs), coastBounds });
      this.lastAppliedKey = key;
      return "coasts";
    }
    if (!location) {
      if (event) {
        this.log.warn("[earthquake-zoom] skipped", focusDiagnostics(target, nowMs, "none"));
        return "skipped";
      }
      // The empty overview is not a framing of anything: the first earthquake still lands at once.
      const options = this.framed ? OVERVIEW_OPTIONS : { ...OVERVIEW_OPTIONS, animate: false };
      this.move(() => this.map.fitBounds(japanOverviewBounds, options));
      this.lastAppliedKey = key;
      return "overview";
    }

    if (!isFocusablePoint(location)) {
      this.log.warn("[earthquake-zoom] skipped invalid coordinate", focusDiagnostics(target, nowMs, "none"));
      return "skipped-invalid-coordinate";
    }

    const radii = computeWaveRadii(event, nowMs);
    if (radii && !radii.isExpired) {
      const bounds = waveFocusBounds(location, radii.pWaveRadiusKm);
      const options = this.motion(WAVE_FIT_OPTIONS);
      this.move(() => this.map.fitBounds(bounds, options));
      this.log.info("[earthquake-zoom] fitBounds", focusDiagnostics(target, nowMs));
      this.lastAppliedKey = key;
      return "fitBounds";
    }

    const options = this.motion(SET_VIEW_OPTIONS);
    this.move(() => this.map.setView([location.latitude, location.longitude], FOCUS_ZOOM, options));
    this.log.info("[earthquake-zoom] setView", focusDiagnostics(target, nowMs));
    this.lastAppliedKey = key;
    return "setView";
  }

  /** True while a move of ours may still fire drag/zoom events. */
  get isProgrammaticMove(): boolean {
    return this.programmaticMove;
  }

  get suppressedUntil(): EpochMs {
    return this.suppressedUntilMs;
  }

  /** The options of a framing: unanimated the first time, and from then on as given. */
  private motion<Options extends ZoomPanOptions>(options: Options): Options {
    const first = !this.framed;
    this.framed = true;
    return first ? { ...options, animate: false } : options;
  }

  private move(start: () => void): void {
    if (this.map.isZoomAnimating?.()) {
      // Two reports close together would otherwise leave the map on the first.
      if (this.pendingMove === null) this.map.on("zoomend", this.runPendingMove);
      this.pendingMove = start;
      return;
    }
    this.moveEndsAtMs = this.clock.now() + PROGRAMMATIC_MOVE_MS;
    this.armMoveTimer(PROGRAMMATIC_MOVE_MS);
    start();
  }

  private readonly runPendingMove = (): void => {
    const start = this.pendingMove;
    this.dropPendingMove();
    if (start) this.move(start);
  };

  private dropPendingMove(): void {
    if (this.pendingMove !== null) this.map.off("zoomend", this.runPendingMove);
    this.pendingMove = null;
  }

  private armMoveTimer(ms: number): void {
    // A newer move restarts the window, so an older timer cannot end it early.
    this.endProgrammaticMove();
    this.programmaticMove = true;
    this.moveTimer = this.clock.setTimeout(() => {
      this.moveTimer = null;
      this.programmaticMove = false;
    }, ms);
  }

  private endProgrammaticMove(): void {
    if (this.moveTimer !== null) this.clock.clearTimeout(this.moveTimer);
    this.moveTimer = null;
    this.programmaticMove = false;
  }

  private readonly handleManualOperation = (): void => {
    if (this.programmaticMove) return;
    this.suppressedUntilMs = this.clock.now() + MANUAL_OPERATION_HOLD_MS;
  };
}

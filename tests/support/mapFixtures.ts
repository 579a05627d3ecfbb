// Small records for the map's and the screens' tests.

import type { ResolvedLocation } from "../../ui/geo/epicenter";
import type { EarthquakeEvent, TsunamiGrade, TsunamiStatus, TsunamiTargetArea } from "../../ui/model/records";

/** A point taken from the bulletin's own coordinate; `change` makes it estimated, a fallback… */
export function resolvedPoint(
  latitude: number,
  longitude: number,
  change: Partial<ResolvedLocation> = {},
): ResolvedLocation {
  return {
    latitude,
    longitude,
    isEstimated: false,
    isFallback: false,
    label: "宮城県沖",
    source: "hypocenter",
    ...change,
  };
}

export function quake(overrides: Partial<EarthquakeEvent> = {}): EarthquakeEvent {
  return {
    id: "eq-1",
    source: "p2p_quake",
    eventId: "jma-1",
    occurredAt: "2026-06-08T09:00:00+09:00",
    announcedAt: "2026-06-08T09:01:00+09:00",
    updatedAt: "2026-06-08T09:01:00+09:00",
    hypocenter: { name: "宮城県沖", region: "東北地方", latitude: 38.1, longitude: 142.4 },
    magnitude: 4.2,
    depthKm: 40,
    maxIntensity: "2",
    tsunamiPossibility: false,
    tsunamiStatus: "none",
    headline: "地震情報",
    description: null,
    isNew: true,
    ...overrides,
  };
}

/** A warned coast with nothing but its name and grade. */
export function tsunamiArea(areaName: string, grade: TsunamiGrade): TsunamiTargetArea {
  return {
    areaName,
    grade,
    firstWaveEta: null,
    maxHeightMeter: null,
    maxHeightText: "",
    arrivalPoint: null,
    arrivalEta: null,
  };
}

/** A bulletin of these areas, in force when its grade is one of the warnings. */
export function tsunamiBulletin(
  grade: TsunamiGrade,
  areas: TsunamiTargetArea[],
  change: Partial<TsunamiStatus> = {},
): TsunamiStatus {
  return {
    id: "p2p-tsunami-1",
    source: "p2p_quake",
    announcedAt: "2026-06-08T09:00:00+09:00",
    updatedAt: "2026-06-08T09:00:00+09:00",
    grade,
    headline: "",
    actionMessage: "",
    targetAreas: areas,
    summaryText: "",
    isActive: grade === "tsunami_advisory" || grade === "tsunami_warning" || grade === "major_tsunami_warning",
    ...change,
  };
}

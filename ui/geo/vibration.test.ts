import { describe, expect, it } from "vitest";
import type { EarthquakeEvent } from "../model/records";
import type { ResolvedLocation } from "./epicenter";
import type { HomeLocation } from "./home";
import {
  estimateVibration,
  estimatedGalText,
  vibrationLevelName,
  vibrationLevelText,
  vibrationSeverity,
  vibrationSoundLabel,
} from "./vibration";

const home: HomeLocation = { id: "user-home", label: "自宅", address: null, latitude: 35, longitude: 139 };

/** A point `km` due north of home, so the great-circle distance is exactly `km`. */
function northOfHome(km: number, overrides: Partial<ResolvedLocation> = {}): ResolvedLocation {
  return {
    latitude: home.latitude + ((km / 6371) * 180) / Math.PI,
    longitude: home.longitude,
    isEstimated: false,
    isFallback: false,
    label: "震源",
    source: "hypocenter",
    ...overrides,
  };
}

const quake = (magnitude: number | null, depthKm: number | null) => ({ magnitude, depthKm });

describe("estimateVibration", () => {
  it.each([
    [6.5, 80, 0, 80, 1690, "Moderate", 338],
    [7.0, 100, 10, 100.5, 1368, "Moderate", 274],
    [6.0, 50, 40, 64.03, 2061, "Large", 412],
    [9.0, 300, 24, 300.96, 447, "Normal", 89],
    [5.0, 20, 10, 22.36, 5000, "Emergency", 1000],
  ])("M%s at %s km, depth %s km: level %s %s", (magnitude, km, depth, effective, level, name, gal) => {
    const estimate = estimateVibration(quake(magnitude, depth), northOfHome(km), home);
    expect(estimate).toMatchObject({ vibrationLevel: level, label: name, estimatedGal: gal, home });
    expect(estimate?.distanceKm).toBeCloseTo(km, 6);
    expect(estimate?.effectiveDistanceKm).toBeCloseTo(effective, 2);
  });

  it.each<[string, number | null, number, number]>([
    ["at the home point, depth 0, uses the 10 km minimum", 0, 0, 10],
    ["a missing depth counts as 10 km", null, 80, Math.sqrt(80 ** 2 + 10 ** 2)],
    ["a depth of 0 counts as 0", 0, 80, 80],
    ["a negative depth counts as 0", -5, 80, 80],
  ])("%s", (_name, depth, km, effective) => {
    expect(estimateVibration(quake(6, depth), northOfHome(km), home)?.effectiveDistanceKm).toBeCloseTo(effective, 9);
  });

  it("accepts a point estimated from the region name", () => {
    const location = northOfHome(80, { isEstimated: true, source: "epicenterDictionary" });
    expect(estimateVibration(quake(6.5, 0), location, home)?.vibrationLevel).toBe(1690);
  });

  it.each([
    ["no magnitude", quake(null, 10), northOfHome(50), home],
    ["no location", quake(6, 10), null, home],
    [
      "a fallback location",
      quake(6, 10),
      northOfHome(50, { isFallback: true, isEstimated: true, source: "fallback" }),
      home,
    ],
    ["no home point", quake(6, 10), northOfHome(50), null],
    ["no event", null, northOfHome(50), home],
  ])("gives nothing for %s, and the texts say so", (_name, event, location, homePoint) => {
    const estimate = estimateVibration(
      event as Pick<EarthquakeEvent, "magnitude" | "depthKm"> | null,
      location,
      homePoint,
    );
    expect(estimate).toBeNull();
    expect(vibrationLevelText(estimate)).toBe("Vibration Level: Not available");
    expect(estimatedGalText(estimate)).toBe("Estimated Gal: Not available");
  });

  it("writes the texts of an estimate", () => {
    const estimate = estimateVibration(quake(6.5, 0), northOfHome(80), home);
    expect(vibrationLevelText(estimate)).toBe("Vibration Level: 1690 / Moderate");
    expect(estimatedGalText(estimate)).toBe("Estimated Gal: 338 gal");
  });
});

describe("level table", () => {
  it.each([
    [0, "Normal", "info", "No Alert"],
    [999, "Normal", "info", "No Alert"],
    [1000, "Moderate", "warning", "Forced Warning Alert"],
    [1999, "Moderate", "warning", "Forced Warning Alert"],
    [2000, "Large", "danger", "Forced Danger Alert"],
    [2499, "Large", "danger", "Forced Danger Alert"],
    [2500, "Huge", "critical", "Forced Critical Alert"],
    [2999, "Huge", "critical", "Forced Critical Alert"],
    [3000, "Emergency", "critical", "Forced Critical Alert"],
    [5000, "Emergency", "critical", "Forced Critical Alert"],
  ])("level %i: %s, %s, %s", (level, name, severity, sound) => {
    expect(vibrationLevelName(level)).toBe(name);
    expect(vibrationSeverity(level)).toBe(severity);
    expect(vibrationSoundLabel(level)).toBe(sound);
  });
});

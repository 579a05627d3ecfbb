import { describe, expect, it } from "vitest";
import { formatDistance, formatElapsed } from "../model/format";
import type { EarthquakeEvent, IntensityLevel } from "../model/records";
import { computeWaveRadii, waveDisplayDuration } from "./waves";

const ORIGIN = "2026-06-08T09:49:13+09:00";
const originMs = Date.parse(ORIGIN);

type WaveEvent = Pick<EarthquakeEvent, "maxIntensity" | "magnitude" | "kind" | "occurredAt" | "waveOriginAt">;

const quake = (maxIntensity: string, magnitude: number | null, extra: Partial<WaveEvent> = {}): WaveEvent => ({
  maxIntensity: maxIntensity as IntensityLevel,
  magnitude,
  occurredAt: ORIGIN,
  ...extra,
});

describe("waveDisplayDuration", () => {
  it.each<[string, number | null, Partial<WaveEvent>, number]>([
    ["3", 4.0, {}, 120_000],
    ["4", null, {}, 120_000],
    ["5-", 5.5, {}, 180_000],
    ["6-", 6.0, {}, 210_000],
    ["7", null, {}, 210_000],
    ["4", 8.2, {}, 240_000],
    ["7", 9.0, {}, 300_000],
    ["7", 9.0, { kind: "test" }, 300_000],
    ["unknown", 7.0, {}, 180_000],
    ["unknown", 6.9, {}, 0],
    ["unknown", null, {}, 0],
    ["unknown", 9.1, { kind: "test" }, 300_000],
    // Outside the scale: no rank, treated like unknown.
    ["8", 7.5, {}, 180_000],
    ["2", 8.0, {}, 0],
    ["1", 9.5, { kind: "test" }, 0],
    ["0", 7.0, {}, 0],
    ["3", Number.NaN, {}, 120_000],
  ])("intensity %s, M%s %j → %i ms", (intensity, magnitude, extra, windowMs) => {
    expect(waveDisplayDuration(quake(intensity, magnitude, extra))).toBe(windowMs);
  });

  it("gives 0 without an event", () => {
    expect(waveDisplayDuration(null)).toBe(0);
  });
});

describe("computeWaveRadii", () => {
  it("grows 7 and 4 km a second within the window", () => {
    const radii = computeWaveRadii(quake("3", 4.0), originMs + 30_000);
    expect(radii).toEqual({
      elapsedSeconds: 30,
      displayDurationSeconds: 120,
      pWaveRadiusKm: 210,
      sWaveRadiusKm: 120,
      isExpired: false,
    });
    expect(formatElapsed(radii!.elapsedSeconds)).toBe("30秒");
    expect(formatElapsed(radii!.displayDurationSeconds)).toBe("2分00秒");
  });

  it("expires when the window ends", () => {
    expect(computeWaveRadii(quake("3", 4.0), originMs + 120_000)).toMatchObject({
      elapsedSeconds: 120,
      isExpired: true,
    });
    expect(computeWaveRadii(quake("3", 4.0), originMs + 119_999)?.isExpired).toBe(false);
  });

  it("counts whole seconds only", () => {
    const radii = computeWaveRadii(quake("6-", 6.8), originMs + 143_900);
    expect(radii).toMatchObject({ elapsedSeconds: 143, pWaveRadiusKm: 1001, sWaveRadiusKm: 572 });
    expect(formatDistance(radii!.pWaveRadiusKm)).toBe("1千km");
  });

  it("starts at 0 for an origin in the future", () => {
    expect(computeWaveRadii(quake("4", 5), originMs - 60_000)).toMatchObject({
      elapsedSeconds: 0,
      pWaveRadiusKm: 0,
      sWaveRadiusKm: 0,
      isExpired: false,
    });
  });

  it("starts from the wave origin when the event has one", () => {
    const test = quake("7", 9.0, {
      kind: "test",
      occurredAt: "2011-03-11T14:46:00+09:00",
      waveOriginAt: "2026-06-08T00:49:13.000Z",
    });
    expect(computeWaveRadii(test, originMs + 10_000)).toMatchObject({
      elapsedSeconds: 10,
      displayDurationSeconds: 300,
    });
  });

  it.each([
    ["a weak event", quake("2", 8.0)],
    ["an unreadable origin", quake("5+", 6, { occurredAt: "not a time" })],
    ["an unreadable wave origin", quake("5+", 6, { waveOriginAt: "later" })],
    ["no event", null],
  ])("gives nothing for %s", (_name, event) => {
    expect(computeWaveRadii(event, originMs + 10_000)).toBeNull();
  });
});

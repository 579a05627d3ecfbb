import { describe, expect, it } from "vitest";
import { isWaveClockLive, waveCircleVisibility } from "./waveLayers";

const both = { showPWaveCircle: true, showSWaveCircle: true };
const located = { isFallback: false };
const live = { isExpired: false };

describe("waveCircleVisibility", () => {
  it.each([
    ["both on", located, live, both, { p: true, s: true }],
    ["P off", located, live, { showPWaveCircle: false, showSWaveCircle: true }, { p: false, s: true }],
    ["S off", located, live, { showPWaveCircle: true, showSWaveCircle: false }, { p: true, s: false }],
    ["expired", located, { isExpired: true }, both, { p: false, s: false }],
    ["no radii", located, null, both, { p: false, s: false }],
    ["no location", null, live, both, { p: false, s: false }],
    ["fallback point", { isFallback: true }, live, both, { p: false, s: false }],
  ])("%s", (_label, location, radii, settings, expected) => {
    expect(waveCircleVisibility(location, radii, settings)).toEqual(expected);
    expect(isWaveClockLive(location, radii, settings)).toBe(expected.p || expected.s);
  });
});

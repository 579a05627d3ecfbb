import { describe, expect, it } from "vitest";
import { INTENSITY_LEVELS, type IntensityLevel } from "../model/records";
import { escapeHtml } from "./escapeHtml";
import {
  earthquakeIconSpec,
  homeIconSpec,
  intensityMarkerClass,
  referenceIconSpec,
  worldIconSpec,
  worldMagnitudeStyle,
  worldMarkerZIndexOffset,
} from "./markerIcons";

describe("escapeHtml", () => {
  it.each([
    ["<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"],
    [`"quoted" & 'single'`, "&quot;quoted&quot; &amp; &#39;single&#39;"],
    ["宮城県沖", "宮城県沖"],
    ["&amp;", "&amp;amp;"],
    [null, ""],
    [undefined, ""],
    [42, "42"],
  ])("%j → %j", (input, expected) => {
    expect(escapeHtml(input)).toBe(expected);
  });
});

describe("intensityMarkerClass", () => {
  const expected: Record<IntensityLevel, string> = {
    "7": "intensity7",
    "6+": "intensity6",
    "6-": "intensity6",
    "5+": "intensity5",
    "5-": "intensity5",
    "4": "intensity4",
    "3": "intensity3",
    "2": "intensity1",
    "1": "intensity1",
    "0": "intensity1",
    unknown: "intensity1",
  };
  it.each(INTENSITY_LEVELS.map((level) => [level, expected[level]]))("%s → %s", (level, className) => {
    expect(intensityMarkerClass(level as IntensityLevel)).toBe(className);
  });

  it("treats a value outside the scale as the weakest colour", () => {
    expect(intensityMarkerClass("8" as IntensityLevel)).toBe("intensity1");
  });
});

describe("worldMagnitudeStyle", () => {
  it.each([
    [9.1, "mag-7", 34],
    [7, "mag-7", 34],
    [6.99, "mag-6", 30],
    [6, "mag-6", 30],
    [5, "mag-5", 25],
    [4, "mag-4", 21],
    [3.99, "mag-3", 17],
    [-1, "mag-3", 17],
    [Number.NaN, "mag-3", 17],
  ])("M%s → %s, %i px", (magnitude, className, sizePx) => {
    expect(worldMagnitudeStyle(magnitude)).toEqual({ className, sizePx });
  });

  it.each([
    [6.04, 302],
    [7.5, 375],
    [Number.NaN, 0],
  ])("z-index offset of M%s is %i", (magnitude, offset) => {
    expect(worldMarkerZIndexOffset(magnitude)).toBe(offset);
  });
});

describe("icon descriptions", () => {
  it("draws the selected, estimated earthquake marker with ring and core, centred", () => {
    expect(earthquakeIconSpec({ maxIntensity: "5-", isSelected: true, isEstimated: true })).toEqual({
      containerClassName: "quake-leaflet-icon",
      html:
        '<div class="quake-map-marker quake-map-marker--intensity5 is-selected is-estimated">' +
        '<span class="quake-ring"></span><span class="quake-core"></span></div>',
      iconSize: [34, 34],
      iconAnchor: [17, 17],
      popupAnchor: [0, -14],
    });
  });

  it("leaves out the state classes that do not apply", () => {
    const { html } = earthquakeIconSpec({ maxIntensity: "unknown", isSelected: false, isEstimated: false });
    expect(html).toContain('class="quake-map-marker quake-map-marker--intensity1"');
  });

  it.each([
    ["reference", referenceIconSpec(), "quake-leaflet-icon", 16, -8, 'class="quake-map-marker quake-map-marker--context"'],
    ["home", homeIconSpec(), "home-leaflet-icon", 24, -10, '<span class="home-map-marker__core">H</span>'],
    ["overseas M7.2", worldIconSpec({ magnitude: 7.2, isEstimated: true }), "quake-leaflet-icon", 34, -17, 'class="world-map-marker world-map-marker--mag-7 is-estimated"'],
    ["overseas M6.1", worldIconSpec({ magnitude: 6.1, isEstimated: false }), "quake-leaflet-icon", 30, -15, '<span class="world-ring"></span><span class="world-core"></span>'],
  ])("%s icon", (_label, spec, container, size, popupY, fragment) => {
    expect(spec.containerClassName).toBe(container);
    expect(spec.iconSize).toEqual([size, size]);
    expect(spec.iconAnchor).toEqual([size / 2, size / 2]);
    expect(spec.popupAnchor).toEqual([0, popupY]);
    expect(spec.html).toContain(fragment);
  });

  it("cannot be steered into markup by an intensity value off the scale", () => {
    const { html } = earthquakeIconSpec({ maxIntensity: '"><img src=x>' as IntensityLevel, isSelected: false, isEstimated: false });
    expect(html).not.toContain("<img");
  });
});

import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { INTENSITY_LEVELS, intensityRank, type IntensityLevel } from "../model/records";
import { escapeHtml } from "./escapeHtml";
import {
  describeEarthquakeIcon,
  describeHomeIcon,
  describeReferenceIcon,
  describeWorldIcon,
  intensityMarkerClass,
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

/** Modifiers starting `prefix` that the stylesheet colours, e.g. "intensity5" of `.quake-map-marker--intensity5`. */
function styledModifiers(block: string, prefix: string): Set<string> {
  const css = readFileSync(new URL("./map.css", import.meta.url), "utf8");
  const rule = new RegExp(`\\.${block}--(${prefix}[\\w-]*)\\s*\\{[^}]*--marker-color`, "g");
  return new Set([...css.matchAll(rule)].map((match) => match[1]));
}

describe("intensityMarkerClass", () => {
  const levels = [...INTENSITY_LEVELS].sort((a, b) => intensityRank(a) - intensityRank(b));
  const strength = (level: IntensityLevel) => Number(intensityMarkerClass(level).replace("intensity", ""));

  it("uses exactly the colours the stylesheet defines", () => {
    expect(new Set(levels.map(intensityMarkerClass))).toEqual(styledModifiers("quake-map-marker", "intensity"));
  });

  it("never gets weaker as the intensity rises, and puts unknown with the weakest", () => {
    levels.slice(1).forEach((level, index) => expect(strength(level)).toBeGreaterThanOrEqual(strength(levels[index])));
    expect(intensityMarkerClass("unknown")).toBe(intensityMarkerClass("0"));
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

  it("uses exactly the colours the stylesheet defines", () => {
    const magnitudes = Array.from({ length: 25 }, (_, index) => index / 2 - 1);
    expect(new Set(magnitudes.map((magnitude) => worldMagnitudeStyle(magnitude).className))).toEqual(
      styledModifiers("world-map-marker", "mag-"),
    );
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
    expect(
      describeEarthquakeIcon({ maxIntensity: "5-", isSelected: true, isEstimated: true, isPulsing: true }),
    ).toEqual({
      containerClassName: "quake-leaflet-icon",
      html:
        '<div class="quake-map-marker quake-map-marker--intensity5 is-selected is-estimated is-pulsing">' +
        '<span class="quake-ring"></span><span class="quake-core"></span></div>',
      iconSize: [34, 34],
      iconAnchor: [17, 17],
      popupAnchor: [0, -14],
    });
  });

  it("leaves out the state classes that do not apply", () => {
    const { html } = describeEarthquakeIcon({
      maxIntensity: "unknown",
      isSelected: false,
      isEstimated: false,
      isPulsing: false,
    });
    expect(html).toContain('class="quake-map-marker quake-map-marker--intensity1"');
  });

  it.each([
    [
      "reference",
      describeReferenceIcon(),
      "quake-leaflet-icon",
      16,
      -8,
      'class="quake-map-marker quake-map-marker--context"',
    ],
    ["home", describeHomeIcon(), "home-leaflet-icon", 24, -10, '<span class="home-map-marker__core">H</span>'],
    [
      "overseas M7.2",
      describeWorldIcon({ magnitude: 7.2, isEstimated: true, isPulsing: false }),
      "quake-leaflet-icon",
      34,
      -17,
      'class="world-map-marker world-map-marker--mag-7 is-estimated"',
    ],
    [
      "overseas M6.1",
      describeWorldIcon({ magnitude: 6.1, isEstimated: false, isPulsing: true }),
      "quake-leaflet-icon",
      30,
      -15,
      'is-pulsing"><span class="world-ring"></span><span class="world-core"></span>',
    ],
  ])("%s icon", (_label, icon, container, size, popupY, fragment) => {
    expect(icon.containerClassName).toBe(container);
    expect(icon.iconSize).toEqual([size, size]);
    expect(icon.iconAnchor).toEqual([size / 2, size / 2]);
    expect(icon.popupAnchor).toEqual([0, popupY]);
    expect(icon.html).toContain(fragment);
  });

  it("cannot be steered into markup by an intensity value off the scale", () => {
    const { html } = describeEarthquakeIcon({
      maxIntensity: '"><img src=x>' as IntensityLevel,
      isSelected: false,
      isEstimated: false,
      isPulsing: false,
    });
    expect(html).not.toContain("<img");
  });
});

import { describe, expect, it } from "vitest";
import type { EarthquakeEvent } from "../model/records";
import { DEMO_EARTHQUAKES, DEMO_TSUNAMI_BULLETINS } from "../demo/demoData";
import { findSelectedEarthquake, isTsunamiAlertActive, shownEarthquakeList, shownTsunamiBulletin } from "./shownData";

const [a, b, c] = DEMO_EARTHQUAKES;
const test: EarthquakeEvent = { ...c, id: b.id, kind: "test" };

describe("shown data", () => {
  it("puts the test earthquake first and drops the feed record with its id", () => {
    expect(shownEarthquakeList([a, b, c], test).map((event) => event.id)).toEqual([b.id, a.id, c.id]);
    expect(shownEarthquakeList([a, b], test)[0]).toBe(test);
    const list = [a, b];
    expect(shownEarthquakeList(list, null)).toBe(list);
  });

  it.each<[string, string | null, string | null]>([
    ["the selected id", b.id, b.id],
    ["the top when the id is unknown", "gone", a.id],
    ["the top when nothing is selected", null, a.id],
  ])("selects %s", (_name, selectedId, expected) => {
    expect(findSelectedEarthquake([a, b], selectedId)?.id ?? null).toBe(expected);
  });

  it("selects nothing in an empty list", () => {
    expect(findSelectedEarthquake([], "x")).toBeNull();
  });

  it("shows the test bulletin over the feed's, but only the feed's raises the alert", () => {
    const { advisory, warning, cleared } = DEMO_TSUNAMI_BULLETINS;
    expect(shownTsunamiBulletin(advisory, warning)).toBe(warning);
    expect(shownTsunamiBulletin(advisory, null)).toBe(advisory);
    expect(shownTsunamiBulletin(null, null)).toBeNull();
    expect([advisory, warning, cleared, null].map(isTsunamiAlertActive)).toEqual([true, true, false, false]);
    expect(isTsunamiAlertActive({ ...advisory, isActive: false })).toBe(false);
  });
});

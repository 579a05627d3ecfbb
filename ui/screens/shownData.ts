// What the screen shows, derived from the feeds' published values and the
// 3.11 test state. Pure functions; the root recomputes them on every change.

import { isActiveTsunamiGrade, type EarthquakeEvent, type TsunamiStatus } from "../model/records";

/** The test earthquake first, then the feed's list without a record of the same id. */
export function shownEarthquakeList(
  feedEarthquakes: readonly EarthquakeEvent[],
  testEarthquake: EarthquakeEvent | null,
): readonly EarthquakeEvent[] {
  if (!testEarthquake) return feedEarthquakes;
  return [testEarthquake, ...feedEarthquakes.filter((event) => event.id !== testEarthquake.id)];
}

export function findSelectedEarthquake(
  shown: readonly EarthquakeEvent[],
  selectedId: string | null,
): EarthquakeEvent | null {
  return (selectedId !== null ? shown.find((event) => event.id === selectedId) : undefined) ?? shown[0] ?? null;
}

export function shownTsunamiBulletin<Feed extends TsunamiStatus | null>(
  feedTsunami: Feed,
  testTsunami: TsunamiStatus | null,
): Feed | TsunamiStatus {
  return testTsunami ?? feedTsunami;
}

/** Only the feed's bulletin counts: the 3.11 test bulletin never expands the column or opens popups. */
export function isTsunamiAlertActive(feedTsunami: TsunamiStatus | null): boolean {
  return feedTsunami !== null && feedTsunami.isActive === true && isActiveTsunamiGrade(feedTsunami.grade);
}

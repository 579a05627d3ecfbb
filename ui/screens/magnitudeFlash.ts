// The red flash for a large earthquake. Only a new record at the top of the
// list flashes, once per earthquake; what was already there at start is the
// baseline and never flashes.

import type { EarthquakeEvent } from "../model/records";

export const LARGE_EARTHQUAKE_MAGNITUDE = 6;
export const MAGNITUDE_FLASH_MS = 2600;

export interface FlashMemory {
  initialised: boolean;
  flashedKeys: ReadonlySet<string>;
}

export const INITIAL_FLASH_MEMORY: FlashMemory = Object.freeze({ initialised: false, flashedKeys: new Set<string>() });

/** Later reports of one earthquake share the key, so an update does not flash again. */
export function flashKey(event: Pick<EarthquakeEvent, "trackingKey" | "eventId" | "id">): string {
  return event.trackingKey || event.eventId || event.id;
}

export function isLargeEarthquake(event: Pick<EarthquakeEvent, "magnitude">): boolean {
  const magnitude = typeof event.magnitude === "number" && Number.isFinite(event.magnitude) ? event.magnitude : 0;
  return magnitude >= LARGE_EARTHQUAKE_MAGNITUDE;
}

export interface FlashStep {
  memory: FlashMemory;
  flash: boolean;
}

export function magnitudeFlashStep(memory: FlashMemory, shown: readonly EarthquakeEvent[]): FlashStep {
  if (!memory.initialised) {
    const flashedKeys = new Set(memory.flashedKeys);
    for (const event of shown) if (isLargeEarthquake(event)) flashedKeys.add(flashKey(event));
    return { memory: { initialised: true, flashedKeys }, flash: false };
  }
  const top = shown[0];
  if (!top || !isLargeEarthquake(top)) return { memory, flash: false };
  const key = flashKey(top);
  if (memory.flashedKeys.has(key)) return { memory, flash: false };
  return { memory: { initialised: true, flashedKeys: new Set(memory.flashedKeys).add(key) }, flash: true };
}

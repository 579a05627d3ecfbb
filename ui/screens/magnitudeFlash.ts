// The red flash for a large earthquake. Only a new record at the top of the
// list flashes, once per earthquake; what the first content showed is the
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

/**
 * The baseline is the first content shown: in live mode the list starts empty
 * and the first history brings earthquakes that are already over, so the
 * baseline waits for it. A record that came over the socket is news, never
 * baseline.
 */
export function magnitudeFlashStep(memory: FlashMemory, shown: readonly EarthquakeEvent[]): FlashStep {
  if (!memory.initialised) {
    if (shown.length === 0) return { memory, flash: false };
    const flashedKeys = new Set(memory.flashedKeys);
    for (const event of shown) {
      if (isLargeEarthquake(event) && event.feedDelivery !== "websocket") flashedKeys.add(flashKey(event));
    }
    memory = { initialised: true, flashedKeys };
  }
  const top = shown[0];
  if (!top || !isLargeEarthquake(top)) return { memory, flash: false };
  const key = flashKey(top);
  if (memory.flashedKeys.has(key)) return { memory, flash: false };
  return { memory: { initialised: true, flashedKeys: new Set(memory.flashedKeys).add(key) }, flash: true };
}

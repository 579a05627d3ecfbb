import { describe, expect, it } from "vitest";
import { ManualClock } from "../../tests/fakes/manualClock";
import type { ResolvedLocation } from "../geo/epicenter";
import { utcStamp, type EarthquakeEvent, type TsunamiStatus } from "../model/records";
import { DEMO_TSUNAMI_BULLETINS } from "../demo/demoData";
import { quake, resolvedPoint as resolved } from "../../tests/support/mapFixtures";
import {
  coastLinesBounds,
  focusKey,
  isWideTsunamiFocus,
  japanOverviewBounds,
  MapFocusController,
  waveFocusBounds,
  type FocusableMap,
  type FocusLog,
  type FocusTarget,
} from "./mapFocus";

describe("waveFocusBounds", () => {
  it.each([
    // [label, latitude, P radius km, half-height, half-width]
    ["P 0 km: span floor 70 km, both half-sizes at their floors", 35, 0, 0.9, 1.2],
    ["P 1000 km: span capped at 820 km", 35, 1000, 820 / 111, 820 / 111 / Math.cos((35 * Math.PI) / 180)],
    ["P 200 km at 35°N", 35, 200, 270 / 111, 270 / 111 / Math.cos((35 * Math.PI) / 180)],
    ["far north: longitude factor floored at 0.36", 80, 200, 270 / 111, 270 / 111 / 0.36],
    ["far north, large radius: half-width capped at 10.2°", 80, 1000, 820 / 111, 10.2],
  ])("%s", (_label, latitude, radiusKm, halfHeight, halfWidth) => {
    const [[south, west], [north, east]] = waveFocusBounds({ latitude, longitude: 140 }, radiusKm);
    expect(latitude - south).toBeCloseTo(halfHeight, 6);
    expect(north - latitude).toBeCloseTo(halfHeight, 6);
    expect(140 - west).toBeCloseTo(halfWidth, 6);
    expect(east - 140).toBeCloseTo(halfWidth, 6);
  });

  it("reads ±7.39° of latitude for the capped span", () => {
    const [[south], [north]] = waveFocusBounds({ latitude: 38, longitude: 142 }, 1000);
    expect((north - south) / 2).toBeCloseTo(7.39, 2);
  });
});

describe("focusKey", () => {
  it("names every missing part", () => {
    expect(focusKey({ event: null, location: null, wideTsunami: false })).toBe(
      "no-event|no-tracking-key|no-report|normal|no-lat|no-lng|none|exact|resolved|standard",
    );
  });

  it("joins the event, point and tsunami parts", () => {
    const event = quake({ id: "eq-9", trackingKey: "track-9", reportNumber: 2, alertKind: "earthquake_early_warning" });
    const location = resolved(35.48, 138.76, { isEstimated: true, source: "epicenterDictionary" });
    expect(focusKey({ event, location, wideTsunami: true })).toBe(
      "eq-9|track-9|2|earthquake_early_warning|35.48|138.76|epicenterDictionary|estimated|resolved|wide-tsunami",
    );
  });
});

describe("isWideTsunamiFocus", () => {
  const bulletin = DEMO_TSUNAMI_BULLETINS.major_warning;
  it.each<[string, TsunamiStatus | null, boolean, number, boolean]>([
    ["the reproduction's bulletin with coast lines", bulletin, true, 3, true],
    ["the reproduction's bulletin before any line is drawn", bulletin, true, 0, false],
    ["a feed's bulletin, whatever its id", { ...bulletin, id: "test-20110311-tsunami-major-warning" }, false, 3, false],
    ["no bulletin", null, true, 3, false],
  ])("%s → %s", (_name, tsunami, isReproduction, coastLines, expected) => {
    expect(isWideTsunamiFocus(tsunami, isReproduction, coastLines)).toBe(expected);
  });
});

interface MapCall {
  method: "fitBounds" | "setView";
  args: unknown[];
}

class FakeMap implements FocusableMap {
  readonly calls: MapCall[] = [];
  zoomAnimating = false;
  private readonly handlers = new Map<string, Set<() => void>>();

  fitBounds(...args: unknown[]): void {
    this.calls.push({ method: "fitBounds", args });
  }
  setView(...args: unknown[]): void {
    this.calls.push({ method: "setView", args });
  }
  on(type: string, handler: () => void): void {
    if (!this.handlers.has(type)) this.handlers.set(type, new Set());
    this.handlers.get(type)!.add(handler);
  }
  off(type: string, handler: () => void): void {
    this.handlers.get(type)?.delete(handler);
  }
  isZoomAnimating(): boolean {
    return this.zoomAnimating;
  }
  fire(type: string): void {
    for (const handler of this.handlers.get(type) ?? []) handler();
  }
  listenerCount(): number {
    return [...this.handlers.values()].reduce((sum, set) => sum + set.size, 0);
  }
}

interface LogLine {
  level: "info" | "warn";
  message: string;
  details: Record<string, unknown>;
}

function setup() {
  const map = new FakeMap();
  const clock = new ManualClock(Date.parse("2026-06-08T00:00:00Z"));
  const lines: LogLine[] = [];
  const log: FocusLog = {
    info: (message, details) => lines.push({ level: "info", message, details: details as Record<string, unknown> }),
    warn: (message, details) => lines.push({ level: "warn", message, details: details as Record<string, unknown> }),
  };
  const controller = new MapFocusController(map, clock, log);
  controller.start();
  return { map, clock, lines, controller };
}

/** An event that happened `secondsAgo` before the clock's now. */
function eventAt(clock: ManualClock, secondsAgo: number, overrides: Partial<EarthquakeEvent> = {}): EarthquakeEvent {
  return quake({ occurredAt: utcStamp(clock.now() - secondsAgo * 1000), ...overrides });
}

function target(event: EarthquakeEvent | null, location: ResolvedLocation | null = null): FocusTarget {
  return { event, location, wideTsunami: false };
}

describe("MapFocusController", () => {
  it("fits the Japan overview when there is no event, once", () => {
    const { map, controller } = setup();
    expect(controller.focus(target(null))).toBe("overview");
    expect(map.calls).toEqual([
      {
        method: "fitBounds",
        args: [japanOverviewBounds, { animate: false, duration: 0.75, maxZoom: 4, padding: [8, 8] }],
      },
    ]);
    expect(controller.focus(target(null))).toBe("unchanged");
    expect(map.calls).toHaveLength(1);
  });

  it("sets the view at zoom 7 for an event without wave circles, and logs the diagnostics", () => {
    const { map, clock, lines, controller } = setup();
    const event = eventAt(clock, 20, { maxIntensity: "2", magnitude: 4.2 });
    expect(controller.focus(target(event, resolved(38.1, 142.4)))).toBe("setView");
    expect(map.calls).toEqual([{ method: "setView", args: [[38.1, 142.4], 7, { animate: false, duration: 0.75 }] }]);
    expect(lines).toEqual([
      {
        level: "info",
        message: "[earthquake-zoom] setView",
        details: {
          executedAt: "2026-06-08T00:00:00.000Z",
          source: "hypocenter",
          eventId: "jma-1",
          fallbackKey: `${event.occurredAt}:宮城県沖:4.2`,
          place: "宮城県沖",
          magnitude: 4.2,
          maxIntensity: "2",
          hasHypocenterLatLng: true,
          latitude: 38.1,
          longitude: 142.4,
        },
      },
    ]);
  });

  it("fits the wave bounds for a fresh intensity 5- event, from the radius at that moment", () => {
    const { map, clock, lines, controller } = setup();
    const event = eventAt(clock, 10, { maxIntensity: "5-", magnitude: 5.8 });
    expect(controller.focus(target(event, resolved(38.1, 142.4)))).toBe("fitBounds");
    expect(map.calls).toEqual([
      {
        method: "fitBounds",
        args: [
          waveFocusBounds({ latitude: 38.1, longitude: 142.4 }, 70),
          { animate: false, duration: 0.75, maxZoom: 7, padding: [18, 18] },
        ],
      },
    ]);
    expect(lines.map((line) => line.message)).toEqual(["[earthquake-zoom] fitBounds"]);
  });

  it("sets the view instead once the wave window has expired", () => {
    const { map, clock, controller } = setup();
    const event = eventAt(clock, 181, { maxIntensity: "5-" });
    expect(controller.focus(target(event, resolved(38.1, 142.4)))).toBe("setView");
    expect(map.calls[0].method).toBe("setView");
  });

  it("suppresses a new focus for 45 s after a drag, dropping it, and focuses after that", () => {
    const { map, clock, lines, controller } = setup();
    map.fire("dragstart");
    clock.advance(44_000);
    const first = eventAt(clock, 5, { id: "eq-a" });
    expect(controller.focus(target(first, resolved(38.1, 142.4)))).toBe("suppressed");
    expect(map.calls).toEqual([]);
    expect(lines.map((line) => [line.level, line.message])).toEqual([
      ["info", "[earthquake-zoom] suppressed after manual map operation"],
    ]);

    clock.advance(2_000); // 46 s after the drag
    const second = eventAt(clock, 5, { id: "eq-b" });
    expect(controller.focus(target(second, resolved(36.5, 141.2)))).toBe("setView");
    expect(map.calls).toHaveLength(1);
  });

  it("counts zoomstart as a manual operation, and each one restarts the 45 s", () => {
    const { map, clock, controller } = setup();
    map.fire("zoomstart");
    clock.advance(30_000);
    map.fire("dragstart");
    clock.advance(30_000); // 60 s after the first, 30 s after the second
    expect(controller.focus(target(eventAt(clock, 5), resolved(38.1, 142.4)))).toBe("suppressed");
  });

  it("ignores drag and zoom events during its own move, for 900 ms", () => {
    const { map, clock, controller } = setup();
    controller.focus(target(eventAt(clock, 5, { id: "eq-a" }), resolved(38.1, 142.4)));
    expect(controller.isProgrammaticMove).toBe(true);
    map.fire("zoomstart"); // Leaflet's own animation
    clock.advance(899);
    map.fire("zoomstart");
    expect(controller.suppressedUntil).toBe(0);

    clock.advance(1);
    expect(controller.isProgrammaticMove).toBe(false);
    map.fire("zoomstart"); // now the user's
    expect(controller.suppressedUntil).toBe(clock.now() + 45_000);
  });

  it("lands on its first earthquake at once, over the empty overview, and animates every move after", () => {
    const { map, clock, controller } = setup();
    controller.focus(target(null));
    controller.focus(target(eventAt(clock, 600, { id: "a" }), resolved(35, 140)));
    controller.focus(target(eventAt(clock, 600, { id: "b" }), resolved(36, 140)));
    controller.focus(target(null));
    expect(map.calls.map((call) => [call.method, call.args.at(-1)])).toEqual([
      ["fitBounds", expect.objectContaining({ animate: false })],
      ["setView", expect.objectContaining({ animate: false })],
      ["setView", expect.objectContaining({ animate: true })],
      ["fitBounds", expect.objectContaining({ animate: true })],
    ]);
  });

  it("refocuses on a second report and does nothing on an unchanged refresh", () => {
    const { map, clock, controller } = setup();
    const first = eventAt(clock, 5, { reportNumber: 1 });
    controller.focus(target(first, resolved(38.1, 142.4)));
    clock.advance(5_000);
    expect(controller.focus(target({ ...first, headline: "更新" }, resolved(38.1, 142.4)))).toBe("unchanged");
    expect(controller.focus(target({ ...first, reportNumber: 2 }, resolved(38.1, 142.4)))).toBe("setView");
    expect(map.calls.map((call) => call.method)).toEqual(["setView", "setView"]);
  });

  it("leaves the view unchanged for an event without a position, without recording it", () => {
    const { map, clock, lines, controller } = setup();
    const event = eventAt(clock, 5, {
      hypocenter: { name: "震源調査中", region: null, latitude: null, longitude: null },
    });
    expect(controller.focus(target(event, null))).toBe("skipped");
    expect(map.calls).toEqual([]);
    expect(lines).toHaveLength(1);
    expect(lines[0]).toMatchObject({
      level: "warn",
      message: "[earthquake-zoom] skipped",
      details: { source: "none", place: "震源調査中", hasHypocenterLatLng: false, latitude: null, longitude: null },
    });
    // Not recorded: the same focus is tried again when asked.
    expect(controller.focus(target(event, null))).toBe("skipped");
  });

  it.each([
    ["zero", resolved(0, 0)],
    ["estimated outside Japan", resolved(10, 142, { source: "epicenterDictionary", isEstimated: true })],
    ["not a number", resolved(Number.NaN, 142)],
  ])("skips a %s coordinate without moving", (_label, location) => {
    const { map, clock, lines, controller } = setup();
    expect(controller.focus(target(eventAt(clock, 5), location))).toBe("skipped-invalid-coordinate");
    expect(map.calls).toEqual([]);
    expect(lines[0]).toMatchObject({
      level: "warn",
      message: "[earthquake-zoom] skipped invalid coordinate",
      details: { source: "none" },
    });
  });

  it("frames the JMA's own hypocentre outside Japan's bounds (west of Sakhalin)", () => {
    const { map, clock, controller } = setup();
    const outcome = controller.focus(target(eventAt(clock, 30), resolved(47.8, 141.1, { label: "サハリン西方沖" })));
    expect(outcome).not.toBe("skipped-invalid-coordinate");
    expect(map.calls).toHaveLength(1);
  });

  it("refocuses when the wide-tsunami flag changes", () => {
    const { map, clock, controller } = setup();
    const event = eventAt(clock, 5);
    controller.focus({ event, location: resolved(38.1, 142.4), wideTsunami: false });
    expect(controller.focus({ event, location: resolved(38.1, 142.4), wideTsunami: true })).toBe("setView");
    expect(map.calls).toHaveLength(2);
  });

  it("frames the warned coasts of a new bulletin over the event, and returns to the event when they are let go", () => {
    const { map, clock, controller } = setup();
    const event = eventAt(clock, 20);
    const location = resolved(38.1, 142.4);
    controller.focus(target(event, location));
    const coastBounds = coastLinesBounds([
      {
        id: "a",
        label: "宮城県",
        grade: "tsunami_warning",
        positions: [
          [38.9, 141.6],
          [37.9, 140.9],
        ],
        tooltip: "",
      },
      {
        id: "b",
        label: "福島県",
        grade: "tsunami_advisory",
        positions: [
          [37.8, 141.0],
          [36.9, 140.8],
        ],
        tooltip: "",
      },
    ]);
    expect(coastBounds).toEqual([
      [36.9, 140.8],
      [38.9, 141.6],
    ]);
    expect(controller.focus({ ...target(event, location), coastBounds })).toBe("coasts");
    expect(map.calls[1]).toEqual({
      method: "fitBounds",
      args: [coastBounds, { animate: true, duration: 0.75, maxZoom: 6, padding: [24, 24] }],
    });
    expect(controller.focus({ ...target(event, location), coastBounds })).toBe("unchanged");
    // Also without an event to fall back on, the coasts are framed.
    expect(controller.focus({ ...target(null), coastBounds })).toBe("coasts");

    expect(controller.focus({ ...target(event, location), coastBounds: null })).toBe("setView");
    expect(coastLinesBounds([])).toBeNull();
  });

  it("stop removes its listeners and its timer; start and stop are idempotent", () => {
    const { map, clock, controller } = setup();
    controller.start();
    expect(map.listenerCount()).toBe(2);
    controller.focus(target(null));
    expect(clock.pendingCount).toBe(1);

    controller.stop();
    controller.stop();
    expect(map.listenerCount()).toBe(0);
    expect(clock.pendingCount).toBe(0);
    map.fire("dragstart");
    expect(controller.suppressedUntil).toBe(0);
  });

  it("keeps ignoring its own move's events when restarted during the move", () => {
    const { map, clock, controller } = setup();
    controller.focus(target(null));
    clock.advance(100);
    controller.stop();
    controller.start(); // a remount
    map.fire("zoomstart");
    expect(controller.suppressedUntil).toBe(0);
    clock.advance(800);
    expect(controller.isProgrammaticMove).toBe(false);
  });

  it("holds a move asked for during a zoom animation until it ends, newest request only", () => {
    const { map, clock, controller } = setup();
    const place = (latitude: number) => resolved(latitude, 140);
    map.zoomAnimating = true;
    controller.focus(target(eventAt(clock, 600, { id: "a" }), place(35)));
    controller.focus(target(eventAt(clock, 600, { id: "b" }), place(36)));
    expect(map.calls).toEqual([]);

    map.zoomAnimating = false;
    map.fire("zoomend");
    expect(map.calls.map((call) => call.args[0])).toEqual([[36, 140]]);
    map.fire("zoomend");
    expect(map.calls).toHaveLength(1);
    expect(map.listenerCount()).toBe(2);
  });

  it("drops a held move on stop", () => {
    const { map, clock, controller } = setup();
    map.zoomAnimating = true;
    controller.focus(target(null));
    controller.stop();
    map.zoomAnimating = false;
    map.fire("zoomend");
    expect(map.calls).toEqual([]);
    expect(map.listenerCount()).toBe(0);
    expect(clock.pendingCount).toBe(0);
  });
});

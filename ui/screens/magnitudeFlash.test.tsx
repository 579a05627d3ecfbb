// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EarthquakeEvent } from "../model/records";
import { DEMO_EARTHQUAKES } from "../demo/demoData";
import {
  flashKey,
  INITIAL_FLASH_MEMORY,
  MAGNITUDE_FLASH_MS,
  magnitudeFlashStep,
  type FlashMemory,
} from "./magnitudeFlash";
import { useMagnitudeFlash } from "./useMagnitudeFlash";

function quake(id: string, magnitude: number | null, extra: Partial<EarthquakeEvent> = {}): EarthquakeEvent {
  return { ...DEMO_EARTHQUAKES[1], id, eventId: null, magnitude, ...extra };
}

/** A record that came over the socket: news, never baseline. */
function news(id: string, magnitude: number | null, extra: Partial<EarthquakeEvent> = {}): EarthquakeEvent {
  return quake(id, magnitude, { feedDelivery: "websocket", ...extra });
}

/** Runs the rule over successive lists; returns whether each one flashed. */
function flashes(...lists: EarthquakeEvent[][]): boolean[] {
  let memory: FlashMemory = INITIAL_FLASH_MEMORY;
  return lists.map((list) => {
    const step = magnitudeFlashStep(memory, list);
    memory = step.memory;
    return step.flash;
  });
}

describe("magnitudeFlashStep", () => {
  const baselineBig = quake("old", 7.1);

  it.each<[string, EarthquakeEvent[][], boolean[]]>([
    ["what is there at start is the baseline", [[baselineBig], [baselineBig]], [false, false]],
    ["an empty start waits: the first history is the baseline", [[], [quake("h", 6.8)]], [false, false]],
    ["a socket record in the first content is news", [[], [news("s", 6.5), quake("h", 6.8)]], [false, true]],
    ["a new M6.0 top record flashes", [[baselineBig], [quake("n", 6), baselineBig]], [false, true]],
    ["M5.9 never flashes", [[], [news("n", 5.9)]], [false, false]],
    ["a missing magnitude counts as 0", [[], [news("n", null)]], [false, false]],
    ["two M6.2 in one delivery: only the top one flashes", [[], [news("a", 6.2), news("b", 6.2)]], [false, true]],
    [
      "an update of the same earthquake (same trackingKey) does not flash again",
      [[], [news("r1", 6.4, { trackingKey: "p2p:t" })], [news("r2", 6.8, { trackingKey: "p2p:t" })]],
      [false, true, false],
    ],
    ["a large record below the top does not flash", [[], [news("small", 3), news("big", 6.5)]], [false, false]],
    [
      "a baseline record returning to the top does not flash",
      [[baselineBig], [quake("x", 3), baselineBig], [baselineBig]],
      [false, false, false],
    ],
  ])("%s", (_name, lists, expected) => {
    expect(flashes(...lists)).toEqual(expected);
  });

  it("keys by trackingKey, else eventId, else id", () => {
    expect(flashKey({ trackingKey: "t", eventId: "e", id: "i" })).toBe("t");
    expect(flashKey({ trackingKey: undefined, eventId: "e", id: "i" })).toBe("e");
    expect(flashKey({ trackingKey: undefined, eventId: null, id: "i" })).toBe("i");
  });
});

describe("useMagnitudeFlash", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("runs for 2600 ms, and a second flash restarts the time", () => {
    const { result, rerender } = renderHook(({ list }) => useMagnitudeFlash(list), {
      initialProps: { list: [quake("old", 6.5)] },
    });
    expect(result.current.flashing).toBe(false);

    rerender({ list: [quake("a", 6.1), quake("old", 6.5)] });
    expect(result.current).toEqual({ flashing: true, flashCount: 1 });

    act(() => vi.advanceTimersByTime(2000));
    rerender({ list: [quake("b", 6.3), quake("a", 6.1), quake("old", 6.5)] });
    expect(result.current).toEqual({ flashing: true, flashCount: 2 });

    act(() => vi.advanceTimersByTime(MAGNITUDE_FLASH_MS - 1));
    expect(result.current.flashing).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.flashing).toBe(false);
  });

  it("cancels its timer when the root goes away", () => {
    const { rerender, unmount } = renderHook(({ list }) => useMagnitudeFlash(list), {
      initialProps: { list: [] as EarthquakeEvent[] },
    });
    rerender({ list: [news("a", 6.1)] });
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ResolvedLocation } from "../geo/epicenter";
import type { EarthquakeEvent, TsunamiStatus, WorldEarthquake } from "../model/records";
import { DEMO_EARTHQUAKES, DEMO_TSUNAMI_BULLETINS, DEMO_WORLD_EARTHQUAKES } from "../demo/demoData";
import { resolvedPoint } from "../../tests/support/mapFixtures";
import { isTsunamiAlertActive } from "./shownData";
import { useRealtimeMetrics } from "./useRealtimeMetrics";
import { useStartupScenario } from "./useStartupScenario";
import { useClearedTsunamiNotice, useOverseasNotice } from "./useTickerNotices";
import { useTsunamiPopup } from "./useTsunamiPopup";
import { useWarnedCoastFocus } from "./useWarnedCoastFocus";
import { consoleRecords } from "../../tests/support/consoleRecords";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("useRealtimeMetrics", () => {
  const socketEvent: EarthquakeEvent = {
    ...DEMO_EARTHQUAKES[0],
    feedDelivery: "websocket",
    receivedAt: "2026-06-08T00:49:30.000Z",
  };
  const point = resolvedPoint(28.6, 128.7);

  function stagesOf(info: { mock: { calls: unknown[][] } }): string[] {
    return consoleRecords(info)
      .filter(([tag]) => tag === "[realtime]")
      .map(([, record]) => String(record.stage));
  }

  it("reports each stage once per change, only for socket-delivered records", () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const { rerender } = renderHook(({ event, placement }) => useRealtimeMetrics(event, placement), {
      initialProps: {
        event: { ...DEMO_EARTHQUAKES[0] } as EarthquakeEvent | null,
        placement: point as ResolvedLocation | null,
      },
      wrapper: StrictMode,
    });
    expect(stagesOf(info)).toEqual([]);

    rerender({ event: socketEvent, placement: point });
    expect(stagesOf(info)).toEqual(["realtime-detail-reflected", "realtime-map-reflected"]);

    // A new object with the same report: nothing to report.
    rerender({ event: { ...socketEvent, headline: "別" }, placement: { ...point } });
    expect(stagesOf(info)).toHaveLength(2);

    // Only the point moved: the map stage alone.
    rerender({ event: socketEvent, placement: { ...point, latitude: 28.7 } });
    expect(stagesOf(info).slice(2)).toEqual(["realtime-map-reflected"]);

    // A new report of the same event: both again.
    rerender({ event: { ...socketEvent, reportNumber: 2 }, placement: { ...point, latitude: 28.7 } });
    expect(stagesOf(info).slice(3)).toEqual(["realtime-detail-reflected", "realtime-map-reflected"]);
  });
});

describe("useStartupScenario", () => {
  it("runs the named scenario once, also under the development double mount, and cancels it on unmount", async () => {
    const cancel = vi.fn();
    const run = vi.fn(() => cancel);
    const { unmount } = renderHook(
      () => useStartupScenario(Promise.resolve("realtime-route"), { "realtime-route": run }),
      {
        wrapper: StrictMode,
      },
    );
    await vi.waitFor(() => expect(run).toHaveBeenCalledOnce());
    unmount();
    expect(cancel).toHaveBeenCalledOnce();
  });

  it.each([null, "smoke", "toString"])("ignores %s", async (name) => {
    const run = vi.fn();
    renderHook(() => useStartupScenario(Promise.resolve(name), { "realtime-route": run }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(run).not.toHaveBeenCalled();
  });
});

describe("useTsunamiPopup", () => {
  it("opens for a new bulletin in force, records it once, and stays open until closed", () => {
    const record = vi.fn();
    const { result, rerender } = renderHook(
      ({ bulletin }) => useTsunamiPopup(bulletin, isTsunamiAlertActive(bulletin), record),
      { initialProps: { bulletin: DEMO_TSUNAMI_BULLETINS.advisory as TsunamiStatus | null }, wrapper: StrictMode },
    );
    expect(result.current.open).toBe(false);

    rerender({ bulletin: DEMO_TSUNAMI_BULLETINS.major_warning });
    expect(result.current.open).toBe(true);
    expect(record.mock.calls).toEqual([
      ["津波詳細ポップアップ自動表示", "大津波警報 発表中 / ただちに命を守る行動を取ってください", "critical"],
    ]);

    rerender({ bulletin: { ...DEMO_TSUNAMI_BULLETINS.major_warning, updatedAt: "2026-06-08T10:21:00+09:00" } });
    act(() => result.current.close());
    expect(result.current.open).toBe(false);
    expect(record).toHaveBeenCalledOnce();
  });
});

describe("useWarnedCoastFocus", () => {
  it("holds from a bulletin's arrival until the user picks an earthquake or a newer one takes the top", () => {
    const { result, rerender } = renderHook(({ arrivals, topId }) => useWarnedCoastFocus(arrivals, topId), {
      initialProps: { arrivals: 0, topId: "quake-1" as string | null },
    });
    expect(result.current.active).toBe(false);

    rerender({ arrivals: 1, topId: "quake-1" });
    expect(result.current.active).toBe(true);
    act(() => result.current.release());
    expect(result.current.active).toBe(false);

    rerender({ arrivals: 2, topId: "quake-1" });
    expect(result.current.active).toBe(true);
    rerender({ arrivals: 2, topId: "quake-2" });
    expect(result.current.active).toBe(false);
    // The same earthquake coming back to the top does not bring the coasts back.
    rerender({ arrivals: 2, topId: "quake-1" });
    expect(result.current.active).toBe(false);
  });
});

describe("ticker notice hooks", () => {
  beforeEach(() => vi.useFakeTimers());

  it("holds a cleared bulletin that follows one in force", () => {
    const cleared = DEMO_TSUNAMI_BULLETINS.cleared;
    const { result, rerender } = renderHook(({ bulletin }) => useClearedTsunamiNotice(bulletin), {
      initialProps: { bulletin: DEMO_TSUNAMI_BULLETINS.advisory as TsunamiStatus | null },
      wrapper: StrictMode,
    });
    expect(result.current).toBeNull();
    rerender({ bulletin: cleared });
    expect(result.current).toBe(cleared);
    act(() => vi.advanceTimersByTime(60_000));
    expect(result.current).toBeNull();
  });

  it("holds a significant overseas event for 120 s", () => {
    const event = DEMO_WORLD_EARTHQUAKES[0];
    const { result, rerender } = renderHook(({ latest }) => useOverseasNotice(latest), {
      initialProps: { latest: null as WorldEarthquake | null },
      wrapper: StrictMode,
    });
    rerender({ latest: event });
    expect(result.current).toBe(event);
    act(() => vi.advanceTimersByTime(119_999));
    expect(result.current).toBe(event);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current).toBeNull();
  });
});

// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AlertController } from "../alerting/alertController";
import { EarthquakeFeed } from "../feeds/earthquakeFeed";
import { SettingsStore } from "../settings/store";
import { useAutoSelection } from "./useAutoSelection";
import { useSettingsState } from "./useOwnedStores";
import { useReproductionTests } from "./useReproductionTests";

let written: Record<string, unknown>[];

beforeEach(() => {
  vi.useFakeTimers();
  written = [];
  window.__TREMORA_HOST__ = {
    invoke: async (command: string, args?: Record<string, unknown>) => {
      if (command === "append_test_log") written.push(JSON.parse(String(args?.line)));
      return null;
    },
  } as unknown as typeof window.__TREMORA_HOST__;
  for (const level of ["info", "warn"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  delete window.__TREMORA_HOST__;
  delete globalThis.__TREMORA_NOTIFICATION_JUDGMENT__;
  delete globalThis.__TREMORA_REALTIME_LOG__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** The hook inside a root-like host: the feed's list plus the test earthquake, auto-selected. */
function renderRoot(scenario: string | null) {
  const store = new SettingsStore();
  const feed = new EarthquakeFeed({ dataMode: "live" });
  const alertController = new AlertController();
  // The page asks once; the same answer is handed down on every render.
  const answer = Promise.resolve(scenario);
  const view = renderHook(() => {
    const { settings } = useSettingsState(store);
    const tests = useReproductionTests({ feed, store, alertController }, settings, answer);
    const shown = tests.earthquake
      ? [tests.earthquake, ...feed.getSnapshot().earthquakes]
      : feed.getSnapshot().earthquakes;
    const { selectedId, select } = useAutoSelection(shown);
    tests.followSelection(selectedId, select);
    return { tests, selectedId };
  });
  return { store, view };
}

describe("useReproductionTests", () => {
  it("a settings edit at +2000 ms stops the yamanashi scenario there", async () => {
    const { store, view } = renderRoot("yamanashi-followup");
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(written.map((line) => line.step)).toEqual(["initial-unknown"]);
    act(() => store.updateDisplaySetting("displayMode", "character"));
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(written.map((line) => line.step)).toEqual(["initial-unknown"]);
    expect(globalThis.__TREMORA_NOTIFICATION_JUDGMENT__).toBeTypeOf("function");
    view.unmount();
  });

  it("an unknown name writes nothing", async () => {
    renderRoot("tohoku");
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(written).toEqual([]);
  });

  it("the 3.11 button: the test earthquake heads the list and takes the selection, then gives it back", async () => {
    const { view } = renderRoot(null);
    act(() => view.result.current.tests.toggleTohoku311Test());
    expect(view.result.current.tests.status).toBe("waiting");
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(view.result.current.tests.status).toBe("active");
    expect(view.result.current.selectedId).toBe("test-20110311-tohoku");
    act(() => view.result.current.tests.toggleTohoku311Test());
    expect(view.result.current.tests.status).toBe("idle");
    expect(view.result.current.selectedId).not.toBe("test-20110311-tohoku");
  });
});

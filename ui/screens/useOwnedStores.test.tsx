// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { StrictMode } from "react";
import WebSocket from "ws";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { startFakeP2PQuakeServer, type FakeP2PQuakeServer } from "../../tests/fakes/p2pquakeServer.mjs";
import { ManualClock } from "../../tests/fakes/manualClock";
import { EarthquakeFeed } from "../feeds/earthquakeFeed";
import { TsunamiFeed } from "../feeds/tsunamiFeed";
import type { WebSocketConstructorLike } from "../feeds/p2pquakeTransport";
import { SettingsStore } from "../settings/store";
import { useEarthquakeFeed, useSettingsState, useTsunamiFeed } from "./useOwnedStores";

let server: FakeP2PQuakeServer;

beforeAll(async () => {
  server = await startFakeP2PQuakeServer({ history: [] });
});
afterAll(async () => {
  await server.close();
});
afterEach(cleanup);

describe("useEarthquakeFeed", () => {
  it("leaves one socket open after the development double mount and closes it on unmount", async () => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    const feed = new EarthquakeFeed({
      dataMode: "live",
      endpoints: { p2pquakeApi: server.apiBase, p2pquakeWs: server.wsUrl },
      WebSocket: WebSocket as unknown as WebSocketConstructorLike,
    });
    const start = vi.spyOn(feed, "start");
    const stop = vi.spyOn(feed, "stop");
    const { result, unmount } = renderHook(() => useEarthquakeFeed(feed), { wrapper: StrictMode });
    await vi.waitFor(() => expect(result.current.feedStatus.webSocketStatus).toBe("connected"));
    await vi.waitFor(() => expect(server.clientCount).toBe(1));
    // Started, stopped and started again: the first socket is gone.
    expect([start.mock.calls.length, stop.mock.calls.length]).toEqual([2, 1]);
    expect(result.current.earthquakes).toBe(feed.getSnapshot().earthquakes);

    unmount();
    await vi.waitFor(() => expect(server.clientCount).toBe(0));
    vi.restoreAllMocks();
  });

  it("subscribes once however often the root re-renders", () => {
    const feed = new EarthquakeFeed({ dataMode: "dummy" });
    const subscribe = vi.spyOn(feed, "subscribe");
    const { rerender, unmount } = renderHook(() => useEarthquakeFeed(feed));
    rerender();
    rerender();
    rerender();
    expect(subscribe).toHaveBeenCalledTimes(1);
    unmount();
    vi.restoreAllMocks();
  });
});

describe("useTsunamiFeed", () => {
  it("does not re-render for the countdown to the next fetch alone, and reads it current when it does", async () => {
    const clock = new ManualClock(Date.UTC(2026, 5, 12, 3, 0, 0));
    const feed = new TsunamiFeed({ endpoints: { p2pquakeApi: server.apiBase }, clock });
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useTsunamiFeed(feed);
    });
    await vi.waitFor(() => expect(result.current.tsunamiStatus.lastSuccessfulFetchedAt).not.toBeNull());
    const settled = renders;
    act(() => {
      for (let second = 0; second < 5; second += 1) clock.advance(1000);
    });
    expect(feed.getSnapshot().tsunamiStatus.nextRefreshInSeconds).toBe(25);
    expect(renders).toBe(settled);

    act(() => feed.setDummyScenario("advisory"));
    expect(renders).toBeGreaterThan(settled);
    expect(result.current.tsunamiStatus).toBe(feed.getSnapshot().tsunamiStatus);
    feed.stop();
  });
});

describe("useSettingsState", () => {
  it("re-renders with each published settings state", () => {
    const store = new SettingsStore({ storage: null });
    const { result } = renderHook(() => useSettingsState(store));
    expect(result.current.settings.display.characterStyle).toBe("sakura");
    act(() => store.updateDisplaySetting("characterStyle", "black"));
    expect(result.current.settings.display.characterStyle).toBe("black");
    expect(result.current.saveStatus).toBe("failed");
  });
});

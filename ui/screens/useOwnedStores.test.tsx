// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { StrictMode } from "react";
import WebSocket from "ws";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { startFakeP2PQuakeServer, type FakeP2PQuakeServer } from "../../tests/fakes/p2pquakeServer.mjs";
import { EarthquakeFeed } from "../feeds/earthquakeFeed";
import type { WebSocketConstructorLike } from "../feeds/p2pquakeTransport";
import { SettingsStore } from "../settings/store";
import { useEarthquakeFeed, useSettingsState } from "./useOwnedStores";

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

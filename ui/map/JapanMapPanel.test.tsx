// @vitest-environment jsdom
// The panel in jsdom: Leaflet builds its DOM here, though nothing has a size.
import { act, cleanup, render, screen, within } from "@testing-library/react";
import { StrictMode } from "react";
import { Map as LeafletMap } from "leaflet";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resolveEpicenter } from "../geo/epicenter";
import type { HomeLocation } from "../geo/home";
import type { VibrationEstimate } from "../geo/vibration";
import type { EarthquakeEvent, TsunamiStatus } from "../model/records";
import { defaultSettings, type DisplaySettings } from "../settings/settings";
import { REFERENCE_MARKERS } from "../demo/demoData";
import type { CoastlineCollection } from "./coastLines";
import { encodeCoastline, PACKED_COASTLINE_PATH } from "./coastlinePack";
import { JapanMapPanel, type JapanMapPanelProps } from "./JapanMapPanel";
import { CoastlineContext, CoastlineSource } from "./useCoastline";
import { quake, tsunamiArea } from "../../tests/support/mapFixtures";
import { resetPageVisibility, setPageVisibility } from "../../tests/support/pageVisibility";
import { consoleRecords } from "../../tests/support/consoleRecords";

class RecordingResizeObserver {
  static instances: RecordingResizeObserver[] = [];
  static observed: Element[] = [];
  static disconnected = 0;
  constructor(private readonly callback: ResizeObserverCallback) {
    RecordingResizeObserver.instances.push(this);
  }
  observe(target: Element): void {
    RecordingResizeObserver.observed.push(target);
  }
  unobserve(): void {}
  disconnect(): void {
    RecordingResizeObserver.disconnected += 1;
  }
  trigger(): void {
    this.callback([], this as unknown as ResizeObserver);
  }
}

beforeEach(() => {
  RecordingResizeObserver.instances = [];
  RecordingResizeObserver.observed = [];
  RecordingResizeObserver.disconnected = 0;
  vi.stubGlobal("ResizeObserver", RecordingResizeObserver);
  // Keep the focus diagnostics out of the test output.
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  serveCoastline(() => new Response(encodeCoastline(SMALL_COASTLINE)));
});

/** Two short coasts, one in the Miyagi area and one in the Iwate area, longitude first. */
const SMALL_COASTLINE: CoastlineCollection & { name: string } = {
  type: "FeatureCollection",
  name: "japan-coastline-gsi",
  features: [
    {
      type: "Feature",
      geometry: {
        type: "LineString",
        coordinates: [
          [141.0, 38.0],
          [141.01, 38.01],
          [141.02, 38.02],
        ],
      },
    },
    {
      type: "Feature",
      geometry: {
        type: "LineString",
        coordinates: [
          [141.9, 39.5],
          [141.95, 39.6],
        ],
      },
    },
  ],
};

/** What the page's fetch of the packaged coastline answers; each call gets its signal recorded. */
function serveCoastline(answer: () => Response | Promise<Response>) {
  const fetchCoastline = vi.fn((_url: string, _init?: RequestInit) => Promise.resolve(answer()));
  vi.stubGlobal("fetch", fetchCoastline);
  return fetchCoastline;
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const display = (overrides: Partial<DisplaySettings> = {}): DisplaySettings => ({
  ...defaultSettings().display,
  ...overrides,
});

/** The selected event's point is resolved as the root resolves it, unless a test gives one. */
function props(overrides: Partial<JapanMapPanelProps> = {}): JapanMapPanelProps {
  const selected = overrides.selectedEarthquake ?? null;
  return {
    markers: REFERENCE_MARKERS,
    earthquakes: [],
    selectedEarthquake: selected,
    selectedLocation: selected ? resolveEpicenter(selected) : null,
    displaySettings: display(),
    homeLocation: null,
    vibrationEstimate: null,
    tsunami: null,
    tsunamiIsReproduction: false,
    ...overrides,
  };
}

function renderPanel(overrides: Partial<JapanMapPanelProps> = {}) {
  const view = render(<JapanMapPanel {...props(overrides)} />);
  const frame = screen.getByRole("region", { name: "日本周辺の地図表示" });
  return {
    ...view,
    frame,
    rerenderPanel: (next: Partial<JapanMapPanelProps>) => view.rerender(<JapanMapPanel {...props(next)} />),
  };
}

/** Lets the coastline fetch and its JSON settle, and React apply the result. */
async function coastlineSettled() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const secondsAgo = (seconds: number) => new Date(Date.now() - seconds * 1000).toISOString();
const markerIcons = (frame: HTMLElement) => [
  ...frame.querySelectorAll<HTMLElement>(".leaflet-marker-pane .leaflet-marker-icon"),
];
const callout = (frame: HTMLElement) => frame.querySelector(".map-callout")!;
const waveFigures = (frame: HTMLElement) =>
  [...frame.querySelectorAll(".wave-overlay__figure")].map((element) => element.textContent);
const wavePaths = (frame: HTMLElement, pane: "p" | "s") =>
  frame.querySelectorAll(`.leaflet-tremora-${pane}-wave-pane path`);

describe("JapanMapPanel", () => {
  it("frames the map with its title, tabs, legend, overlays and note", () => {
    renderPanel();
    const panel = screen.getByRole("region", { name: "日本地図（震度・震源表示）" });
    expect(panel.className).toBe("panel panel--green area-map");
    const tabs = within(screen.getByRole("group", { name: "地図表示切替" })).getAllByRole("button");
    expect(tabs.map((tab) => [tab.textContent, tab.getAttribute("aria-pressed")])).toEqual([
      ["震度分布", "true"],
      ["震源分布", "false"],
      ["P波到達予測", "false"],
    ]);
    const legend = screen.getByRole("group", { name: "震度凡例" });
    expect([...legend.querySelectorAll(".intensity-legend__label")].map((label) => label.textContent)).toEqual([
      "7",
      "6強",
      "6弱",
      "5強",
      "5弱",
      "4",
      "3",
      "2",
      "1",
      "0",
    ]);
    expect(screen.getByRole("group", { name: "P波S波到達円の推定表示" }).textContent).toContain(
      "P波/S波到達円（推定）",
    );
    expect(panel.querySelector(".japan-map__note")?.textContent).toBe(
      "地図表示とP/S波到達円は簡易推定です。実際の揺れ到達や緊急地震速報とは異なる場合があります。",
    );
    expect(screen.queryByRole("group", { name: "自宅拠点の推定振動表示" })).toBeNull();
  });

  it("with no events draws the first 6 reference markers and says there is nothing to show", () => {
    const { frame } = renderPanel({ markers: [...REFERENCE_MARKERS, { ...REFERENCE_MARKERS[0], id: "marker-extra" }] });
    const icons = markerIcons(frame);
    expect(icons).toHaveLength(6);
    expect(icons.every((icon) => icon.querySelector(".quake-map-marker--context"))).toBe(true);
    expect(callout(frame).textContent).toBe("表示できる震源情報がありません");
    expect(waveFigures(frame)).toEqual(["表示対象なし"]);
  });

  it("draws one selected marker for the selected event, none for the others, and no reference markers", () => {
    const newest = quake({ id: "eq-new", maxIntensity: "2" });
    const selected = quake({
      id: "eq-old",
      maxIntensity: "6+",
      hypocenter: { name: "日向灘", region: null, latitude: 31.7, longitude: 132 },
    });
    const { frame } = renderPanel({ earthquakes: [newest, selected], selectedEarthquake: selected });
    const icons = markerIcons(frame);
    expect(icons).toHaveLength(1);
    expect(icons[0].firstElementChild?.className).toBe("quake-map-marker quake-map-marker--intensity6 is-selected");
    // Leaflet stacks markers by their screen row; the focus marker is lifted 600 above that.
    expect(Number(icons[0].style.zIndex) - Number.parseFloat(icons[0].style.top)).toBe(600);
    expect(callout(frame).querySelector("strong")?.textContent).toBe("日向灘");
  });

  it("shows a hostile place name as text in the popup and the callout", async () => {
    const name = "<img src=x onerror=alert(1)>";
    const event = quake({ hypocenter: { name, region: "<b>地方</b>", latitude: 38.1, longitude: 142.4 } });
    const { frame } = renderPanel({ earthquakes: [event], selectedEarthquake: event });
    await act(async () => {
      markerIcons(frame)[0].dispatchEvent(new MouseEvent("click", { bubbles: true }));
    });
    const popup = frame.querySelector(".leaflet-popup-content")!;
    expect(popup.querySelector("strong")?.textContent).toBe(name);
    expect(callout(frame).textContent).toContain(name);
    expect(callout(frame).textContent).toContain("（<b>地方</b>）");
    expect(frame.querySelector("img[src='x'], b")).toBeNull();
  });

  it("shows the callout but no marker for an event that cannot be placed", () => {
    const event = quake({ hypocenter: { name: "震源調査中", region: null, latitude: null, longitude: null } });
    const { frame } = renderPanel({ earthquakes: [event], selectedEarthquake: event });
    expect(markerIcons(frame)).toHaveLength(0);
    expect(callout(frame).querySelector("strong")?.textContent).toBe("震源調査中");
  });

  it("draws the marker at the point the root resolved, not one of its own", () => {
    const event = quake();
    const point = { ...resolveEpicenter(event)!, latitude: 35.72, longitude: 138.45, isEstimated: true };
    const { frame, rerenderPanel } = renderPanel({
      earthquakes: [event],
      selectedEarthquake: event,
      selectedLocation: point,
    });
    expect(frame.querySelector(".quake-map-marker")?.classList.contains("is-estimated")).toBe(true);

    rerenderPanel({ earthquakes: [event], selectedEarthquake: event, selectedLocation: null });
    expect(markerIcons(frame)).toHaveLength(0);
  });

  it("draws the home marker and overlay while a home point exists", () => {
    const home: HomeLocation = { id: "user-home", label: "自宅", address: null, latitude: 35.68, longitude: 139.77 };
    const estimate: VibrationEstimate = {
      vibrationLevel: 1690,
      label: "Moderate",
      estimatedGal: 338,
      distanceKm: 80,
      effectiveDistanceKm: 80,
      home,
    };
    const event = quake();
    const { frame, rerenderPanel } = renderPanel({
      earthquakes: [event],
      selectedEarthquake: event,
      homeLocation: home,
      vibrationEstimate: estimate,
    });
    expect(frame.querySelectorAll(".home-map-marker")).toHaveLength(1);
    const overlay = screen.getByRole("group", { name: "自宅拠点の推定振動表示" });
    expect([...overlay.children].map((line) => line.textContent)).toEqual(["Home", "Vibration: Moderate", "Gal: 338"]);

    rerenderPanel({ earthquakes: [event], selectedEarthquake: event, homeLocation: home, vibrationEstimate: null });
    expect([...overlay.children].map((line) => line.textContent)).toEqual([
      "Home",
      "Vibration: Not available",
      "Gal: Not available",
    ]);

    rerenderPanel({ earthquakes: [event], selectedEarthquake: event });
    expect(frame.querySelectorAll(".home-map-marker")).toHaveLength(0);
    expect(screen.queryByRole("group", { name: "自宅拠点の推定振動表示" })).toBeNull();
  });

  it("moves the one marker in place when the selection or the report changes", () => {
    const first = quake({ id: "eq-a", reportNumber: 1 });
    const { frame, rerenderPanel } = renderPanel({ earthquakes: [first], selectedEarthquake: first });
    const icon = markerIcons(frame)[0];

    rerenderPanel({ earthquakes: [{ ...first, reportNumber: 2 }], selectedEarthquake: { ...first, reportNumber: 2 } });
    expect(markerIcons(frame)[0]).toBe(icon);

    const other = quake({ id: "eq-b", hypocenter: { name: "浦河沖", region: null, latitude: 42.1, longitude: 142.8 } });
    rerenderPanel({ earthquakes: [other, first], selectedEarthquake: other });
    expect(markerIcons(frame)).toEqual([icon]);
  });

  it("shows the tile-failure note after a tile fails, keeping the marker", async () => {
    const event = quake();
    const { frame } = renderPanel({ earthquakes: [event], selectedEarthquake: event });
    expect(frame.querySelector(".map-tile-failure")).toBeNull();
    const tile = frame.querySelector<HTMLImageElement>(".leaflet-tile")!;
    await act(async () => {
      tile.dispatchEvent(new Event("error"));
    });
    expect(screen.getByRole("status").textContent).toBe("地図タイルを読み込めません。震源情報のみ表示しています。");
    expect(frame.classList.contains("has-tile-failure")).toBe(true);
    expect(markerIcons(frame)).toHaveLength(1);
  });

  it("focuses once and keeps working when React remounts its effects", () => {
    const event = quake();
    render(
      <StrictMode>
        <JapanMapPanel {...props({ earthquakes: [event], selectedEarthquake: event })} />
      </StrictMode>,
    );
    const frame = screen.getByRole("region", { name: "日本周辺の地図表示" });
    expect(markerIcons(frame)).toHaveLength(1);
    expect(consoleRecords(vi.mocked(console.info)).map(([tag]) => tag)).toEqual(["[earthquake-zoom] setView"]);
  });

  it("carries only the data credits, with links that open outside, GSI's once the coastline is drawn", async () => {
    const { frame } = renderPanel();
    const attribution = frame.querySelector(".leaflet-control-attribution")!;
    expect(attribution.textContent).toBe("© OpenStreetMap contributors © CARTO");
    await coastlineSettled();
    expect(attribution.textContent).toBe(
      "© OpenStreetMap contributors © CARTO, 海岸線: 「地球地図日本」（国土地理院）を加工して作成",
    );
    const links = [...attribution.querySelectorAll("a")];
    expect(links.map((link) => [link.textContent, link.target, link.rel])).toEqual([
      ["OpenStreetMap", "_blank", "noopener noreferrer"],
      ["CARTO", "_blank", "noopener noreferrer"],
      ["国土地理院", "_blank", "noopener noreferrer"],
    ]);
  });
});

describe("JapanMapPanel wave circles", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: Date.parse("2026-06-08T00:00:00Z") });
  });

  const freshQuake = (overrides: Partial<EarthquakeEvent> = {}) =>
    quake({ maxIntensity: "3", magnitude: 4, occurredAt: secondsAgo(30), ...overrides });

  it("grows the circles every second and stops its clock when they expire", () => {
    const event = freshQuake();
    const { frame } = renderPanel({ earthquakes: [event], selectedEarthquake: event });
    expect(waveFigures(frame)).toEqual(["経過 30秒", "表示 2分00秒", "P 210km / S 120km"]);
    expect(wavePaths(frame, "p")).toHaveLength(1);
    const sPath = wavePaths(frame, "s")[0];

    act(() => vi.advanceTimersByTime(1000));
    expect(waveFigures(frame)).toEqual(["経過 31秒", "表示 2分00秒", "P 217km / S 124km"]);
    expect(wavePaths(frame, "s")[0]).toBe(sPath);

    act(() => vi.advanceTimersByTime(89_000));
    expect(waveFigures(frame)).toEqual(["経過 2分00秒", "表示時間経過のため非表示"]);
    expect(wavePaths(frame, "p")).toHaveLength(0);
    expect(wavePaths(frame, "s")).toHaveLength(0);
    const ticks = waveFigures(frame);
    act(() => vi.advanceTimersByTime(5_000));
    expect(waveFigures(frame)).toEqual(ticks);
  });

  it("pulses the marker and grows the circles only while the event is fresh and the page is shown", () => {
    const event = freshQuake({ updatedAt: secondsAgo(30) });
    const { frame } = renderPanel({ earthquakes: [event], selectedEarthquake: event });
    const pulsing = () => frame.querySelector(".quake-map-marker")!.classList.contains("is-pulsing");
    expect(pulsing()).toBe(true);

    act(() => setPageVisibility("hidden"));
    expect(pulsing()).toBe(false);
    const figures = waveFigures(frame);
    act(() => vi.advanceTimersByTime(5_000));
    expect(waveFigures(frame)).toEqual(figures);

    act(() => setPageVisibility("visible"));
    expect(pulsing()).toBe(true);
    expect(waveFigures(frame)[0]).toBe("経過 35秒");

    act(() => vi.advanceTimersByTime(10 * 60_000 - 35_000));
    expect(pulsing()).toBe(false);
    expect(frame.querySelector(".quake-ring")).not.toBeNull();
    expect(vi.getTimerCount()).toBe(0);
    resetPageVisibility();
  });

  it("hides a switched-off circle, dims its legend entry, and runs no clock with both off", () => {
    const event = freshQuake();
    const { frame, rerenderPanel } = renderPanel({
      earthquakes: [event],
      selectedEarthquake: event,
      displaySettings: display({ showPWaveCircle: false }),
    });
    expect(wavePaths(frame, "p")).toHaveLength(0);
    expect(wavePaths(frame, "s")).toHaveLength(1);
    expect(frame.querySelector(".wave-overlay__legend-item--p")?.classList.contains("is-disabled")).toBe(true);
    expect(frame.querySelector(".wave-overlay__legend-item--s")?.classList.contains("is-disabled")).toBe(false);

    rerenderPanel({
      earthquakes: [event],
      selectedEarthquake: event,
      displaySettings: display({ showPWaveCircle: false, showSWaveCircle: false }),
    });
    expect(wavePaths(frame, "s")).toHaveLength(0);
    const frozen = waveFigures(frame);
    act(() => vi.advanceTimersByTime(3_000));
    expect(waveFigures(frame)).toEqual(frozen);
  });

  it("draws around the dictionary point and says so", () => {
    const event = freshQuake({ hypocenter: { name: "日向灘", region: null, latitude: null, longitude: null } });
    const { frame } = renderPanel({ earthquakes: [event], selectedEarthquake: event });
    expect(wavePaths(frame, "s")).toHaveLength(1);
    expect(waveFigures(frame).at(-1)).toBe("座標推定");
    expect(frame.querySelector(".quake-map-marker")?.classList.contains("is-estimated")).toBe(true);
  });

  it("re-measures the map on every container resize and once 250 ms after creation", () => {
    const invalidateSize = vi.spyOn(LeafletMap.prototype, "invalidateSize");
    renderPanel();
    act(() => vi.advanceTimersByTime(249));
    expect(invalidateSize).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(invalidateSize).toHaveBeenCalledTimes(1);

    act(() => RecordingResizeObserver.instances[0].trigger());
    expect(invalidateSize).toHaveBeenCalledTimes(2);
  });

  it("leaves no timer, observer or map behind when it goes away", () => {
    const event = freshQuake();
    const { frame, unmount } = renderPanel({ earthquakes: [event], selectedEarthquake: event });
    // The map's size, and the credits' height the right-hand overlays stand above.
    expect(RecordingResizeObserver.observed).toEqual([
      frame.querySelector(".leaflet-container"),
      frame.querySelector(".leaflet-bottom.leaflet-right"),
    ]);
    // Past Leaflet's own 200 ms move throttle; the focus move, the wave clock and the end of the pulse still run.
    act(() => vi.advanceTimersByTime(300));
    expect(vi.getTimerCount()).toBe(3);

    unmount();
    expect(RecordingResizeObserver.disconnected).toBe(2);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("JapanMapPanel coastline and tsunami coast lines", () => {
  const warning: TsunamiStatus = {
    id: "p2p-tsunami-1",
    source: "p2p_quake",
    announcedAt: "2026-06-08T09:00:00+09:00",
    updatedAt: "2026-06-08T09:00:00+09:00",
    grade: "tsunami_warning",
    headline: "津波警報",
    actionMessage: "",
    targetAreas: [tsunamiArea("宮城県", "tsunami_warning"), tsunamiArea("福島県", "tsunami_advisory")],
    summaryText: "",
    isActive: true,
  };
  const reproduction: TsunamiStatus = {
    ...warning,
    id: "test-20110311-tsunami-major-warning",
    source: "manual_dummy",
    grade: "major_tsunami_warning",
    targetAreas: [tsunamiArea("岩手県", "major_tsunami_warning")],
  };
  const colouredLines = (frame: HTMLElement) => [
    ...frame.querySelectorAll(".leaflet-overlay-pane path.tsunami-coast-line"),
  ];
  const overlayStrokes = (frame: HTMLElement) =>
    [...frame.querySelectorAll(".leaflet-overlay-pane path")].map((path) => path.getAttribute("stroke"));
  const legendRows = () =>
    [...(screen.queryByRole("group", { name: "津波沿岸ライン凡例" })?.children ?? [])].map((row) => [
      row.textContent,
      (row.firstElementChild as HTMLElement).style.background,
    ]);

  it("draws a warning's coasts, outlines first, with the legend, and removes both when the bulletin ends", async () => {
    const { frame, rerenderPanel } = renderPanel({ tsunami: warning });
    // Live bulletins use the hand-drawn coasts and need no coastline file.
    expect(overlayStrokes(frame)).toEqual(["rgba(0, 0, 0, 0.78)", "rgba(0, 0, 0, 0.78)", "#ff2b2b", "#ffd400"]);
    expect(colouredLines(frame).map((path) => path.getAttribute("stroke-width"))).toEqual(["4.8", "4.4"]);
    expect(legendRows()).toEqual([
      ["津波注意報", "rgb(255, 212, 0)"],
      ["津波警報", "rgb(255, 43, 43)"],
      ["大津波警報", "rgb(176, 0, 184)"],
    ]);

    await coastlineSettled();
    const drawn = colouredLines(frame);
    rerenderPanel({ tsunami: { ...warning, updatedAt: "2026-06-08T09:00:30+09:00" } });
    expect(colouredLines(frame)).toEqual(drawn);

    rerenderPanel({ tsunami: { ...warning, grade: "cleared", isActive: false } });
    expect(overlayStrokes(frame)).toEqual([]);
    expect(legendRows()).toEqual([]);
  });

  it("shows the coast and grade in a sticky tooltip, as text", async () => {
    const { frame } = renderPanel({ tsunami: { ...warning, targetAreas: [tsunamiArea("宮城県", "tsunami_warning")] } });
    await act(async () => {
      colouredLines(frame)[0].dispatchEvent(new MouseEvent("mouseover", { bubbles: true }));
    });
    expect(frame.querySelector(".leaflet-tooltip.tsunami-coast-tooltip")?.textContent).toBe("津波警報 / 宮城県沿岸");
  });

  it("clips the reproduction's coasts from the loaded coastline", async () => {
    const fitBounds = vi.spyOn(LeafletMap.prototype, "fitBounds");
    const { frame } = renderPanel({ tsunami: reproduction, tsunamiIsReproduction: true });
    expect(overlayStrokes(frame)).toEqual([]);
    expect(fitBounds).toHaveBeenCalledTimes(1);
    await coastlineSettled();
    // One run in the Iwate box, one in the Miyagi box; neither coast lies in a second box.
    expect(colouredLines(frame).map((path) => path.getAttribute("stroke"))).toEqual(["#b000b8", "#b000b8"]);
    expect(screen.queryByRole("note")).toBeNull();
    // Drawn lines make it the wide-tsunami focus, a new framing.
    expect(fitBounds).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a refused file", () => new Response("", { status: 404 }), "HTTP 404"],
    [
      "a page instead of the packed lines",
      () => new Response("<!doctype html>", { status: 200 }),
      "not a packed coastline",
    ],
    ["counts that do not add up", () => new Response(new Int32Array([2, 1, 1, 0, 0]).buffer), "not a packed coastline"],
  ])(
    "after %s, says the reproduction's lines are missing and keeps live bulletins drawn",
    async (_, answer, reason) => {
      serveCoastline(answer);
      const { frame, rerenderPanel } = renderPanel({ tsunami: reproduction, tsunamiIsReproduction: true });
      await coastlineSettled();
      expect(screen.getByRole("note").textContent).toBe("津波ラインデータを読み込めません。津波ラインのみ非表示です。");
      expect(overlayStrokes(frame)).toEqual([]);
      const [, record] = consoleRecords(vi.mocked(console.warn)).find(([tag]) => tag === "[tsunami-coastline]")!;
      expect(record.message).toBe("failed to load the GSI coastline");
      expect(String(record.error)).toContain(reason);
      expect(frame.querySelector(".leaflet-tremora-coastline-base-pane canvas")).toBeNull();

      rerenderPanel({ tsunami: warning });
      expect(screen.queryByRole("note")).toBeNull();
      expect(colouredLines(frame)).toHaveLength(2);
    },
  );

  it("fetches the coastline once and draws it under the tiles as one thin line in the colour style's colour", async () => {
    const fetchCoastline = serveCoastline(() => new Response(encodeCoastline(SMALL_COASTLINE)));
    // A map with a size, so that Leaflet keeps the coasts in view when it clips the path.
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(640);
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(480);
    const { frame, rerenderPanel } = renderPanel({ tsunami: reproduction, tsunamiIsReproduction: true });
    await coastlineSettled();
    expect(fetchCoastline.mock.calls.map(([url]) => url)).toEqual([PACKED_COASTLINE_PATH]);
    const pane = frame.querySelector<HTMLElement>(".leaflet-tremora-coastline-base-pane")!;
    expect(Number(pane.style.zIndex)).toBeLessThan(200); // Leaflet's tilePane
    const paths = pane.querySelectorAll("path");
    expect(paths).toHaveLength(1);
    const base = paths[0];
    // One sub-path per coast of the file.
    expect(base.getAttribute("d")?.match(/M/g)).toHaveLength(2);
    expect([base.getAttribute("stroke"), base.getAttribute("stroke-width"), base.getAttribute("fill")]).toEqual([
      "#d98aa8",
      "1",
      "none",
    ]);

    rerenderPanel({
      tsunami: reproduction,
      tsunamiIsReproduction: true,
      displaySettings: display({ characterStyle: "black" }),
    });
    expect(pane.querySelector("path")).toBe(base);
    expect(base.getAttribute("stroke")).toBe("#7f95ab");
    expect(fetchCoastline).toHaveBeenCalledTimes(1);
  });

  it("shares one coastline load between the maps of a page, and tries again after a failure", async () => {
    let fail = true;
    const fetchCoastline = serveCoastline(() =>
      fail ? new Response("", { status: 500 }) : new Response(encodeCoastline(SMALL_COASTLINE)),
    );
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const source = new CoastlineSource();
    const page = (maps: number) => (
      <CoastlineContext.Provider value={source}>
        {Array.from({ length: maps }, (_, index) => (
          <JapanMapPanel key={index} {...props()} />
        ))}
      </CoastlineContext.Provider>
    );
    const view = render(page(2));
    await coastlineSettled();
    expect(fetchCoastline).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledTimes(2);

    fail = false;
    view.rerender(page(0));
    view.rerender(page(3));
    await coastlineSettled();
    expect(fetchCoastline).toHaveBeenCalledTimes(2);
    expect(document.querySelectorAll(".leaflet-tremora-coastline-base-pane path")).toHaveLength(3);
  });

  it("drops a coastline that arrives after the panel has gone", async () => {
    let answer: (response: Response) => void = () => {};
    serveCoastline(() => new Promise<Response>((resolve) => (answer = resolve)));
    const { unmount } = renderPanel();
    unmount();
    answer(new Response(encodeCoastline(SMALL_COASTLINE)));
    await coastlineSettled();
    expect(console.warn).not.toHaveBeenCalled();
  });
});

// @vitest-environment jsdom
// The overseas panel with its map, and the links panel, as drawn. Leaflet
// builds its DOM in jsdom, though nothing has a size.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEMO_WORLD_EARTHQUAKES } from "../demo/demoData";
import { worldFeedStatus, type WorldFetchState } from "../feeds/worldFeedStatus";
import { longitudeNear } from "../map/WorldMap";
import { WORLD_LAND_URL } from "../map/WorldLandLayer";
import { worldDetailUrl } from "../map/mapTexts";
import type { WorldEarthquake, WorldFeedStatus } from "../model/records";
import { InformationLinksPanel } from "./InformationLinksPanel";
import { DISCLAIMER_TEXT, OFFICIAL_LINKS } from "./officialInfo";
import { WorldEarthquakePanel } from "./WorldEarthquakePanel";
import { worldEmptyText } from "./worldDisplay";

const HOSTILE = "<img src=x onerror=alert(1)>";
const LAND = readFileSync(createRequire(import.meta.url).resolve("world-atlas/land-110m.json"), "utf8");
// What the page's fetch of its packaged files answers: the land file, as the host serves it.
const fetchLand = vi.fn((url: string) => Promise.resolve(new Response(url === WORLD_LAND_URL ? LAND : null)));

beforeEach(() => {
  vi.stubGlobal("fetch", fetchLand);
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function quake(id: string, magnitude: number, change: Partial<WorldEarthquake> = {}): WorldEarthquake {
  return {
    id: `usgs-${id}`,
    source: "usgs",
    eventId: id,
    occurredAt: "2023-10-10T14:41:56.160Z",
    place: `place of ${id}`,
    countryOrRegion: null,
    magnitude,
    depthKm: 10,
    latitude: 34.5,
    longitude: 62,
    updatedAt: "2023-10-10T15:00:00.000Z",
    officialUrl: `https://earthquake.usgs.gov/earthquakes/eventpage/${id}`,
    ...change,
  };
}

function status(change: Partial<WorldFetchState> = {}): WorldFeedStatus {
  const fetchedAt = "2023-10-11T20:00:00.000Z";
  return worldFeedStatus(
    {
      dataMode: "live",
      sourceKind: "live",
      isLoading: false,
      errorMessage: null,
      lastFetchedAt: fetchedAt,
      lastSuccessfulFetchedAt: fetchedAt,
      nextRefreshAt: null,
      ...change,
    },
    0,
    Date.parse(fetchedAt),
  );
}

function renderPanel(events: readonly WorldEarthquake[], feedStatus: WorldFeedStatus | null = status()) {
  render(<WorldEarthquakePanel events={events} feedStatus={feedStatus} />);
  const panel = screen.getByRole("region", { name: "海外地震情報（USGS）" });
  const map = within(panel).getByRole("region", { name: "海外地震の地図表示" });
  const rows = () => [...panel.querySelectorAll("tbody tr")].map((row) => row.textContent);
  const markers = () => [...map.querySelectorAll(".world-map-marker")].map((marker) => marker.className);
  const sourceRow = panel.querySelector(".world-source-row")!;
  return { panel, map, rows, markers, sourceRow };
}

describe("WorldEarthquakePanel", () => {
  it("maps and lists only the records of M6 or more, in the feed's order", () => {
    const { panel, map, rows, markers } = renderPanel([
      quake("a", 7),
      quake("b", 5.9),
      quake("c", 6, { place: HOSTILE, depthKm: null }),
      quake("d", 4.5),
    ]);
    expect(panel.className).toBe("panel panel--yellow area-world");
    expect([...panel.querySelectorAll("th")].map((th) => th.textContent)).toEqual([
      "日付",
      "発生時刻",
      "場所",
      "M",
      "深さ",
    ]);
    expect(rows()).toHaveLength(2);
    expect(rows()[0]).toMatch(/^\d\d\/\d\d\d\d:\d\dplace of aM7\.010km$/);
    expect(rows()[1]).toMatch(new RegExp(`${HOSTILE.replace(/[()]/g, "\\$&")}M6\\.0---$`));
    expect(panel.querySelector("img:not(.leaflet-tile)")).toBeNull();
    expect(markers().sort()).toEqual([
      "world-map-marker world-map-marker--mag-6",
      "world-map-marker world-map-marker--mag-7",
    ]);
    expect(map.querySelector(".world-map__empty")).toBeNull();
    expect(map.querySelector(".world-legend")?.textContent).toBe(" M7.0以上 M6.0-6.9");
    expect([...map.querySelectorAll(".world-legend__dot")].map((dot) => dot.className)).toEqual([
      "world-legend__dot mag-7",
      "world-legend__dot mag-6",
    ]);
  });

  it("says so on the map and in the table when no record reaches M6, while the source row reads live", () => {
    const { map, rows, markers, sourceRow } = renderPanel([quake("a", 5.9), quake("b", 4.5)]);
    expect(markers()).toEqual([]);
    expect(map.querySelector(".world-map__empty")?.textContent).toBe("M6.0以上の海外地震はありません");
    expect(rows()).toEqual(["M6.0以上の海外地震はありません"]);
    expect(sourceRow.className).toBe("world-source-row world-source-row--live");
    expect(sourceRow.textContent).toBe("Source: USGS Real-time GeoJSON");
  });

  it.each([
    [
      "updating",
      status({ isLoading: true }),
      "world-source-row--live",
      "Source: USGS Real-time GeoJSON / updating",
      null,
    ],
    [
      "before any answer",
      status({ isLoading: true, lastFetchedAt: null, lastSuccessfulFetchedAt: null }),
      "world-source-row--live",
      "Source: USGS (nothing fetched yet) / updating",
      null,
    ],
    [
      "the last list after a 503",
      status({ sourceKind: "fallback", errorMessage: "USGS GeoJSON FeedがHTTP 503を返しました" }),
      "world-source-row--fallback",
      expect.stringMatching(/^Source: USGS \(last fetched \d\d:\d\d\)$/),
      "USGS GeoJSON FeedがHTTP 503を返しました",
    ],
    [
      "nothing while retrying",
      status({
        sourceKind: "fallback",
        isLoading: true,
        errorMessage: "USGSに接続できません",
        lastSuccessfulFetchedAt: null,
      }),
      "world-source-row--fallback",
      "Source: USGS (nothing fetched yet) / updating",
      "USGSに接続できません",
    ],
    ["dummy mode", status({ dataMode: "dummy", sourceKind: "dummy" }), "world-source-row--dummy", "Dummy mode", null],
    ["no status", null, "world-source-row--dummy", "Source: Dummy data", null],
  ])("source row, %s", (_, feedStatus, modifier, source, error) => {
    const { sourceRow } = renderPanel(DEMO_WORLD_EARTHQUAKES, feedStatus);
    expect(sourceRow.classList.contains(modifier)).toBe(true);
    expect(sourceRow.querySelector(".world-source-row__source")?.textContent).toEqual(source);
    expect(sourceRow.querySelector("em")?.textContent ?? null).toBe(error);
  });

  it("draws the packaged land under the tiles, on each world copy the view shows, read once for the page", async () => {
    // A map with a size: 640 px at zoom 2 around 140° E reaches past the date line.
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(640);
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(300);
    const { map } = renderPanel([]);
    const pane = map.querySelector<HTMLElement>(".leaflet-tremora-world-land-pane")!;
    expect(Number(pane.style.zIndex)).toBeLessThan(200); // Leaflet's tilePane
    await waitFor(() => expect(pane.querySelectorAll("path.world-land")).toHaveLength(2));
    expect(map.querySelector(".leaflet-control-attribution")?.textContent).toContain("陸地: Natural Earth");

    cleanup();
    renderPanel([]);
    await waitFor(() => expect(document.querySelectorAll("path.world-land")).toHaveLength(2));
    expect(fetchLand.mock.calls.filter(([url]) => url === WORLD_LAND_URL)).toHaveLength(1);
  });

  it("opens a popup with the record's facts and its USGS page as an outside link", async () => {
    const { map } = renderPanel([quake("us6000len8", 6.3, { place: "western Afghanistan", depthKm: 9 })]);
    await act(async () => {
      fireEvent.click(map.querySelector(".leaflet-marker-icon")!);
    });
    const popup = map.querySelector(".map-popup--world")!;
    expect([...popup.children].map((line) => line.textContent)).toEqual([
      "western Afghanistan",
      expect.stringMatching(/^10\/1[01] \d\d:41$/),
      "M6.3 / 深さ9km",
      "USGS real data",
      "USGS detail",
    ]);
    const link = within(popup as HTMLElement).getByRole("link", { name: "USGS detail" });
    expect(link.getAttribute("href")).toBe("https://earthquake.usgs.gov/earthquakes/eventpage/us6000len8");
    expect(link.getAttribute("target")).toBe("_blank");
  });
});

describe("what the overseas panel says", () => {
  it.each([
    [{ sourceKind: "live", lastSuccessfulFetchedAt: null }, "海外地震情報を取得中です"],
    [{ sourceKind: "fallback", lastSuccessfulFetchedAt: null }, "海外地震情報を取得できません"],
    [{ sourceKind: "fallback", lastSuccessfulFetchedAt: "2023-10-11T20:00:00.000Z" }, "M6.0以上の海外地震はありません"],
    [{ sourceKind: "dummy", lastSuccessfulFetchedAt: null }, "M6.0以上の海外地震はありません"],
  ] as const)("with nothing to show, status %j reads %s", (given, text) => {
    expect(worldEmptyText(given)).toBe(text);
  });

  it.each([
    ["https://earthquake.usgs.gov/earthquakes/eventpage/us1", "https://earthquake.usgs.gov/earthquakes/eventpage/us1"],
    ["javascript:alert(1)", null],
    ["//evil.example/x", null],
    [null, null],
  ])("links the detail page %j as %j", (officialUrl, expected) => {
    expect(worldDetailUrl({ officialUrl })).toBe(expected);
  });

  it.each([
    [-175, 140, 185],
    [-70, 140, 290],
    [126, 140, 126],
    [140, -170, -220],
    [10, 140, 10],
  ])("draws longitude %d near a view centred on %d at %d", (longitude, centre, expected) => {
    expect(longitudeNear(longitude, centre)).toBe(expected);
  });
});

describe("InformationLinksPanel", () => {
  const linksOf = (section: HTMLElement) =>
    within(section)
      .getAllByRole("link")
      .map((link) => [link.textContent, link.getAttribute("href"), link.getAttribute("target")]);

  it("offers the five official links and the developer section in the normal mode, with the credits below", () => {
    render(
      <InformationLinksPanel
        links={OFFICIAL_LINKS}
        disclaimerText={DISCLAIMER_TEXT}
        showCharacterVoiceCredit={false}
      />,
    );
    const panel = screen.getByRole("region", { name: "公式情報リンク" });
    expect(panel.className).toBe("panel panel--blue area-links");
    expect(linksOf(screen.getByRole("region", { name: "公式情報" }))).toEqual([
      ["気象庁 地震情報", "https://www.jma.go.jp/bosai/map.html#contents=earthquake_map", "_blank"],
      ["気象庁 津波情報", "https://www.jma.go.jp/bosai/map.html#contents=tsunami", "_blank"],
      ["防災科研 強震モニタ", "https://www.kyoshin.bosai.go.jp/kyoshin/", "_blank"],
      ["USGS", "https://earthquake.usgs.gov/earthquakes/map/", "_blank"],
      ["内閣府 防災情報", "https://www.bousai.go.jp/", "_blank"],
    ]);
    expect(linksOf(screen.getByRole("region", { name: "開発者情報" })).map(([label]) => label)).toEqual([
      "P2P地震情報",
      "USGS フィード",
      "国土地理院",
      "音声 tohoku-f01",
    ]);
    // The panel is a few lines high: the developer links use the header's spare width.
    expect(panel.querySelector(".panel__actions section")?.getAttribute("aria-label")).toBe("開発者情報");
    expect(panel.textContent).not.toContain("各自治体");
    expect(panel.textContent).not.toContain(DISCLAIMER_TEXT);
    expect(panel.querySelector(".character-voice-credit")).not.toBeNull();
  });

  it("shows the credits of the voice and data really used in place of the developer section in the character mode", () => {
    render(<InformationLinksPanel links={OFFICIAL_LINKS} disclaimerText={DISCLAIMER_TEXT} showCharacterVoiceCredit />);
    expect(screen.queryByRole("region", { name: "開発者情報" })).toBeNull();
    const lines = [...document.querySelectorAll(".character-voice-credit__line")].map((line) => line.textContent);
    expect(lines).toEqual([
      "音声：HTS voice「tohoku-f01」（CC BY 4.0）から Open JTalk でキャラクター音声と読み上げを合成 / " +
        "Copyright (c) 2015 Intelligent Communication Network (Ito-Nose) Laboratory, Tohoku University",
      "データ：P2P地震情報（気象庁の発表を中継）、USGS リアルタイムフィード / 海岸線：「地球地図日本」（国土地理院）" +
        "を加工して作成 / 地図：© OpenStreetMap contributors © CARTO",
      "陸地：Natural Earth（パブリックドメイン）を world-atlas（ISC、Copyright 2013-2019 Michael Bostock）と " +
        "topojson-client（ISC、Copyright 2012-2019 Michael Bostock）で表示",
    ]);
    expect(document.body.textContent).not.toMatch(/AivisSpeech|コハク|ACML|AivisHub/);
    const credit = document.querySelector<HTMLElement>(".character-voice-credit")!;
    expect(within(credit).getByRole("link", { name: "CC BY 4.0" }).getAttribute("href")).toBe(
      "https://creativecommons.org/licenses/by/4.0/",
    );
    expect(within(credit).getByRole("link", { name: "Natural Earth" }).getAttribute("href")).toBe(
      "https://www.naturalearthdata.com/",
    );
  });
});

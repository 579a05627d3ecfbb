// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { resolveEpicenter } from "../geo/epicenter";
import type { HomeLocation } from "../geo/home";
import { estimateVibration } from "../geo/vibration";
import type { EarthquakeEvent, TsunamiStatus } from "../model/records";
import { DEMO_EARTHQUAKES, DEMO_TSUNAMI_BULLETINS } from "../demo/demoData";
import { EarthquakeDetailPanel, type EarthquakeDetailPanelProps } from "./EarthquakeDetailPanel";

afterEach(cleanup);

const home: HomeLocation = { id: "user-home", label: "自宅", address: null, latitude: 31.6, longitude: 130.55 };
const quake = (change: Partial<EarthquakeEvent> = {}): EarthquakeEvent => ({ ...DEMO_EARTHQUAKES[0], ...change });
const unplaced = quake({ hypocenter: { name: "震源調査中", region: null, latitude: null, longitude: null } });
const dictionaryPlaced = quake({
  hypocenter: { name: "山梨県中・西部", region: null, latitude: null, longitude: null },
});

/** The selected event's point is resolved as the root resolves it, unless a test gives one. */
function renderDetail(props: Partial<EarthquakeDetailPanelProps> = {}) {
  const selectedEarthquake = props.selectedEarthquake === undefined ? quake() : props.selectedEarthquake;
  const all: EarthquakeDetailPanelProps = {
    selectedEarthquake,
    selectedLocation: selectedEarthquake ? resolveEpicenter(selectedEarthquake) : null,
    tsunami: DEMO_TSUNAMI_BULLETINS.advisory,
    vibrationEstimate: null,
    homeLocation: null,
    ...props,
  };
  const view = render(<EarthquakeDetailPanel {...all} />);
  const region = screen.getByRole("region", { name: "情報詳細" });
  return { ...view, region, props: all };
}

/** The cards of the active tab as label → value. */
function cards(region: HTMLElement): Record<string, string> {
  return Object.fromEntries(
    Array.from(region.querySelectorAll(".detail-list__item")).map((item) => [
      item.querySelector("dt")?.textContent ?? "",
      item.querySelector("dd")?.textContent ?? "",
    ]),
  );
}

function openTab(region: HTMLElement, name: string) {
  fireEvent.click(within(region).getByRole("tab", { name }));
}

describe("EarthquakeDetailPanel earthquake tab", () => {
  it("shows the earthquake cards in order for a demo event", () => {
    const { region } = renderDetail();
    expect(region.className).toBe("panel panel--purple area-detail");
    const values = cards(region);
    expect(Object.keys(values)).toEqual([
      "種別",
      "受信",
      "発生時刻",
      "震源地",
      "北緯",
      "東経",
      "マグニチュード",
      "深さ",
      "最大震度",
      "津波情報",
    ]);
    expect(values).toMatchObject({
      種別: "地震情報",
      受信: "---",
      震源地: "奄美大島北西沖",
      北緯: "28.60°N",
      東経: "128.70°E",
      マグニチュード: "M6.0",
      深さ: "20km",
      最大震度: "震度3",
      津波情報: "津波注意報",
    });
    expect(values["発生時刻"]).toMatch(/^\d\d\/\d\d \d\d:\d\d（第一報）$/);
    expect(region.querySelector(".report-label")?.textContent).toBe("（第一報）");
  });

  it.each<[string, Partial<EarthquakeEvent>, RegExp]>([
    [
      "a test event shows the year",
      { kind: "test", displayOccurredAt: "2011-03-11T14:46:00+09:00" },
      /^\d{4}\/\d\d\/\d\d \d\d:\d\d（第一報）$/,
    ],
    ["a second report", { reportNumber: 2 }, /（第二報）$/],
    ["a final report", { reportNumber: 3, isFinal: true }, /（最終報）$/],
  ])("発生時刻: %s", (_name, change, pattern) => {
    const { region } = renderDetail({ selectedEarthquake: quake(change) });
    expect(cards(region)["発生時刻"]).toMatch(pattern);
  });

  it("labels the delivery with its service code", () => {
    const { region } = renderDetail({ selectedEarthquake: quake({ feedDelivery: "websocket", p2pCode: 551 }) });
    expect(cards(region)["受信"]).toBe("WebSocket / code 551");
  });

  it.each<[string, EarthquakeEvent, string, boolean]>([
    ["an estimated point has stars and the note", dictionaryPlaced, "*", true],
    ["no location shows --- and no note", unplaced, "---", false],
  ])("%s", (_name, event, marker, note) => {
    const { region } = renderDetail({ selectedEarthquake: event });
    expect(cards(region)["北緯"]).toContain(marker);
    expect(cards(region)["東経"]).toContain(marker);
    const noteCard = region.querySelector(".coordinate-estimate-note");
    expect(noteCard !== null).toBe(note);
    if (noteCard) {
      expect(noteCard.className).toBe("detail-list__item detail-list__wide coordinate-estimate-note");
      expect(noteCard.textContent).toBe("座標注記* は震源地名からの推定座標です。");
    }
  });

  it("labels the point the root resolved, not one of its own", () => {
    const point = { ...resolveEpicenter(quake())!, latitude: 35.72, longitude: 138.45, isEstimated: true };
    const { region } = renderDetail({ selectedEarthquake: quake(), selectedLocation: point });
    expect(cards(region)).toMatchObject({ 北緯: "35.72°N*", 東経: "138.45°E*" });
    expect(region.querySelector(".coordinate-estimate-note")).not.toBeNull();
  });

  it("adds the home rows and the footer note only with a home point and an estimate", () => {
    const event = quake();
    const estimate = estimateVibration(event, resolveEpicenter(event), home);
    expect(estimate).not.toBeNull();
    const { region } = renderDetail({ selectedEarthquake: event, vibrationEstimate: estimate, homeLocation: home });
    const values = cards(region);
    // The home rows follow every fact of the earthquake itself, 津波情報 included.
    expect(Object.keys(values).slice(8, 14)).toEqual([
      "最大震度",
      "津波情報",
      "Vibration Level",
      "Estimated Gal",
      "Distance from Home",
      "Home",
    ]);
    expect(values["Vibration Level"]).toBe(`${estimate!.vibrationLevel} / ${estimate!.label}`);
    expect(values["Estimated Gal"]).toBe(`${estimate!.estimatedGal} gal`);
    expect(values["Distance from Home"]).toBe(`${Math.round(estimate!.distanceKm)} km`);
    expect(values.Home).toBe("自宅");
    const footer = region.querySelector("footer.detail-footer");
    expect(footer?.className).toBe("detail-footer has-note");
    expect(footer?.textContent).toContain("推定値は実測値と異なる場合があります。");
  });

  it("has no home rows without a home point", () => {
    const { region } = renderDetail();
    expect(cards(region)).not.toHaveProperty("Vibration Level");
    expect(region.querySelector("footer.detail-footer")?.className).toBe("detail-footer");
  });

  it("does not fail without a selected event", () => {
    const { region } = renderDetail({ selectedEarthquake: null });
    expect(region.textContent).toContain("表示できる地震情報がありません。");
  });
});

describe("EarthquakeDetailPanel other tabs", () => {
  it("describes the bulletin's first area on the tsunami tab", () => {
    const { region } = renderDetail();
    openTab(region, "津波情報");
    expect(cards(region)).toMatchObject({
      警報種別: "津波注意報",
      対象地域: "奄美群島・トカラ列島",
      第1波到達: "11:30頃",
      最大波予想: "1m",
      到達地点: "奄美市小湊 12:00頃",
      付加文: DEMO_TSUNAMI_BULLETINS.advisory.summaryText,
    });
    expect(cards(region)["最終更新"]).toMatch(/^\d\d\/\d\d \d\d:\d\d$/);
  });

  it("fills 不明 and 対象地域なし for a bulletin without areas, and copes with no bulletin", () => {
    const bare: TsunamiStatus = { ...DEMO_TSUNAMI_BULLETINS.normal };
    const { region, rerender, props } = renderDetail({ tsunami: bare });
    openTab(region, "津波情報");
    expect(cards(region)).toMatchObject({
      対象地域: "対象地域なし",
      第1波到達: "不明",
      最大波予想: "不明",
      到達地点: "不明 ",
    });
    rerender(<EarthquakeDetailPanel {...props} tsunami={null} />);
    expect(region.textContent).toContain("津波情報を受信していません。");
  });

  it("shows the setup hint on the intensity tab without a home point", () => {
    const { region } = renderDetail();
    openTab(region, "推定震度分布");
    expect(region.querySelector(".intensity-estimate strong")?.textContent).toBe("拠点設定後に推定表示します");
    expect(region.textContent).toContain(
      "設定ドロワーでHomeを設定すると、Vibration Level と Estimated Gal を表示します。",
    );
  });

  it("shows the estimate on the intensity tab with a home point", () => {
    const event = quake();
    const estimate = estimateVibration(event, resolveEpicenter(event), home)!;
    const { region } = renderDetail({ vibrationEstimate: estimate, homeLocation: home });
    openTab(region, "推定震度分布");
    const texts = Array.from(region.querySelectorAll(".intensity-estimate > *")).map((node) => node.textContent);
    expect(texts).toEqual([
      `Vibration Level: ${estimate.vibrationLevel} / ${estimate.label}`,
      `Estimated Gal: ${estimate.estimatedGal} gal`,
      `Distance from Home: ${Math.round(estimate.distanceKm)} km`,
      "Home: 自宅",
      "推定値は実測値と異なる場合があります。",
    ]);
  });

  it("keeps the active tab across a new selection and points the official link at the tab", () => {
    const { region, rerender, props } = renderDetail();
    const link = () => within(region).getByRole("link", { name: "公式情報を確認" }) as HTMLAnchorElement;
    expect(link().href).toBe("https://www.jma.go.jp/bosai/map.html#contents=earthquake_map");
    expect(link().target).toBe("_blank");
    openTab(region, "津波情報");
    expect(link().href).toBe("https://www.jma.go.jp/bosai/map.html#contents=tsunami");
    rerender(<EarthquakeDetailPanel {...props} selectedEarthquake={quake({ id: "next" })} />);
    expect(within(region).getByRole("tab", { name: "津波情報" }).className).toBe("detail-tabs__tab is-active");
    openTab(region, "推定震度分布");
    expect(link().href).toBe("https://www.jma.go.jp/bosai/map.html#contents=earthquake_map");
  });
});

describe("EarthquakeDetailPanel scroll position", () => {
  it("opens another event or tab at its top, and leaves a box already there alone", () => {
    const { region, rerender, props } = renderDetail();
    const content = within(region).getByRole("tabpanel");
    const scrollTo = vi.fn();
    content.scrollTo = scrollTo;
    const scrolledTo = (top: number) => {
      Object.defineProperty(content, "scrollTop", { value: top, configurable: true });
      fireEvent.scroll(content);
    };
    const select = (id: string) => rerender(<EarthquakeDetailPanel {...props} selectedEarthquake={quake({ id })} />);

    select("second");
    expect(scrollTo).not.toHaveBeenCalled();

    scrolledTo(120);
    select("third");
    expect(scrollTo).toHaveBeenCalledTimes(1);
    expect(scrollTo).toHaveBeenLastCalledWith({ top: 0 });
    select("fourth");
    expect(scrollTo).toHaveBeenCalledTimes(1);

    // Scrolled back up by hand: nothing to do.
    scrolledTo(80);
    scrolledTo(0);
    select("fifth");
    expect(scrollTo).toHaveBeenCalledTimes(1);

    scrolledTo(40);
    openTab(region, "津波情報");
    expect(scrollTo).toHaveBeenCalledTimes(2);
  });
});

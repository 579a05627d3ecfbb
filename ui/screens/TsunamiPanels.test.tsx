// @vitest-environment jsdom
// The ticker, the tsunami panel and the detail window as drawn; the wording
// rules themselves are tested in tsunamiDisplay.test.ts.
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEMO_TSUNAMI_BULLETINS } from "../demo/demoData";
import { tsunamiFeedStatus } from "../feeds/tsunamiFeedStatus";
import type { CoastlineCollection } from "../map/coastLines";
import { encodeCoastline } from "../map/coastlinePack";
import type { TsunamiFeedStatus, TsunamiStatus } from "../model/records";
import { BreakingTicker } from "./BreakingTicker";
import { TsunamiDetailModal } from "./TsunamiDetailModal";
import { TsunamiPanel } from "./TsunamiPanel";

const { advisory, major_warning: majorWarning } = DEMO_TSUNAMI_BULLETINS;
const HOSTILE = "<img src=x onerror=alert(1)>";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function liveStatus(record: TsunamiStatus, errorMessage: string | null = null): TsunamiFeedStatus {
  const fetchedAt = new Date().toISOString();
  return tsunamiFeedStatus(
    {
      dataMode: "live",
      displayedDataMode: "live",
      dummyScenario: "advisory",
      isLoading: false,
      errorMessage,
      lastFetchedAt: fetchedAt,
      lastSuccessfulFetchedAt: fetchedAt,
      nextRefreshAt: null,
    },
    record,
    Date.now(),
  );
}

describe("BreakingTicker", () => {
  it("is a live status coloured by the bulletin's grade, scrolling a long text", () => {
    render(<BreakingTicker tsunami={advisory} earthquakes={[]} worldEarthquake={null} clearedTsunami={null} />);
    const ticker = screen.getByRole("status");
    expect(ticker.className).toBe("breaking-ticker breaking-ticker--tsunami_advisory is-animated");
    expect(ticker.textContent).toBe("津波注意報発表中！対象地域：奄美群島・トカラ列島　海岸から離れてください");
    expect(screen.getByRole("region", { name: "速報テロップ" }).className).toContain("area-ticker");
  });
});

describe("TsunamiPanel", () => {
  it("shows an issued bulletin with its badge, and a failure in the error style", () => {
    render(
      <TsunamiPanel
        tsunami={majorWarning}
        feedStatus={liveStatus(majorWarning, "P2P津波情報 APIがHTTP 503を返しました")}
      />,
    );
    const panel = screen.getByRole("region", { name: "津波情報パネル（最重要）" });
    expect(panel.className).toBe("panel panel--red area-tsunami tsunami-panel--major_tsunami_warning dark-surface");
    const alert = panel.querySelector(".tsunami-alert")!;
    expect(alert.className).toBe("tsunami-alert tsunami-alert--major_tsunami_warning is-issued");
    expect(alert.querySelector(".tsunami-alert__headline")?.textContent).toBe("大津波警報 発表中発表中");
    expect(alert.querySelector(".severity-badge")?.className).toBe(
      "severity-badge severity-badge--major_warning is-compact",
    );
    expect(panel.querySelector(".feed-alert.is-error")?.textContent).toContain("P2P津波情報 APIがHTTP 503を返しました");
  });

  it("offers the detail window while a bulletin is issued, and only then", () => {
    const open = vi.fn();
    const { rerender } = render(<TsunamiPanel tsunami={advisory} feedStatus={null} onOpenDetail={open} />);
    fireEvent.click(screen.getByRole("button", { name: "津波詳細を表示" }));
    expect(open).toHaveBeenCalledTimes(1);
    rerender(<TsunamiPanel tsunami={DEMO_TSUNAMI_BULLETINS.normal} feedStatus={null} onOpenDetail={open} />);
    expect(screen.queryByRole("button", { name: "津波詳細を表示" })).toBeNull();
  });
});

describe("TsunamiDetailModal", () => {
  // The packaged coastline, cut down to one coast.
  const coastline: CoastlineCollection = {
    type: "FeatureCollection",
    features: [
      {
        type: "Feature",
        geometry: {
          type: "LineString",
          coordinates: [
            [141.5, 38.3],
            [141.9, 39.5],
          ],
        },
      },
    ],
  };
  beforeEach(() => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.resolve(new Response(encodeCoastline(coastline)))),
    );
  });

  it("lists the bulletin's details, marks each placeable area, and closes from its button or Escape", async () => {
    const onClose = vi.fn();
    const tsunami: TsunamiStatus = {
      ...majorWarning,
      targetAreas: [...majorWarning.targetAreas, { ...majorWarning.targetAreas[0], areaName: "対象地域不明" }],
    };
    render(
      <TsunamiDetailModal tsunami={tsunami} feedStatus={liveStatus(tsunami)} disclaimerText="免責" onClose={onClose} />,
    );
    const dialog = screen.getByRole("dialog", { name: "津波詳細情報" });
    expect(dialog.querySelector(".tsunami-detail-modal__panel")?.className).toContain(
      "tsunami-detail-modal__panel--major_tsunami_warning",
    );
    const facts = Object.fromEntries(
      Array.from(dialog.querySelectorAll(".tsunami-detail-list__item")).map((item) => [
        item.querySelector("dt")?.textContent,
        item.querySelector("dd")?.textContent,
      ]),
    );
    expect(facts).toMatchObject({
      状態: "大津波警報",
      対象地域: "岩手県・宮城県・対象地域不明",
      第1波到達予想: "10:35頃",
      最大波予想: "10m超",
      取得元: "P2P地震情報 API（津波予報）",
      付加文: majorWarning.summaryText,
    });
    const map = within(dialog).getByRole("region", { name: "津波対象地域マップ" });
    expect(map.querySelectorAll("path.leaflet-interactive")).toHaveLength(2);
    expect(map.textContent).not.toContain("対象地域不明");
    // Japan's outline under the tiles, so the circles sit on a coast when no tile answers.
    await waitFor(() => expect(map.querySelectorAll(".leaflet-tremora-coastline-base-pane path")).toHaveLength(1));
    expect(within(dialog).getByRole("link", { name: "公式情報を確認" }).getAttribute("href")).toBe(
      "https://www.jma.go.jp/bosai/map.html#contents=tsunami",
    );

    fireEvent.click(within(dialog).getByRole("button", { name: "津波詳細を閉じる" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(within(dialog).getByRole("button", { name: "津波詳細を閉じる" }), { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("shows service texts as text, and notes when no area can be placed", () => {
    const tsunami: TsunamiStatus = {
      ...advisory,
      headline: HOSTILE,
      summaryText: HOSTILE,
      targetAreas: [{ ...advisory.targetAreas[0], areaName: "対象地域不明" }],
    };
    render(<TsunamiDetailModal tsunami={tsunami} feedStatus={null} disclaimerText="免責" onClose={() => {}} />);
    const dialog = screen.getByRole("dialog", { name: "津波詳細情報" });
    expect(dialog.querySelector('img[src="x"]')).toBeNull();
    expect(within(dialog).getByRole("heading").textContent).toBe(HOSTILE);
    expect(dialog.querySelector(".tsunami-area-map__note")?.textContent).toBe("対象地域不明");
    expect(dialog.querySelectorAll("path.leaflet-interactive")).toHaveLength(0);
  });
});

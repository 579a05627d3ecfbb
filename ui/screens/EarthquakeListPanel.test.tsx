// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { EarthquakeEvent } from "../model/records";
import { DEMO_EARTHQUAKES } from "../demo/demoData";
import { EarthquakeListPanel } from "./EarthquakeListPanel";

afterEach(cleanup);

function renderList(earthquakes: readonly EarthquakeEvent[], selectedId: string | null = null) {
  const onSelect = vi.fn();
  const view = render(
    <EarthquakeListPanel earthquakes={earthquakes} selectedEarthquakeId={selectedId} onSelectEarthquake={onSelect} />,
  );
  const region = screen.getByRole("region", { name: "最新地震情報（過去地震情報）" });
  const rows = () => Array.from(region.querySelectorAll<HTMLTableRowElement>("tbody tr"));
  return { ...view, region, rows, onSelect };
}

describe("EarthquakeListPanel", () => {
  it("draws one row per event with its nine cells, and marks the selected row", () => {
    const { region, rows } = renderList(DEMO_EARTHQUAKES, DEMO_EARTHQUAKES[1].id);
    expect(region.className).toBe("panel panel--blue area-latest");
    expect(
      within(region)
        .getAllByRole("columnheader")
        .map((cell) => cell.textContent),
    ).toEqual(["種別", "日付", "発生時刻", "震源地", "北緯", "東経", "M", "深さ", "最大震度"]);
    expect(rows()).toHaveLength(5);
    const cells = Array.from(rows()[0].cells).map((cell) => cell.textContent);
    expect(cells[0]).toBe("地震情報");
    expect(cells[1]).toMatch(/^\d\d\/\d\d$/);
    expect(cells[2]).toMatch(/^\d\d:\d\d$/);
    expect(cells.slice(3)).toEqual(["奄美大島北西沖", "28.60°N", "128.70°E", "M6.0", "20km", "震度3"]);
    expect(rows()[0].cells[8].querySelector(".severity-badge")?.className).toBe(
      "severity-badge severity-badge--advisory is-compact",
    );
    expect(rows().map((row) => row.classList.contains("is-selected"))).toEqual([false, true, false, false, false]);
    expect(within(region).getByRole("button", { name: /^表示中/ }).textContent).toBe("表示中 5 件");
    expect(region.textContent).toContain("* は震源地名からの推定座標");
  });

  it("says so across all nine columns when there is nothing to list", () => {
    const { rows, region } = renderList([]);
    expect(rows()).toHaveLength(1);
    expect(rows()[0].cells[0].colSpan).toBe(9);
    expect(rows()[0].textContent).toBe("確定済みまたは履歴扱いの地震情報がありません");
    expect(within(region).getByRole("button", { name: /^表示中/ }).textContent).toBe("表示中 0 件");
  });

  it.each([
    ["a click", (row: HTMLElement) => fireEvent.click(row), true],
    ["Enter", (row: HTMLElement) => fireEvent.keyDown(row, { key: "Enter" }), true],
    ["Space", (row: HTMLElement) => fireEvent.keyDown(row, { key: " " }), true],
    ["another key", (row: HTMLElement) => fireEvent.keyDown(row, { key: "a" }), false],
  ])("%s on a row selects it", (_name, act, selects) => {
    const { rows, onSelect } = renderList(DEMO_EARTHQUAKES);
    const row = rows()[2];
    expect(row.tabIndex).toBe(0);
    act(row);
    expect(onSelect.mock.calls).toEqual(selects ? [[DEMO_EARTHQUAKES[2].id]] : []);
  });

  it("suppresses the page scroll of Space", () => {
    const { rows } = renderList(DEMO_EARTHQUAKES);
    const notCancelled = fireEvent.keyDown(rows()[0], { key: " " });
    expect(notCancelled).toBe(false);
  });

  it("shows a hostile place name as text and keeps repeated ids apart", () => {
    const hostile = {
      ...DEMO_EARTHQUAKES[0],
      hypocenter: { ...DEMO_EARTHQUAKES[0].hypocenter, name: "<img src=x onerror=alert(1)>" },
    };
    const error = vi.spyOn(console, "error");
    const { region, rows } = renderList([hostile, hostile]);
    expect(rows()[0].cells[3].textContent).toBe("<img src=x onerror=alert(1)>");
    expect(region.querySelector("img")).toBeNull();
    expect(error).not.toHaveBeenCalled();
    error.mockRestore();
  });
});

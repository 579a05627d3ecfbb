// The main screen against a fake P2PQuake service and a tile service that
// refuses everything, as an offline machine sees the map.

import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { eventually, resultsDir, useAppSuite, windowCalls, type AppPage } from "./harness";
import { jmaQuakeItem } from "./p2pItems";
import { readConsoleLine } from "../support/consoleRecords";

const HOSTILE_NAME = "<img src=x onerror=alert(1)>";
const TILE_FAILURE = /\/dark_all\//;

const suite = useAppSuite();
const { openApp } = suite;

const now = Date.now();
const minutesAgo = (minutes: number) => now - minutes * 60_000;
const historyItems = [
  jmaQuakeItem({ id: "hist-1", occurredMs: minutesAgo(60), name: "茨城県南部", latitude: 36.1, longitude: 140.1 }),
  jmaQuakeItem({ id: "hist-2", occurredMs: minutesAgo(120), name: "石川県能登地方", latitude: 37.4, longitude: 137.2 }),
  jmaQuakeItem({ id: "hist-3", occurredMs: minutesAgo(180), name: "日向灘", latitude: 31.8, longitude: 131.9 }),
];

function listPlaces(page: Page): Promise<string[]> {
  return page.$$eval(".area-latest tbody tr .earthquake-table__place", (cells) =>
    cells.map((cell) => cell.textContent ?? ""),
  );
}

function detailCard(page: Page, label: string): Promise<string> {
  return page.evaluate((wanted) => {
    const items = Array.from(document.querySelectorAll(".area-detail .detail-list__item"));
    const item = items.find((candidate) => candidate.querySelector("dt")?.textContent === wanted);
    return item?.querySelector("dd")?.textContent ?? "";
  }, label);
}

/** The "[realtime]" records the page has printed so far. */
function realtimeRecords(app: AppPage): { stage: string; eventId: string | null }[] {
  return app.console
    .filter((message) => message.text().startsWith("[realtime] {"))
    .map((message) => readConsoleLine(message.text())[1] as { stage: string; eventId: string | null });
}

/** Two animation frames: whatever the last published list caused has been drawn. */
function nextPaint(page: Page): Promise<void> {
  return page.evaluate(
    () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))),
  );
}

const EXPANDED = ["window_set_min_size 1280x800", "window_set_size 1480x920"];
const COLLAPSED = ["window_set_min_size 720x760", "window_set_size 760x920"];

describe("main screen", () => {
  it("starts live with an empty list, then the first history fills every place of the layout", async () => {
    suite.service.holdHistory();
    const app = await openApp();
    const { page } = app;
    // Nothing received yet: no invented earthquakes, a plain empty state.
    await eventually(() => page.locator(".area-latest .earthquake-table__empty").textContent()).toBe(
      "確定済みまたは履歴扱いの地震情報がありません",
    );
    expect(await listPlaces(page)).toEqual([]);
    expect(await page.locator(".area-detail .detail-empty").textContent()).toBe("表示できる地震情報がありません。");

    suite.service.setHistory(historyItems);
    suite.service.releaseHistory();
    await eventually(() => listPlaces(page)).toEqual(["茨城県南部", "石川県能登地方", "日向灘"]);
    expect(await detailCard(page, "震源地")).toBe("茨城県南部");
    await eventually(() => page.locator(".area-map .map-callout").textContent()).toContain("茨城県南部");

    const regions = await page.$$eval(".dashboard-column", (columns) =>
      columns.map((column) => [
        column.getAttribute("aria-label"),
        Array.from(column.children)
          .filter((child) => child.matches("section.panel"))
          .map((child) => child.getAttribute("aria-label")),
      ]),
    );
    expect(regions).toEqual([
      ["国内地震確認エリア", ["日本地図（震度・震源表示）", "速報テロップ", "情報詳細", "公式情報リンク"]],
      [
        "速報・警報・海外情報エリア",
        ["最新地震情報（過去地震情報）", "津波情報パネル（最重要）", "海外地震情報（USGS）"],
      ],
    ]);
    expect(await page.getAttribute(".app-shell", "class")).toBe("app-shell app-shell--normal character-style-sakura");
    expect(await page.locator(".header-metric--compact").textContent()).toBe("通知ON");

    // One request to the host serves the diagnostic line and the root.
    await eventually(() => app.console.some((message) => message.text().startsWith("[startup-test]"))).toBe(true);
    expect(app.host.callsOf("startup_test_scenario")).toHaveLength(1);
    await eventually(() => windowCalls(app)).toEqual(EXPANDED);

    await page.getByRole("button", { name: "設定" }).click();

    const drawer = page.getByRole("complementary", { name: "システム状態・通知設定" });
    await eventually(() => drawer.isVisible()).toBe(true);
    expect(await drawer.getByRole("region", { name: "システム状態・通知設定" }).count()).toBe(1);
    await page.getByRole("button", { name: "設定を閉じる" }).click();
    // Closed, the drawer leaves the accessibility tree, so it is found by its class.
    await eventually(() => page.getAttribute(".settings-drawer", "aria-hidden")).toBe("true");
    await eventually(() => page.locator(".settings-drawer").isVisible()).toBe(false);

    expect(await page.evaluate(() => document.scrollingElement!.scrollHeight <= window.innerHeight)).toBe(true);
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("shows a pushed report in the detail panel, on the map and at the top of the list at once, selected", async () => {
    suite.service.setHistory(historyItems.slice(0, 2));
    const app = await openApp();
    const { page } = app;
    await eventually(() => listPlaces(page)).toEqual(["茨城県南部", "石川県能登地方"]);
    await suite.service.waitForClients(1);
    await eventually(() => page.locator(".app-header .status-badge").textContent()).toBe("監視中");

    await page.evaluate((name) => {
      const seen: Record<string, number> = {};
      (window as unknown as { __seen: Record<string, number> }).__seen = seen;
      const check = () => {
        if (!seen.detail && document.querySelector(".area-detail .detail-list")?.textContent?.includes(name))
          seen.detail = Date.now();
        if (!seen.map && document.querySelector(".area-map .map-callout")?.textContent?.includes(name))
          seen.map = Date.now();
      };
      new MutationObserver(check).observe(document.body, { subtree: true, childList: true, characterData: true });
    }, "千葉県北西部");

    const pushedAt = Date.now();
    suite.service.push(
      jmaQuakeItem({
        id: "ws-1",
        occurredMs: minutesAgo(1),
        name: "千葉県北西部",
        latitude: 35.7,
        longitude: 140.1,
        maxScale: 40,
      }),
      {
        history: false,
      },
    );
    await page.waitForFunction(() => {
      const seen = (window as unknown as { __seen: Record<string, number> }).__seen;
      return seen.detail && seen.map;
    });
    const seen = await page.evaluate(() => (window as unknown as { __seen: Record<string, number> }).__seen);
    const latency = { detailMs: seen.detail - pushedAt, mapMs: seen.map - pushedAt };
    console.log(`[realtime] push → screen: detail ${latency.detailMs} ms, map ${latency.mapMs} ms`);
    // The figures above are for review. The loose bound only catches a push that waits for
    // something (a refill, a timer) before it is drawn; a loaded CI machine is slow.
    expect(Math.max(latency.detailMs, latency.mapMs)).toBeLessThan(5000);

    expect(await detailCard(page, "受信")).toBe("WebSocket / code 551");
    await eventually(() => listPlaces(page)).toEqual(["千葉県北西部", "茨城県南部", "石川県能登地方"]);
    expect(await page.locator(".area-latest tr.is-selected .earthquake-table__place").textContent()).toBe(
      "千葉県北西部",
    );
    expect(await page.locator(".area-map .leaflet-marker-icon").count()).toBe(1);

    await expect
      .poll(async () =>
        realtimeRecords(app)
          .filter((record) => record.eventId === "ws-1")
          .map((record) => record.stage),
      )
      .toEqual(expect.arrayContaining(["realtime-detail-reflected", "realtime-map-reflected"]));
    expect(app.host.testLog).toEqual([]);
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("keeps every live report of the day selectable in the list, once each, through a later refill", async () => {
    suite.service.setHistory(historyItems.slice(0, 1));
    const app = await openApp();
    const { page } = app;
    await eventually(() => listPlaces(page)).toEqual(["茨城県南部"]);
    await suite.service.waitForClients(1);

    // Two reports a minute apart, as a morning brings them; the service's history holds them too.
    suite.service.push(
      jmaQuakeItem({ id: "live-1", occurredMs: minutesAgo(3), name: "岩手県沖", latitude: 39.8, longitude: 142.2 }),
    );
    await eventually(() => listPlaces(page)).toEqual(["岩手県沖", "茨城県南部"]);
    suite.service.push(
      jmaQuakeItem({
        id: "live-2",
        occurredMs: minutesAgo(2),
        name: "宮城県沖",
        latitude: 38.3,
        longitude: 142.0,
        magnitude: 6.8,
        maxScale: 55,
      }),
    );
    await eventually(() => listPlaces(page)).toEqual(["宮城県沖", "岩手県沖", "茨城県南部"]);
    expect(await detailCard(page, "震源地")).toBe("宮城県沖");

    // The earlier live report can be picked again.
    await page.locator(".area-latest tbody tr").nth(1).click();
    await eventually(() => detailCard(page, "震源地")).toBe("岩手県沖");

    // The connection drops; the refill after the reconnect reads the same reports from the history.
    const historyReads = suite.service.requests.filter((request) => request.kind === "history").length;
    suite.service.dropConnections();
    await eventually(
      () => suite.service.requests.filter((request) => request.kind === "history").length,
    ).toBeGreaterThan(historyReads);
    await suite.service.waitForClients(1);
    await nextPaint(page);
    expect(await listPlaces(page)).toEqual(["宮城県沖", "岩手県沖", "茨城県南部"]);
    expect(await detailCard(page, "震源地")).toBe("岩手県沖");
    await page.locator(".area-latest").screenshot({ path: join(resultsDir, "list-live-reports.png") });
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("keeps the row the user picked until a new top record arrives", async () => {
    suite.service.setHistory(historyItems);
    const app = await openApp();
    const { page } = app;
    await eventually(() => listPlaces(page)).toEqual(["茨城県南部", "石川県能登地方", "日向灘"]);
    await suite.service.waitForClients(1);
    const selectedPlace = () => page.locator(".area-latest tr.is-selected .earthquake-table__place").textContent();
    expect(await selectedPlace()).toBe("茨城県南部");

    await page.locator(".area-latest tbody tr").nth(2).click();
    await eventually(selectedPlace).toBe("日向灘");
    expect(await detailCard(page, "震源地")).toBe("日向灘");
    // Read down the detail box (made short so that it scrolls); the next event opens at its top.
    const detailBox = page.locator(".area-detail .detail-content");
    const detailScroll = () => detailBox.evaluate((box) => box.scrollTop);
    await detailBox.evaluate((box) => {
      box.style.height = "60px";
      box.style.flex = "none";
      box.scrollTop = box.scrollHeight;
    });
    await eventually(detailScroll).toBeGreaterThan(0);

    // An older report below the top changes the shown list but not its top.
    suite.service.push(
      jmaQuakeItem({ id: "ws-older", occurredMs: minutesAgo(150), name: "福島県沖", latitude: 37.5, longitude: 141.5 }),
      {
        history: false,
      },
    );
    await eventually(() => realtimeRecords(app).some((record) => record.eventId === "ws-older")).toBe(true);
    await nextPaint(page);
    expect(await selectedPlace()).toBe("日向灘");
    expect(await detailCard(page, "震源地")).toBe("日向灘");

    // Keyboard selection works the same way.
    await page.locator(".area-latest tbody tr").nth(1).focus();
    await page.keyboard.press("Enter");
    await eventually(selectedPlace).toBe("石川県能登地方");
    await eventually(detailScroll).toBe(0);

    suite.service.push(
      jmaQuakeItem({
        id: "ws-newest",
        occurredMs: minutesAgo(2),
        name: "長野県北部",
        latitude: 36.7,
        longitude: 138.0,
      }),
      {
        history: false,
      },
    );
    await eventually(() => detailCard(page, "震源地")).toBe("長野県北部");
    expect(await selectedPlace()).toBe("長野県北部");
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("flashes red for a new large earthquake at the top, over everything and transparent to the mouse", async () => {
    suite.service.setHistory(historyItems.slice(0, 1));
    const app = await openApp();
    const { page } = app;
    await eventually(() => listPlaces(page)).toEqual(["茨城県南部"]);
    await suite.service.waitForClients(1);
    expect(await page.locator(".magnitude-alert-flash").count()).toBe(0);
    // The flash lasts 2.6 s, which a slow machine can spend between two polls: its
    // style is read by the page itself, the moment it is added.
    await page.evaluate(() => {
      const seen = new Promise<Record<string, string>>((resolve) => {
        const observer = new MutationObserver(() => {
          const element = document.querySelector(".magnitude-alert-flash");
          if (!element) return;
          observer.disconnect();
          const style = getComputedStyle(element);
          resolve({
            shell: document.querySelector(".app-shell")?.className ?? "",
            position: style.position,
            pointerEvents: style.pointerEvents,
            animation: style.animationName,
            duration: style.animationDuration,
          });
        });
        observer.observe(document.body, { childList: true, subtree: true });
      });
      (window as unknown as { flashSeen: typeof seen }).flashSeen = seen;
    });

    suite.service.push(
      jmaQuakeItem({
        id: "ws-large",
        occurredMs: minutesAgo(1),
        name: "三陸沖",
        latitude: 38.9,
        longitude: 143.2,
        magnitude: 6.4,
      }),
      {
        history: false,
      },
    );
    const { shell, ...overlay } = await page.evaluate(
      () => (window as unknown as { flashSeen: Promise<Record<string, string>> }).flashSeen,
    );
    expect(shell).toContain("is-magnitude-alert-flashing");
    expect(overlay).toEqual({
      position: "fixed",
      pointerEvents: "none",
      animation: "magnitude-alert-flash",
      duration: "2.6s",
    });
    await eventually(() => page.locator(".magnitude-alert-flash").count()).toBe(0);
    expect(await page.getAttribute(".app-shell", "class")).not.toContain("is-magnitude-alert-flashing");
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("collapses the assist column with the toggle and resizes the window minimum first", async () => {
    suite.service.holdHistory();
    const app = await openApp();
    const { page } = app;
    await eventually(() => windowCalls(app)).toEqual(EXPANDED);

    const toggle = page.locator(".assist-toggle");
    expect(await toggle.getAttribute("aria-expanded")).toBe("true");
    expect(await toggle.textContent()).toBe("◀補助情報を閉じる");
    await toggle.click();

    await eventually(() => windowCalls(app)).toEqual([...EXPANDED, ...COLLAPSED]);
    expect(await page.locator(".dashboard-column--right").isHidden()).toBe(true);
    expect(await page.getAttribute(".dashboard-grid", "class")).toBe("dashboard-grid is-assist-collapsed");
    expect(await page.getAttribute(".app-shell", "class")).toContain("is-assist-collapsed-shell");
    expect(await toggle.getAttribute("aria-expanded")).toBe("false");
    expect(await toggle.textContent()).toBe("▶補助情報を開く");
    expect(await page.evaluate(() => localStorage.getItem("tremora.ui.rightAssistPanelCollapsed"))).toBe("true");

    // The strip is 42 wide and the shell at most 760.
    const box = await toggle.boundingBox();
    expect(box?.width).toBe(42);
    expect((await page.locator(".app-shell").boundingBox())?.width).toBe(760);

    await toggle.click();
    await eventually(() => windowCalls(app)).toEqual([...EXPANDED, ...COLLAPSED, ...EXPANDED]);
    expect(await page.locator(".dashboard-column--right").isVisible()).toBe(true);
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("shows a hostile place name as text in the list, the detail panel and the map popup, and runs nothing", async () => {
    suite.service.setHistory([
      jmaQuakeItem({
        id: "hostile-history",
        occurredMs: minutesAgo(30),
        name: HOSTILE_NAME,
        latitude: 35.0,
        longitude: 139.0,
      }),
      ...historyItems,
    ]);
    const app = await openApp();
    const { page } = app;
    const dialogs: string[] = [];
    page.on("dialog", (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    await eventually(() => listPlaces(page)).toContain(HOSTILE_NAME);
    expect(await detailCard(page, "震源地")).toBe(HOSTILE_NAME);

    await suite.service.waitForClients(1);
    suite.service.push(
      jmaQuakeItem({
        id: "hostile-ws",
        occurredMs: minutesAgo(1),
        name: `${HOSTILE_NAME}沖`,
        latitude: 34.0,
        longitude: 139.5,
      }),
      {
        history: false,
      },
    );
    await eventually(() => detailCard(page, "震源地")).toBe(`${HOSTILE_NAME}沖`);
    expect(await page.locator(".area-map .map-callout strong").textContent()).toBe(`${HOSTILE_NAME}沖`);

    await page.locator(".area-map .leaflet-marker-icon").click();
    const popup = page.locator(".area-map .leaflet-popup-content strong");
    await eventually(() => popup.textContent()).toBe(`${HOSTILE_NAME}沖`);

    // No element was made from the name, so there is no handler that could run.
    await nextPaint(page);
    expect(await page.locator('img[src="x"]').count()).toBe(0);
    expect(await page.locator(".area-latest img, .area-detail img, .map-callout img, .leaflet-popup img").count()).toBe(
      0,
    );
    expect(dialogs).toEqual([]);
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  // Expected panel sizes: rows sized by vh within their bounds, the map and the
  // overseas panel taking the rest, columns sharing the width 0.95 / 1.05.
  it.each([
    {
      shot: "main-screen-sakura.png",
      style: "sakura",
      collapsed: false,
      viewport: { width: 1480, height: 920 },
      // Wider than 1380: grid = height − 78, gap 8.
      sizes: {
        grid: 842,
        map: 486,
        ticker: 34,
        detail: 221,
        links: 77,
        list: 189,
        tsunami: 124,
        world: 513,
        left: 690,
        right: 762,
      },
    },
    {
      shot: "main-screen-black.png",
      style: "black",
      collapsed: false,
      viewport: { width: 1480, height: 920 },
      sizes: {
        grid: 842,
        map: 486,
        ticker: 34,
        detail: 221,
        links: 77,
        list: 189,
        tsunami: 124,
        world: 513,
        left: 690,
        right: 762,
      },
    },
    {
      shot: "main-screen-sakura-collapsed.png",
      style: "sakura",
      collapsed: true,
      viewport: { width: 760, height: 920 },
      // Narrow: grid = height − 76, gap 7; the collapsed left rows; the 42-wide strip.
      sizes: {
        grid: 844,
        map: 491,
        ticker: 34,
        detail: 221,
        links: 77,
        list: 0,
        tsunami: 0,
        world: 0,
        left: 691,
        right: 0,
      },
    },
    {
      shot: "main-screen-black-minimum.png",
      style: "black",
      collapsed: false,
      viewport: { width: 1280, height: 800 },
      // The expanded minimum window: narrow rows 30, 176, 72 and 160, 104.
      sizes: {
        grid: 724,
        map: 425,
        ticker: 30,
        detail: 176,
        links: 72,
        list: 160,
        tsunami: 104,
        world: 446,
        left: 595,
        right: 658,
      },
    },
  ])(
    "lays out $shot with the expected panel sizes; screenshot for review",
    async ({ shot, style, collapsed, viewport, sizes }) => {
      suite.service.setHistory(historyItems);
      const app = await openApp({ viewport });
      const { page } = app;
      await page.evaluate(
        ([characterStyle, collapsedFlag]) => {
          localStorage.setItem("tremora:settings", JSON.stringify({ version: 3, display: { characterStyle } }));
          localStorage.setItem("tremora.ui.rightAssistPanelCollapsed", collapsedFlag);
        },
        [style, String(collapsed)] as const,
      );
      await page.reload();
      await eventually(() => listPlaces(page)).toHaveLength(historyItems.length);
      await eventually(() => page.getAttribute(".app-shell", "class")).toContain(`character-style-${style}`);

      const measured = await page.evaluate(() => {
        const box = (selector: string) => document.querySelector(selector)?.getBoundingClientRect();
        const height = (selector: string) => Math.round(box(selector)?.height ?? -1);
        const width = (selector: string) => Math.round(box(selector)?.width ?? -1);
        return {
          grid: height(".dashboard-grid"),
          map: height(".area-map"),
          ticker: height(".area-ticker"),
          detail: height(".area-detail"),
          links: height(".area-links"),
          list: height(".area-latest"),
          tsunami: height(".area-tsunami"),
          world: height(".area-world"),
          left: width(".dashboard-column--left"),
          right: width(".dashboard-column--right"),
        };
      });
      expect(measured).toEqual(sizes);
      expect(await page.evaluate(() => document.scrollingElement!.scrollHeight <= window.innerHeight)).toBe(true);

      // Animations and the clock are left as they are; the review is about layout.
      await page.screenshot({ path: join(resultsDir, shot) });
      expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
    },
  );
});

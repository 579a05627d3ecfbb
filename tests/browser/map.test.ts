import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { loadP2PQuakeFixture, startFakeP2PQuakeServer, type FakeP2PQuakeServer } from "../fakes/p2pquakeServer.mjs";
import {
  eventually,
  launchBrowser,
  openAppPage,
  startRefusingTileServer,
  startStaticServer,
  type StaticServer,
} from "./harness";
import { jmaQuakeItem, serviceTime } from "./p2pItems";

/** A real 551 item with its place name replaced. */
function reportNamed(name: string): unknown {
  const [, , template] = loadP2PQuakeFixture("p2pquake-551-issue-types-7items.json") as Record<string, any>[];
  const time = serviceTime(Date.now() - 5_000);
  return {
    ...template,
    id: "map-test-hostile-name",
    time: `${time}.000`,
    issue: { ...template.issue, time },
    earthquake: { ...template.earthquake, time, hypocenter: { ...template.earthquake.hypocenter, name } },
  };
}

describe("Japanese map in the packaged page", () => {
  let server: StaticServer;
  let browser: Browser;
  let p2pquake: FakeP2PQuakeServer;
  let tiles: Awaited<ReturnType<typeof startRefusingTileServer>>;

  beforeAll(async () => {
    server = await startStaticServer();
    browser = await launchBrowser();
    p2pquake = await startFakeP2PQuakeServer({ history: [] });
    tiles = await startRefusingTileServer();
  });
  afterAll(async () => {
    await browser?.close();
    await tiles?.close();
    await p2pquake?.close();
    await server?.close();
  });

  const open = () =>
    openAppPage(browser, server.url, {
      endpoints: { p2pquakeApi: p2pquake.apiBase, p2pquakeWs: p2pquake.wsUrl, tiles: tiles.template },
    });

  it("keeps the earthquake marker and says so when the tile service refuses", async () => {
    p2pquake.setHistory([
      jmaQuakeItem({ id: "map-test-miyagi", occurredMs: Date.now() - 600_000, name: "宮城県沖", latitude: 38.3 }),
    ]);
    const { page } = await open();
    const note = page.locator(".area-map .map-tile-failure");
    await note.waitFor();
    expect(await note.textContent()).toBe("地図タイルを読み込めません。震源情報のみ表示しています。");
    expect(tiles.requests.length).toBeGreaterThan(0);
    expect(await page.locator(".quake-map-marker.is-selected").isVisible()).toBe(true);
    expect(await page.getByRole("group", { name: "P波S波到達円の推定表示" }).isVisible()).toBe(true);
    await page.context().close();
  });

  it("draws Japan's coastline under the refused tiles and credits GSI", async () => {
    // No earthquake to focus: the map stays on the whole of Japan.
    p2pquake.setHistory([]);
    const app = await open();
    const { page } = app;
    await page.locator(".area-map .map-tile-failure").waitFor();
    const base = page.locator(".leaflet-tremora-coastline-base-pane path");
    await eventually(() => base.count()).toBe(1);
    // The whole outline at the overview zoom: hundreds of coasts in one path.
    const subPaths = await base.evaluate((path) => (path.getAttribute("d") ?? "").split("M").length - 1);
    expect(subPaths).toBeGreaterThan(300);
    const box = await base.boundingBox();
    expect(box!.width).toBeGreaterThan(200);
    expect(await page.locator(".area-map .leaflet-control-attribution").textContent()).toContain(
      "「地球地図日本」（国土地理院）を加工して作成",
    );
    expect(app.console.filter((message) => message.text().includes("[tsunami-coastline]"))).toEqual([]);
    await page.context().close();
  });

  it("shows a hostile place name as text in the popup and runs nothing", async () => {
    const app = await open();
    const { page } = app;
    const dialogs: string[] = [];
    page.on("dialog", (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    await p2pquake.waitForClients(1);
    const name = '<img src="x" onerror="window.__mapInjected = 1">';
    p2pquake.push(reportNamed(name));

    const callout = page.locator(".map-callout strong");
    await expect.poll(() => callout.textContent()).toBe(name);
    await page.locator(".quake-map-marker.is-selected").click();
    const popupTitle = page.locator(".leaflet-popup-content strong");
    await expect.poll(() => popupTitle.textContent()).toBe(name);

    expect(await page.evaluate(() => (window as { __mapInjected?: number }).__mapInjected)).toBeUndefined();
    expect(await page.locator('img[src="x"]').count()).toBe(0);
    expect(dialogs).toEqual([]);
    await page.context().close();
  });
});

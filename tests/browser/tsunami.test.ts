// The tsunami bulletin on the main screen against the fake P2PQuake service:
// the panel, the ticker, the detail window and the cleared notice, with the
// page's clock under the test's control so that the next poll comes at once.

import { createServer } from "node:net";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { eventually, resultsDir, useAppSuite } from "./harness";
import { jmaQuakeItem, tsunamiItem } from "./p2pItems";

const TILE_FAILURE = /\/dark_all\//;
const POLL_MS = 30_000;

const suite = useAppSuite({ controllableClock: true });
const { openApp } = suite;

/** A port on which nothing listens: the service is down. */
async function deadPort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as { port: number };
  await new Promise((done) => server.close(done));
  return port;
}

const issuedMs = Date.now() - 5 * 60_000;
const MAJOR_AREAS = [
  ["岩手県", "MajorWarning"],
  ["宮城県", "MajorWarning"],
  ["福島県", "Warning"],
  ["青森県太平洋沿岸", "Warning"],
  ["茨城県", "Watch"],
  ["千葉県九十九里・外房", "Watch"],
  ["北海道太平洋沿岸東部", "Watch"],
] as const;
const majorWarning = tsunamiItem({ id: "tsunami-major", issuedMs, areas: MAJOR_AREAS });
// The service sends a cancellation with an empty area list.
const cancellation = tsunamiItem({ id: "tsunami-cancel", issuedMs: issuedMs + 3_600_000, areas: [], cancelled: true });

const tsunamiRequests = () =>
  suite.service.requests.filter((request) => request.kind === "history" && request.query?.codes.includes("552"));

function panelText(page: Page, selector: string): Promise<string> {
  return page.locator(`.area-tsunami ${selector}`).innerText();
}

function tickerText(page: Page): Promise<string> {
  return page.locator(".breaking-ticker__text").innerText();
}

/** Moves the page's clock to the next poll and waits until that poll has reached the suite.service. */
async function nextPoll(page: Page): Promise<void> {
  const before = tsunamiRequests().length;
  await page.clock.fastForward(POLL_MS);
  await eventually(() => tsunamiRequests().length).toBeGreaterThan(before);
}

/** Where the Japanese map is looking: are the warned coasts all in its frame, how far is the marker from its centre. */
function mapView(
  page: Page,
): Promise<{ coastCount: number; coastsInFrame: boolean; markerFromCentrePx: number | null }> {
  return page.evaluate(() => {
    const frame = document.querySelector(".area-map .japan-map__frame")!.getBoundingClientRect();
    const coasts = Array.from(document.querySelectorAll(".area-map .leaflet-overlay-pane path"))
      .map((path) => path.getBoundingClientRect())
      .filter((box) => box.width > 0 || box.height > 0);
    const inFrame = (box: DOMRect) =>
      box.left >= frame.left - 1 &&
      box.right <= frame.right + 1 &&
      box.top >= frame.top - 1 &&
      box.bottom <= frame.bottom + 1;
    const marker = document.querySelector(".area-map .leaflet-marker-icon")?.getBoundingClientRect();
    const centre = { x: frame.left + frame.width / 2, y: frame.top + frame.height / 2 };
    return {
      coastCount: coasts.length,
      coastsInFrame: coasts.length > 0 && coasts.every(inFrame),
      markerFromCentrePx: marker
        ? Math.round(Math.hypot(marker.left + marker.width / 2 - centre.x, marker.top + marker.height / 2 - centre.y))
        : null,
    };
  });
}

describe("tsunami bulletin on the main screen", () => {
  it("frames the warned coasts when a new bulletin arrives, not for one in force at start, until a row is picked", async () => {
    const quake = jmaQuakeItem({
      id: "quake-hyuganada",
      occurredMs: Date.now() - 20 * 60_000,
      name: "日向灘",
      latitude: 31.8,
      longitude: 131.9,
    });
    const inForce = tsunamiItem({ id: "tsunami-in-force", issuedMs: issuedMs - 60_000, areas: [["岩手県", "Watch"]] });
    suite.service.setHistory([inForce, quake]);
    const app = await openApp();
    const { page } = app;
    await eventually(() => panelText(page, ".tsunami-alert__title")).toBe("津波注意報 発表中");
    // What is in force at start leaves the map on the earthquake.
    await eventually(async () => (await mapView(page)).markerFromCentrePx).toBeLessThan(4);
    expect((await mapView(page)).coastsInFrame).toBe(false);

    suite.service.setHistory([majorWarning, inForce, quake]);
    await nextPoll(page);
    await eventually(async () => (await mapView(page)).coastsInFrame).toBe(true);
    const framed = await mapView(page);
    expect(framed.coastCount).toBeGreaterThanOrEqual(MAJOR_AREAS.length);
    expect(framed.markerFromCentrePx === null || framed.markerFromCentrePx > 100).toBe(true);
    await page.getByRole("button", { name: "津波詳細を閉じる" }).click();
    await page.screenshot({ path: join(resultsDir, "main-screen-new-warning-coasts.png") });

    // The next poll brings the same bulletin: the coasts stay framed.
    await nextPoll(page);
    expect((await mapView(page)).coastsInFrame).toBe(true);

    // Picking the earthquake brings the map back to it; the coasts stay drawn.
    await page.locator(".area-latest tbody tr").first().click();
    await eventually(async () => (await mapView(page)).markerFromCentrePx).toBeLessThan(4);
    expect(await page.locator(".area-map .leaflet-overlay-pane path").count()).toBeGreaterThan(0);
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("shows a new major warning within one poll, opens the detail window once, and notes the clearance", async () => {
    const app = await openApp();
    const { page } = app;
    await eventually(() => panelText(page, ".tsunami-alert__title")).toBe("津波情報は発令されておりません");
    expect(await page.locator(".tsunami-detail-modal").count()).toBe(0);

    suite.service.setHistory([majorWarning]);
    await nextPoll(page);
    await eventually(() => panelText(page, ".tsunami-alert__title")).toBe("大津波警報 発表中");
    expect(await page.getAttribute(".area-tsunami", "class")).toContain("tsunami-panel--major_tsunami_warning");
    expect(await page.getAttribute(".area-tsunami .tsunami-alert", "class")).toContain("is-issued");
    expect(await tickerText(page)).toBe(
      "大津波警報発表中！対象地域：岩手県・宮城県・福島県・青森県太平洋沿岸・茨城県 ほか2地域　ただちに命を守る行動を取ってください",
    );
    expect(await page.getAttribute(".breaking-ticker", "class")).toBe(
      "breaking-ticker breaking-ticker--major_tsunami_warning is-animated",
    );
    expect(await page.locator(".assist-toggle").innerText()).toContain("津波");

    const dialog = page.getByRole("dialog", { name: "津波詳細情報" });
    await eventually(() => dialog.isVisible()).toBe(true);
    expect(await dialog.getByRole("heading").innerText()).toBe("大津波警報 発表中");
    expect(await dialog.locator(".leaflet-overlay-pane path.leaflet-interactive").count()).toBe(MAJOR_AREAS.length);
    await dialog.locator(".tsunami-area-map").screenshot({ path: join(resultsDir, "tsunami-area-map.png") });
    await page.screenshot({ path: join(resultsDir, "tsunami-detail-window.png") });

    await dialog.getByRole("button", { name: "津波詳細を閉じる" }).click();
    await eventually(() => dialog.count()).toBe(0);
    await page.screenshot({ path: join(resultsDir, "main-screen-major-tsunami-warning.png") });

    // The same bulletin polled again does not open the window again.
    await nextPoll(page);
    await eventually(() => page.locator(".tsunami-alert__title").innerText()).toBe("大津波警報 発表中");
    expect(await dialog.count()).toBe(0);

    suite.service.setHistory([cancellation, majorWarning]);
    await nextPoll(page);
    await eventually(() => tickerText(page)).toBe(
      "津波注意報・警報解除：岩手県・宮城県・福島県・青森県太平洋沿岸・茨城県 ほか2地域　最新の公式情報を確認してください",
    );
    expect(await panelText(page, ".tsunami-alert__title")).toBe("津波情報は発令されておりません");
    expect(await panelText(page, ".severity-badge")).toBe("解除");
    expect(await page.locator(".assist-toggle").innerText()).not.toContain("津波");
    expect(await dialog.count()).toBe(0);
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("shows no advisory while the service is down, and says why", async () => {
    const port = await deadPort();
    const app = await openApp({
      endpoints: {
        p2pquakeApi: `http://127.0.0.1:${port}`,
        p2pquakeWs: `ws://127.0.0.1:${port}/v2/ws`,
        tiles: suite.tiles.template,
      },
    });
    const { page } = app;
    await eventually(() => panelText(page, ".tsunami-alert__title")).toBe("津波情報を取得できません");
    expect(await panelText(page, ".feed-alert.is-error")).toBe("津波情報の取得元に接続できません");
    expect(await panelText(page, ".tsunami-panel__footer")).toMatch(/^最終取得試行 \d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d$/);
    expect(await page.locator(".area-tsunami .is-issued, .area-tsunami .severity-badge").count()).toBe(0);
    expect(await page.locator(".assist-toggle").innerText()).not.toContain("津波");
    await page.locator(".area-tsunami").screenshot({ path: join(resultsDir, "tsunami-panel-service-down.png") });

    // A retry keeps saying why; nothing demo-made turns up.
    await page.clock.fastForward(POLL_MS);
    await eventually(() => panelText(page, ".tsunami-alert__title")).toBe("津波情報を取得できません");
    expect(await page.locator(".tsunami-detail-modal").count()).toBe(0);
    expect(await page.locator("body").innerText()).not.toContain("津波注意報 発表中");
    expect(await tickerText(page)).not.toMatch(/津波注意報|発表中の津波警報・注意報はありません/);
    expect(
      app.unexpectedErrors([
        TILE_FAILURE,
        /ERR_CONNECTION_REFUSED/,
        /WebSocket connection to .* failed/,
        /^\[p2pquake-history-error\]/,
      ]),
    ).toEqual([]);
  });
});

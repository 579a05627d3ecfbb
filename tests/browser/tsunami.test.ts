// The tsunami bulletin on the main screen against the fake P2PQuake service:
// the panel, the ticker, the detail window and the cleared notice, with the
// page's clock under the test's control so that the next poll comes at once.

import { createServer } from "node:net";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { eventually, resultsDir, useAppSuite } from "./harness";
import { tsunamiItem } from "./p2pItems";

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

describe("tsunami bulletin on the main screen", () => {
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

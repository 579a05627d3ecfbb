// The settings drawer in the page against the fake P2PQuake service and a fake
// address search on 127.0.0.1: the home form end to end, the live status rows,
// the keyboard, and preferences surviving a reload.

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startFakeGeocoderServer, type FakeGeocoderServer } from "../fakes/geocoderServer.mjs";
import { eventually, useAppSuite, type AppPage } from "./harness";
import { jmaQuakeItem } from "./p2pItems";

const TILE_FAILURE = /\/dark_all\//;
const NOT_FOUND = "住所から緯度経度を取得できませんでした。住所を確認してください。";
const LIGHTHOUSE = "nominatim-jsonv2-search-nojimazaki-lighthouse.json";

const suite = useAppSuite();
let geocoder: FakeGeocoderServer;

beforeAll(async () => {
  geocoder = await startFakeGeocoderServer();
});

afterAll(async () => {
  await geocoder?.close();
});

const now = Date.now();
const minutesAgo = (minutes: number) => now - minutes * 60_000;
const HISTORY = [
  jmaQuakeItem({
    id: "hist-1",
    occurredMs: minutesAgo(60),
    name: "千葉県南部",
    latitude: 35.0,
    longitude: 140.0,
    magnitude: 5.5,
  }),
];

async function openWithDrawer(): Promise<AppPage> {
  suite.service.setHistory(HISTORY);
  const app = await suite.openApp({
    endpoints: {
      p2pquakeApi: suite.service.apiBase,
      p2pquakeWs: suite.service.wsUrl,
      usgs: suite.usgs.baseUrl,
      tiles: suite.tiles.template,
      geocoder: geocoder.baseUrl,
    },
  });
  await app.page.getByRole("button", { name: "設定" }).click();
  await eventually(() => drawer(app.page).isVisible()).toBe(true);
  return app;
}

const drawer = (page: Page) => page.locator(".settings-drawer");
const formField = (page: Page, name: string) => drawer(page).getByLabel(name, { exact: true });
const button = (page: Page, name: string) => drawer(page).getByRole("button", { name, exact: true });
const formMessage = (page: Page) => drawer(page).locator(".home-form__message").textContent();

function statusRow(page: Page, label: string): Promise<string> {
  return page.evaluate((wanted) => {
    const rows = Array.from(document.querySelectorAll(".system-status-list__row"));
    const row = rows.find((candidate) => candidate.querySelector("dt")?.textContent === wanted);
    return row?.querySelector("dd")?.textContent ?? "(no row)";
  }, label);
}

function warnings(app: AppPage, prefix: string): string[] {
  return app.console.filter((message) => message.text().startsWith(prefix)).map((message) => message.text());
}

async function search(page: Page, address: string) {
  // The button rests for 2 s after the previous search.
  await eventually(() => button(page, "住所から取得").isEnabled()).toBe(true);
  await formField(page, "住所").fill(address);
  await button(page, "住所から取得").click();
}

describe("home form", () => {
  it("finds an address, saves the point for the map and the estimate, and clears it", async () => {
    geocoder.serveFixture(LIGHTHOUSE);
    const app = await openWithDrawer();
    const { page } = app;
    await eventually(() => page.locator(".area-detail").textContent()).toContain("千葉県南部");
    const before = geocoder.requests.length;

    await search(page, "野島埼灯台");
    await eventually(() => formField(page, "緯度").inputValue()).toBe("34.901730");
    expect(await formField(page, "経度").inputValue()).toBe("139.888385");
    expect(await formField(page, "名称").inputValue()).toBe("野島埼灯台");
    expect(geocoder.requests.slice(before)).toEqual([
      expect.objectContaining({
        path: "/search",
        query: `format=json&q=${encodeURIComponent("野島埼灯台")}&limit=1&countrycodes=jp`,
        accept: "application/json",
        acceptLanguage: "ja",
      }),
    ]);
    // Found, but nothing is stored before 保存.
    expect(await page.locator(".area-map .home-overlay").count()).toBe(0);
    expect(await button(page, "住所から取得").isDisabled()).toBe(true);

    await button(page, "保存").click();
    await eventually(() => drawer(page).locator(".home-form__current").textContent()).toBe(
      "現在: 野島埼灯台 (34.9017, 139.8884)",
    );
    // About 15 km from the M5.5 epicentre.
    await eventually(() => page.locator(".area-map .home-overlay").textContent()).toBe(
      "HomeVibration: EmergencyGal: 627",
    );
    const stored = await page.evaluate(
      () => JSON.parse(localStorage.getItem("tremora:settings")!).display.homeLocation,
    );
    expect(stored).toEqual({
      id: "user-home",
      label: "野島埼灯台",
      address: "野島埼灯台",
      latitude: 34.90173,
      longitude: 139.888385,
    });

    await button(page, "解除").click();
    await eventually(() => page.locator(".area-map .home-overlay").count()).toBe(0);
    expect(await drawer(page).locator(".home-form__current").textContent()).toBe(
      "Home未設定時はVibration Level / Estimated Gal通知を行いません。",
    );
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("turns an empty answer, an HTTP error and a malformed body into the not-found message", async () => {
    const app = await openWithDrawer();
    const { page } = app;
    const cases: [string, () => void, string | null][] = [
      ["empty", () => geocoder.setAnswer([]), null],
      ["http", () => geocoder.fail(500), '[geocoding] {"message":"Nominatim returned 500"}'],
      ["malformed", () => geocoder.setRawBody("[{not json"), '[geocoding] {"message":"'],
    ];
    for (const [name, arrange, warning] of cases) {
      arrange();
      const seenWarnings = warnings(app, "[geocoding]").length;
      const seenRequests = geocoder.requests.length;
      await search(page, `住所 ${name}`);
      await eventually(() => geocoder.requests.length).toBe(seenRequests + 1);
      await eventually(() => formMessage(page)).toBe(NOT_FOUND);
      const added = warnings(app, "[geocoding]").slice(seenWarnings);
      if (warning)
        expect(added, name).toEqual([expect.stringMatching(new RegExp(`^${warning.replace(/[[\]{}]/g, "\\$&")}`))]);
      else expect(added, name).toEqual([]);
      expect(await formField(page, "緯度").inputValue()).toBe("");
      // Clear the message for the next case: an empty address gives another.
      await formField(page, "住所").fill("");
      await eventually(() => button(page, "住所から取得").isEnabled()).toBe(true);
      await button(page, "住所から取得").click();
      await eventually(() => formMessage(page)).toBe("住所を入力してください");
    }
    expect(app.unexpectedErrors([TILE_FAILURE, /status of 500/])).toEqual([]);
  });

  it("gives up on a search that gets no answer within 10 s", async () => {
    geocoder.hold();
    const app = await openWithDrawer();
    const { page } = app;
    try {
      await search(page, "返事のない住所");
      await eventually(() => button(page, "取得中").isDisabled()).toBe(true);
      await expect.poll(() => formMessage(page).catch(() => null), { timeout: 20_000, interval: 200 }).toBe(NOT_FOUND);
      expect(warnings(app, "[geocoding]")).toHaveLength(1);
      expect(await button(page, "住所から取得").isDisabled()).toBe(true);
      await eventually(() => button(page, "住所から取得").isEnabled()).toBe(true);
    } finally {
      geocoder.release();
    }
  });

  it("refuses coordinates out of range or missing and keeps the stored home", async () => {
    const app = await openWithDrawer();
    const { page } = app;
    await formField(page, "名称").fill("自宅");
    await formField(page, "緯度").fill("35.6812");
    await formField(page, "経度").fill("139.7671");
    await button(page, "保存").click();
    await eventually(() => page.locator(".area-map .home-overlay").count()).toBe(1);

    for (const [latitude, longitude] of [
      ["91", "139.7671"],
      ["35.6812", ""],
    ]) {
      await formField(page, "緯度").fill(latitude);
      await formField(page, "経度").fill(longitude);
      await button(page, "保存").click();
      await eventually(() => formMessage(page)).toBe("緯度・経度を正しく入力してください");
      expect(await drawer(page).locator(".home-form__current").textContent()).toBe("現在: 自宅 (35.6812, 139.7671)");
    }
    const stored = await page.evaluate(
      () => JSON.parse(localStorage.getItem("tremora:settings")!).display.homeLocation,
    );
    expect(stored).toMatchObject({ label: "自宅", latitude: 35.6812, longitude: 139.7671 });
  });
});

describe("status rows", () => {
  it("follow the socket, a pushed report, a notification, a dropped socket and a failing tsunami poll", async () => {
    const failTsunami = { on: false };
    suite.service.setHistory(HISTORY);
    const app = await openWithDrawer();
    const { page } = app;
    await page.route(
      (url) => url.pathname === "/v2/history" && url.searchParams.getAll("codes").includes("552"),
      (route) => (failTsunami.on ? route.fulfill({ status: 500, body: "failing" }) : route.continue()),
    );
    await suite.service.waitForClients(1);
    await eventually(() => statusRow(page, "地震情報取得")).toBe("リアルタイム受信中");
    expect(await statusRow(page, "WebSocket")).toBe("接続中");
    await eventually(() => statusRow(page, "HTTP履歴補完")).toBe("履歴補完正常");
    expect(await statusRow(page, "P2P感知速報")).toBe("受信対象");
    expect(await statusRow(page, "地震取得方式")).toBe("P2P地震情報 WebSocketリアルタイム / 履歴補完");
    expect(await statusRow(page, "最終通知")).toBe("---");

    suite.service.push(
      jmaQuakeItem({ id: "ws-1", occurredMs: Date.now() - 60_000, name: "千葉県北西部", maxScale: 40, magnitude: 5.0 }),
      { history: false },
    );
    await eventually(() => statusRow(page, "最終raw code")).toBe("551");
    await eventually(() => statusRow(page, "アプリ内部遅延")).toMatch(/^\d+ ms$/);
    expect(await statusRow(page, "外部配信遅延")).toMatch(/^\d+\.\d 秒$/);
    expect(await statusRow(page, "最終受信")).toMatch(/^\d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d$/);
    await eventually(() => statusRow(page, "最終通知")).toMatch(/^\d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d$/);
    expect(await statusRow(page, "最終通知dispatch")).toBe(await statusRow(page, "最終通知"));
    await eventually(() => statusRow(page, "通知判定遅延")).toMatch(/^\d+ ms$/);

    suite.service.refuseConnections();
    suite.service.dropConnections();
    await eventually(() => statusRow(page, "WebSocket")).toBe("リアルタイム接続再試行中");
    expect(await statusRow(page, "地震情報取得")).toBe("リアルタイム接続再試行中");
    expect(await drawer(page).locator(".status-badge--connecting, .status-badge--degraded").count()).toBeGreaterThan(0);
    suite.service.acceptConnections();
    await eventually(() => statusRow(page, "WebSocket")).toBe("接続中");

    // The next tsunami poll fails; the page's clock is real, so the poll comes within 30 s.
    failTsunami.on = true;
    await expect.poll(() => statusRow(page, "津波情報"), { timeout: 45_000, interval: 200 }).toBe("取得失敗");
    expect(await statusRow(page, "津波情報取得")).toBe("エラー");
    expect(await drawer(page).locator(".system-message--error").allTextContents()).toEqual([
      "P2P津波情報 APIがHTTP 500を返しました",
      // The harness's stand-in host has no speech command: the spoken part of the notification failed.
      "通知: 読み上げ: unknown command: speech_synthesize",
    ]);
    expect(app.unexpectedErrors([TILE_FAILURE, /status of 500/])).toEqual([]);
  }, 90_000);
});

describe("keyboard and storage", () => {
  it("opens with the keyboard, takes the focus in, gives it back, and closes on Escape", async () => {
    suite.service.setHistory(HISTORY);
    const app = await suite.openApp();
    const { page } = app;
    const opener = page.getByRole("button", { name: "設定" });
    await opener.focus();
    await page.keyboard.press("Enter");
    await eventually(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe(
      "設定を閉じる",
    );
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => !!document.activeElement?.closest(".settings-drawer"))).toBe(true);
    await page.keyboard.press("Escape");
    await eventually(() => page.getAttribute(".settings-drawer", "aria-hidden")).toBe("true");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toContain("設定");

    await page.keyboard.press("Space");
    await eventually(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe(
      "設定を閉じる",
    );
    await page.keyboard.press("Enter");
    await eventually(() => page.getAttribute(".settings-drawer", "aria-hidden")).toBe("true");
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("stores every edit and shows it again after a reload", async () => {
    const app = await openWithDrawer();
    const { page } = app;
    for (const name of ["キャラクターモード", "ブラック", "P波推定円", "通知ON/OFF", "キャラクターボイス"]) {
      await button(page, name).click();
    }
    await drawer(page).getByRole("combobox", { name: "通知SE選択" }).selectOption("simple");
    await drawer(page).getByRole("slider").fill("35");
    await eventually(() => drawer(page).locator(".settings-storage-status").textContent()).toBe(
      "設定保存: 正常設定復元: 初期値",
    );

    await page.reload();
    await page.getByRole("button", { name: "設定" }).click();
    await eventually(() => drawer(page).locator(".settings-storage-status").textContent()).toBe(
      "設定保存: 正常設定復元: 保存済み",
    );
    expect(await page.getAttribute(".app-shell", "class")).toContain("character-style-black");
    expect(await button(page, "キャラクターモード").getAttribute("aria-pressed")).toBe("true");
    expect(await button(page, "P波推定円").getAttribute("aria-pressed")).toBe("false");
    expect(await button(page, "通知ON/OFF").getAttribute("aria-pressed")).toBe("false");
    expect(await button(page, "キャラクターボイス").getAttribute("aria-pressed")).toBe("false");
    expect(await drawer(page).getByRole("combobox", { name: "通知SE選択" }).inputValue()).toBe("simple");
    expect(await drawer(page).locator(".system-volume b").textContent()).toBe("35");
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });
});

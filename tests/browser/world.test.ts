// Overseas earthquakes on the main screen against the fake USGS service
// serving recorded feeds: the panel, its map and table, the source row, the
// ticker's overseas notice, and the links that leave for the system browser.
// The page's clock is under the test's control, so the next poll comes at once.

import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { loadUsgsFixture } from "../fakes/usgsServer.mjs";
import { eventually, resultsDir, useAppSuite } from "./harness";

const TILE_FAILURE = /\/dark_all\//;
const FEED_FAILURE = /4\.5_day\.geojson/;
const POLL_MS = 300_000;
// Eight earthquakes of M6 or more among 16 of M4.5 and above; the newest is us6000len8, M6.3.
const SIGNIFICANT_MONTH = "usgs-significant_month-20231011.geojson";

const suite = useAppSuite({ controllableClock: true });
const { openApp } = suite;

const panel = (page: Page) => page.locator(".area-world");
const summaryRequests = () => suite.usgs.requests.filter((request) => request.kind === "summary");

function sourceRow(page: Page) {
  return panel(page).locator(".world-source-row").innerText();
}

function tableRows(page: Page) {
  return panel(page).locator("tbody tr").allInnerTexts();
}

/** Moves the page's clock to the next poll and waits until that poll has reached the service. */
async function nextPoll(page: Page): Promise<void> {
  const before = summaryRequests().length;
  await page.clock.fastForward(POLL_MS);
  await eventually(() => summaryRequests().length).toBeGreaterThan(before);
}

/** The page's local time as HH:MM. */
function pageClock(page: Page): Promise<string> {
  return page.evaluate(() => {
    const now = new Date();
    return `${String(now.getHours()).padStart(2, "0")}:${String(now.getMinutes()).padStart(2, "0")}`;
  });
}

/** Place and magnitude of each marker, read from its popup. */
async function markerFacts(page: Page): Promise<string[]> {
  const facts: string[] = [];
  const markers = panel(page).locator(".leaflet-marker-icon");
  const popup = panel(page).locator(".leaflet-popup");
  for (let index = 0; index < (await markers.count()); index += 1) {
    // Dispatched, not clicked: markers of one aftershock sequence lie on top of each other.
    await markers.nth(index).dispatchEvent("click");
    await eventually(() => popup.count()).toBe(1);
    const [place, , magnitude] = await popup.locator(".map-popup--world > div").allInnerTexts();
    facts.push(`${place} ${magnitude.split(" / ")[0]}`);
    await popup.locator(".leaflet-popup-close-button").click();
    await eventually(() => popup.count()).toBe(0);
  }
  return facts.sort();
}

describe("overseas earthquakes on the main screen", () => {
  it("lists only the M6+ records of a recorded feed, with one marker per row", async () => {
    suite.usgs.serveFixture(SIGNIFICANT_MONTH);
    const app = await openApp();
    const { page } = app;
    await eventually(() => tableRows(page).then((rows) => rows.length)).toBe(8);
    expect(await sourceRow(page)).toBe("Source: USGS Real-time GeoJSON");
    expect(await panel(page).locator(".world-source-row").getAttribute("class")).toBe(
      "world-source-row world-source-row--live",
    );

    const rows = await tableRows(page);
    expect(rows[0]).toMatch(/^10\/1[01]\t\d\d:41\twestern Afghanistan\tM6\.3\t9km$/);
    const tablePlaces = rows.map((row) => row.split("\t")).map(([, , place, magnitude]) => `${place} ${magnitude}`);
    const feed = loadUsgsFixture<{ features: { properties: { mag: number; place: string } }[] }>(SIGNIFICANT_MONTH);
    const expected = feed.features
      .filter((feature) => feature.properties.mag >= 6)
      .map((feature) => `${feature.properties.place} M${feature.properties.mag.toFixed(1)}`);
    expect([...tablePlaces].sort()).toEqual([...expected].sort());
    expect(await panel(page).locator(".world-map-marker--mag-6").count()).toBe(8);
    expect(await markerFacts(page)).toEqual([...tablePlaces].sort());
    expect(await panel(page).locator(".world-map__empty").count()).toBe(0);
    // Earthquakes already listed at start are not news.
    expect(await page.locator(".breaking-ticker__text").innerText()).not.toContain("海外地震情報");

    await panel(page).screenshot({ path: join(resultsDir, "world-panel-significant-month.png") });
    await panel(page).locator(".leaflet-marker-icon").first().dispatchEvent("click");
    await panel(page).getByRole("link", { name: "USGS detail" }).click();
    await page.getByRole("region", { name: "公式情報" }).getByRole("link", { name: "気象庁 地震情報" }).click();
    await eventually(() => app.host.callsOf("open_url").map((call) => call.args.url)).toEqual([
      expect.stringMatching(/^https:\/\/earthquake\.usgs\.gov\/earthquakes\/eventpage\/us6000/),
      "https://www.jma.go.jp/bosai/map.html#contents=earthquake_map",
    ]);
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("shows a recorded day without M6 as a quiet map and table, and a new M6+ in the ticker", async () => {
    const app = await openApp();
    const { page } = app;
    await eventually(() => tableRows(page)).toEqual(["M6.0以上の海外地震はありません"]);
    expect(await panel(page).locator(".world-map__empty").innerText()).toBe("M6.0以上の海外地震はありません");
    expect(await panel(page).locator(".world-map-marker").count()).toBe(0);
    expect(await sourceRow(page)).toBe("Source: USGS Real-time GeoJSON");

    suite.usgs.serveFixture(SIGNIFICANT_MONTH);
    await nextPoll(page);
    await eventually(() => page.locator(".breaking-ticker__text").innerText()).toBe(
      "海外地震情報：western Afghanistan M6.3 深さ9km / USGS",
    );
    expect(await tableRows(page)).toHaveLength(8);
    expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
  });

  it("says what the list is: nothing yet while the service fails, the last list with its time, live again after", async () => {
    suite.usgs.hold();
    const app = await openApp();
    const { page } = app;
    await eventually(() => sourceRow(page)).toBe("Source: USGS (nothing fetched yet) / updating");
    // The held answer goes out as the feed is when released.
    suite.usgs.setRawBody('{"type":"FeatureCollection","features":[');
    suite.usgs.release();
    await eventually(() => sourceRow(page)).toBe(
      "Source: USGS (nothing fetched yet)\nUSGS GeoJSON FeedのJSON解析に失敗しました",
    );
    expect(await panel(page).locator(".world-source-row").getAttribute("class")).toContain(
      "world-source-row--fallback",
    );
    expect(await tableRows(page)).toEqual(["海外地震情報を取得できません"]);
    expect(await panel(page).locator(".world-map__empty").innerText()).toBe("海外地震情報を取得できません");
    await panel(page).screenshot({ path: join(resultsDir, "world-panel-service-down.png") });

    suite.usgs.fail({ status: 503 });
    await nextPoll(page);
    await eventually(() => sourceRow(page)).toBe(
      "Source: USGS (nothing fetched yet)\nUSGS GeoJSON FeedがHTTP 503を返しました",
    );

    suite.usgs.resetFailures();
    suite.usgs.serveFixture(SIGNIFICANT_MONTH);
    suite.usgs.hold();
    await nextPoll(page);
    await eventually(() => sourceRow(page)).toBe(
      "Source: USGS (nothing fetched yet) / updating\nUSGS GeoJSON FeedがHTTP 503を返しました",
    );
    const before = await pageClock(page);
    suite.usgs.release();
    await eventually(() => sourceRow(page)).toBe("Source: USGS Real-time GeoJSON");
    const after = await pageClock(page);
    expect(await tableRows(page)).toHaveLength(8);

    // A later failure keeps the list the service gave, with the time it came.
    suite.usgs.fail({ status: 503 });
    await nextPoll(page);
    await eventually(() => sourceRow(page)).toBeOneOf(
      [before, after].map((time) => `Source: USGS (last fetched ${time})\nUSGS GeoJSON FeedがHTTP 503を返しました`),
    );
    expect(await panel(page).locator(".world-source-row").getAttribute("class")).toContain(
      "world-source-row--fallback",
    );
    expect(await tableRows(page)).toHaveLength(8);
    expect(await page.locator("body").innerText()).not.toContain("Mindanao");
    await panel(page).screenshot({ path: join(resultsDir, "world-panel-last-list.png") });

    // An answer with no earthquake at all is a quiet day, not a failure.
    suite.usgs.resetFailures();
    suite.usgs.setFeed({ type: "FeatureCollection", features: [] });
    await nextPoll(page);
    await eventually(() => sourceRow(page)).toBe("Source: USGS Real-time GeoJSON");
    expect(await tableRows(page)).toEqual(["M6.0以上の海外地震はありません"]);
    expect(app.unexpectedErrors([TILE_FAILURE, FEED_FAILURE])).toEqual([]);
  });

  it.each([
    { style: "black", fill: "rgb(26, 38, 51)" },
    { style: "sakura", fill: "rgb(42, 32, 38)" },
  ])(
    "draws the packaged land in the $style style where the tile service refuses every tile",
    async ({ style, fill }) => {
      suite.usgs.serveFixture(SIGNIFICANT_MONTH);
      const app = await openApp();
      const { page } = app;
      await page.evaluate(
        (characterStyle) =>
          localStorage.setItem("tremora:settings", JSON.stringify({ version: 3, display: { characterStyle } })),
        style,
      );
      await page.reload();
      const land = panel(page).locator(".leaflet-tremora-world-land-pane path.world-land");
      // The Pacific-centred view reaches past the date line: the land is drawn on both sides of it.
      await eventually(() => land.count()).toBe(2);
      await eventually(() => panel(page).locator(".map-tile-failure").count()).toBe(1);
      expect(suite.tiles.requests.length).toBeGreaterThan(0);
      expect(await land.first().evaluate((path) => getComputedStyle(path).fill)).toBe(fill);
      expect(await panel(page).locator(".leaflet-control-attribution").innerText()).toContain("陸地: Natural Earth");
      await eventually(() => tableRows(page).then((rows) => rows.length)).toBe(8);
      await panel(page).screenshot({ path: join(resultsDir, `world-panel-land-tiles-refused-${style}.png`) });
      expect(app.unexpectedErrors([TILE_FAILURE])).toEqual([]);
    },
  );
});

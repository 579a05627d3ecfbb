// What fits inside the grid at every window size: the detail panel's key facts,
// whole list rows, and map overlays that never cover each other. Measured with
// a home point and a fresh earthquake (wave circles and their overlay showing),
// the fullest the screen gets.

import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { eventually, resultsDir, useAppSuite } from "./harness";
import { jmaQuakeItem } from "./p2pItems";

const suite = useAppSuite();

const LONG_NAME = "オホーツク海南部から千島列島南東沖にかけての海域";
const now = Date.now();
const history = [
  jmaQuakeItem({
    id: "fit-1",
    occurredMs: now - 60_000,
    name: LONG_NAME,
    latitude: 44.1,
    longitude: 146.2,
    maxScale: 40,
  }),
  ...Array.from({ length: 12 }, (_, index) =>
    jmaQuakeItem({
      id: `fit-${index + 2}`,
      occurredMs: now - (index + 2) * 3_600_000,
      name: "茨城県南部",
      latitude: 36.1,
      longitude: 140.1,
    }),
  ),
];
const HOME = { id: "user-home", label: "自宅", address: null, latitude: 35.68, longitude: 139.77 };
const KEY_FACTS = ["種別", "発生時刻", "震源地", "マグニチュード", "深さ", "最大震度", "津波情報"];

async function openSized(viewport: { width: number; height: number }, collapsed: boolean, style: string) {
  suite.service.setHistory(history);
  const app = await suite.openApp({ viewport });
  await app.page.evaluate(
    ([settings, collapsedFlag]) => {
      localStorage.setItem("tremora:settings", settings);
      localStorage.setItem("tremora.ui.rightAssistPanelCollapsed", collapsedFlag);
    },
    [
      JSON.stringify({ version: 3, display: { characterStyle: style, homeLocation: HOME } }),
      String(collapsed),
    ] as const,
  );
  await app.page.reload();
  await eventually(() => app.page.locator(".area-detail .detail-list__item").count()).toBeGreaterThan(10);
  await eventually(() => app.page.locator(".area-map .home-overlay").count()).toBe(1);
  // The map has finished moving to the new focus.
  await app.page.waitForFunction(() => !document.querySelector(".leaflet-zoom-anim"));
  return app;
}

/** Facts of the earthquake tab cut by the panel's visible area. */
function hiddenFacts(page: Page, labels: string[]) {
  return page.evaluate((wanted) => {
    const content = document.querySelector(".area-detail .detail-content")!.getBoundingClientRect();
    return Array.from(document.querySelectorAll(".area-detail .detail-list__item"))
      .filter((item) => wanted.includes(item.querySelector("dt")?.textContent ?? ""))
      .filter((item) => {
        const box = item.getBoundingClientRect();
        return box.top < content.top - 0.5 || box.bottom > content.bottom + 0.5;
      })
      .map((item) => item.querySelector("dt")?.textContent);
  }, labels);
}

/** Rows of the list that the scroll box shows only in part. */
function partRows(page: Page) {
  return page.evaluate(() => {
    const scroll = document.querySelector(".area-latest .earthquake-list__scroll");
    if (!scroll) return [];
    const box = scroll.getBoundingClientRect();
    const top = box.top + (scroll.querySelector("thead")?.getBoundingClientRect().height ?? 0);
    return Array.from(scroll.querySelectorAll("tbody tr"))
      .map((row) => row.getBoundingClientRect())
      .filter((row) => row.bottom > top + 0.5 && row.top < box.bottom - 0.5)
      .filter((row) => row.top < top - 0.5 || row.bottom > box.bottom + 0.5)
      .map((row) => Math.round(row.top));
  });
}

/**
 * Lines of the links panel's credits shown only in part: at the top, after a
 * small scroll (which snaps to a line) and scrolled to the end. Also whether
 * the credits' box leaves the panel, and whether the end shows the last line.
 */
function cutCreditLines(page: Page) {
  return page.evaluate(async () => {
    const body = document.querySelector(".area-links .panel__body")!;
    const box = document.querySelector<HTMLElement>(".area-links .character-voice-credit")!;
    const settle = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    // The line boxes of the text itself (a range over the whole box would add each paragraph's box).
    const lines = () => {
      const rects: DOMRect[] = [];
      const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(node);
        rects.push(...Array.from(range.getClientRects()).filter((rect) => rect.height > 0));
      }
      return rects.sort((a, b) => a.top - b.top);
    };
    // A text's box is its font's height, a px or so taller than the 14 px line it stands on.
    const SLACK = 2;
    const cut = (where: string) => {
      const frame = box.getBoundingClientRect();
      return lines()
        .filter((rect) => rect.bottom > frame.top + SLACK && rect.top < frame.bottom - SLACK)
        .filter((rect) => rect.top < frame.top - SLACK || rect.bottom > frame.bottom + SLACK)
        .map((rect) => `${where}: line at ${Math.round(rect.top - frame.top)} of ${Math.round(frame.height)}`);
    };
    const found = cut("top");
    const panel = body.getBoundingClientRect();
    const frame = box.getBoundingClientRect();
    if (frame.top < panel.top - 0.5 || frame.bottom > panel.bottom + 0.5) found.push("the credits leave the panel");
    box.scrollBy({ top: 5 });
    await settle();
    found.push(...cut("after a small scroll"));
    box.scrollTo({ top: box.scrollHeight });
    await settle();
    found.push(...cut("at the end"));
    const last = lines().at(-1)!;
    if (last.bottom > box.getBoundingClientRect().bottom + SLACK) found.push("the end does not show the last line");
    return found;
  });
}

/** Pairs of map overlays (and the credits strip) whose boxes overlap, and any that leave the map. */
function overlayClashes(page: Page) {
  return page.evaluate(() => {
    const frame = document.querySelector(".area-map .map-frame")!.getBoundingClientRect();
    const named = Array.from(
      document.querySelectorAll(
        ".area-map .map-overlay, .area-map .leaflet-control-attribution, .area-map .map-tile-failure",
      ),
    )
      .map((element) => ({ name: element.className.split(" ").slice(-1)[0], box: element.getBoundingClientRect() }))
      .filter(({ box }) => box.width > 0 && box.height > 0);
    const clashes: string[] = [];
    for (const [index, a] of named.entries()) {
      const { box } = a;
      if (
        box.left < frame.left - 0.5 ||
        box.right > frame.right + 0.5 ||
        box.top < frame.top - 0.5 ||
        box.bottom > frame.bottom + 0.5
      )
        clashes.push(`${a.name} leaves the map`);
      for (const b of named.slice(index + 1)) {
        const overlap =
          Math.min(box.right, b.box.right) - Math.max(box.left, b.box.left) > 0.5 &&
          Math.min(box.bottom, b.box.bottom) - Math.max(box.top, b.box.top) > 0.5;
        if (overlap) clashes.push(`${a.name} covers ${b.name}`);
      }
    }
    return clashes;
  });
}

describe("readable at every size", () => {
  it.each([
    { size: "1480x920", viewport: { width: 1480, height: 920 }, collapsed: false, style: "sakura" },
    { size: "1280x800", viewport: { width: 1280, height: 800 }, collapsed: false, style: "black" },
    { size: "760x920", viewport: { width: 760, height: 920 }, collapsed: true, style: "black" },
    { size: "720x760", viewport: { width: 720, height: 760 }, collapsed: true, style: "sakura" },
  ])("at $size the key facts, whole rows and clear overlays fit", async ({ size, viewport, collapsed, style }) => {
    const { page } = await openSized(viewport, collapsed, style);
    expect(await hiddenFacts(page, KEY_FACTS)).toEqual([]);
    if (!collapsed) expect(await partRows(page)).toEqual([]);
    expect(await overlayClashes(page)).toEqual([]);
    await page.locator(".area-links").screenshot({ path: join(resultsDir, `links-panel-${size}-${style}.png`) });
    expect(await cutCreditLines(page)).toEqual([]);
    // The long name is cut, with the whole of it on hover, and the other facts keep their line.
    const place = page.locator(".area-detail .detail-list__item", { hasText: "震源地" }).locator("dd");
    expect(await place.getAttribute("title")).toBe(LONG_NAME);
    await page.screenshot({ path: join(resultsDir, `readable-${size}-${style}.png`) });
  });

  it("opens another event's details at their top", async () => {
    const { page } = await openSized({ width: 1280, height: 800 }, false, "sakura");
    const content = page.locator(".area-detail .detail-content");
    // Everything fits at every window size now; a short box makes the rows scroll.
    await content.evaluate((element) => {
      (element as HTMLElement).style.maxHeight = "40px";
      element.scrollTo({ top: element.scrollHeight });
    });
    expect(await content.evaluate((element) => element.scrollTop)).toBeGreaterThan(0);
    await page.locator(".area-latest tbody tr").nth(1).click();
    await eventually(() => content.evaluate((element) => element.scrollTop)).toBe(0);
  });
});

describe("the first frame", () => {
  it.each([
    { style: "sakura", stored: null, ground: "rgb(249, 227, 236)" },
    { style: "black", stored: "black", ground: "rgb(4, 8, 13)" },
  ])("already has the $style ground while the bundle is still loading", async ({ stored, ground }) => {
    const { page } = await suite.openApp();
    await page.evaluate((characterStyle) => {
      if (characterStyle) {
        localStorage.setItem("tremora:settings", JSON.stringify({ version: 3, display: { characterStyle } }));
      } else localStorage.removeItem("tremora:settings");
    }, stored);
    // Hold the page's script: what is painted meanwhile is the document and its style sheet alone.
    let release: () => void = () => {};
    const held = new Promise<void>((done) => (release = done));
    await page.route(/\/assets\/index-[^/]+\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.reload({ waitUntil: "commit" });
    await page.waitForFunction(() => document.body !== null && document.styleSheets.length > 0);
    expect(await page.evaluate(() => document.getElementById("root")?.childElementCount)).toBe(0);
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(ground);
    release();
    await eventually(() => page.locator(".app-shell").count()).toBe(1);
  });
});

describe("the tsunami panel", () => {
  it("keeps headline, reason and time apart when the service is down, at the smallest window", async () => {
    suite.service.failHistory({ status: 503 });
    const { page } = await suite.openApp({ viewport: { width: 1280, height: 800 } });
    await eventually(() => page.locator(".area-tsunami .feed-alert.is-error").count()).toBe(1);
    const clashes = await page.evaluate(() => {
      const body = document.querySelector(".area-tsunami .panel__body")!.getBoundingClientRect();
      const parts = [".tsunami-alert__headline", ".tsunami-alert__action", ".feed-alert", ".tsunami-panel__footer"].map(
        (selector) => ({ selector, box: document.querySelector(`.area-tsunami ${selector}`)!.getBoundingClientRect() }),
      );
      const found: string[] = [];
      for (const [index, a] of parts.entries()) {
        if (a.box.top < body.top - 0.5 || a.box.bottom > body.bottom + 0.5) found.push(`${a.selector} is cut`);
        for (const b of parts.slice(index + 1)) {
          const overlap =
            Math.min(a.box.right, b.box.right) - Math.max(a.box.left, b.box.left) > 0.5 &&
            Math.min(a.box.bottom, b.box.bottom) - Math.max(a.box.top, b.box.top) > 0.5;
          if (overlap) found.push(`${a.selector} covers ${b.selector}`);
        }
      }
      return found;
    });
    expect(clashes).toEqual([]);
    await page.locator(".area-tsunami").screenshot({ path: join(resultsDir, "tsunami-panel-down-1280x800.png") });
  });
});

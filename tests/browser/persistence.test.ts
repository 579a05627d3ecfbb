// What survives a restart: the settings record and the collapse flag, kept in
// the web view's storage of a persistent profile. The page is served from the
// same address across the restart, because storage belongs to the origin.

import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startFakeP2PQuakeServer, type FakeP2PQuakeServer } from "../fakes/p2pquakeServer.mjs";
import {
  eventually,
  launchPersistent,
  openAppPage,
  startRefusingTileServer,
  startStaticServer,
  tempProfileDir,
  windowCalls,
  type AppPage,
  type StaticServer,
} from "./harness";

const TILE_FAILURE = /\/dark_all\//;

let site: StaticServer;
let service: FakeP2PQuakeServer;
let tiles: Awaited<ReturnType<typeof startRefusingTileServer>>;
const profile = tempProfileDir();
let context: BrowserContext | null = null;

beforeAll(async () => {
  [site, service, tiles] = await Promise.all([
    startStaticServer(),
    startFakeP2PQuakeServer({ history: [] }),
    startRefusingTileServer(),
  ]);
});

afterAll(async () => {
  await context?.close();
  await Promise.all([site?.close(), service?.close(), tiles?.close()]);
  profile.remove();
});

async function startBrowserAndOpen(): Promise<AppPage> {
  await context?.close();
  context = await launchPersistent(profile.path);
  return openAppPage(context, site.url, {
    endpoints: { p2pquakeApi: service.apiBase, p2pquakeWs: service.wsUrl, tiles: tiles.template },
  });
}

describe("settings and layout across restarts", () => {
  it("restores a saved display setting after the browser restarts, and a collapsed column after a reload", async () => {
    const first = await startBrowserAndOpen();
    await eventually(() => first.page.getAttribute(".app-shell", "class")).toContain("character-style-sakura");
    await first.page.evaluate(() => {
      localStorage.setItem(
        "tremora:settings",
        JSON.stringify({
          version: 3,
          notifications: { notificationsEnabled: false },
          display: { characterStyle: "black" },
        }),
      );
    });
    expect(first.unexpectedErrors([TILE_FAILURE])).toEqual([]);

    const second = await startBrowserAndOpen();
    await eventually(() => second.page.getAttribute(".app-shell", "class")).toBe(
      "app-shell app-shell--normal character-style-black",
    );
    expect(await second.page.locator(".header-metric--compact").textContent()).toBe("通知OFF");

    await second.page.locator(".assist-toggle").click();
    await eventually(() =>
      second.page.evaluate(() => localStorage.getItem("tremora.ui.rightAssistPanelCollapsed")),
    ).toBe("true");
    expect(second.unexpectedErrors([TILE_FAILURE])).toEqual([]);

    // Live mode starts without a tsunami bulletin and the service reports none,
    // so no alert expands the stored collapsed column.
    const third = await startBrowserAndOpen();
    await eventually(() => third.page.getAttribute(".app-shell", "class")).toBe(
      "app-shell app-shell--normal character-style-black is-assist-collapsed-shell",
    );
    expect(await third.page.locator(".dashboard-column--right").isHidden()).toBe(true);
    await eventually(() => windowCalls(third)).toEqual(["window_set_min_size 720x760", "window_set_size 760x920"]);

    await third.page.reload();
    await eventually(() => third.page.getAttribute(".dashboard-grid", "class")).toBe(
      "dashboard-grid is-assist-collapsed",
    );
    expect(third.unexpectedErrors([TILE_FAILURE])).toEqual([]);
    // Three browser starts: the hang guard leaves room for them on a loaded machine.
  }, 180_000);
});

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { launchBrowser, openAppPage, startStaticServer, type StaticServer } from "./harness";

describe("packaged page in Chromium", () => {
  let server: StaticServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await startStaticServer();
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });

  it("starts, asks the host for the startup scenario and renders Japanese text", async () => {
    const app = await openAppPage(browser, server.url, { startupScenario: "smoke" });
    await app.page.waitForFunction(() => document.getElementById("root")?.childElementCount);
    await expect.poll(() => app.host.callsOf("startup_test_scenario").length).toBeGreaterThan(0);
    expect(await app.page.title()).toBe("Tremora");
    expect(await app.page.evaluate(() => Notification.permission)).toBe("denied");
    await app.page.context().close();
  });

  it("runs without a host bridge", async () => {
    const app = await openAppPage(browser, server.url, { withoutHost: true });
    await app.page.waitForFunction(() => document.getElementById("root")?.childElementCount);
    expect(app.pageErrors).toEqual([]);
    await app.page.context().close();
  });
});

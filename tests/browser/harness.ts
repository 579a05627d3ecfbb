// Browser-test harness: the built page (build/ui-dist) and the packaged
// assets (assets/, as the host packs them) served on 127.0.0.1,
// driven by Debian's Chromium through playwright-core, with the host bridge
// replaced by a recording stand-in. The stand-in runs the host's own page
// script (host/src/bridge/page_host.js), so the notification shim and the link
// rule under test are the ones the native app injects.

import { mkdirSync, mkdtempSync, readFileSync, existsSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type ConsoleMessage, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect } from "vitest";
import { DEFAULT_ENDPOINTS, type ServiceEndpoints } from "../../ui/bridge/endpoints";
import { startFakeP2PQuakeServer, type FakeP2PQuakeServer } from "../fakes/p2pquakeServer.mjs";
import { readUsgsFixtureText, startFakeUsgsServer, type FakeUsgsServer } from "../fakes/usgsServer.mjs";

const repoRoot = resolve(fileURLToPath(new URL("../..", import.meta.url)));
export const uiDistDir = join(repoRoot, "build/ui-dist");
/** Screenshots for review land here. */
export const resultsDir = join(repoRoot, "build/test-results");
/** Clips and data, served under "/sounds/…" and "/data/…" as in the host's table. */
export const assetsDir = join(repoRoot, "assets");
const pageHostScript = readFileSync(join(repoRoot, "host/src/bridge/page_host.js"), "utf8");

const CHROMIUM = process.env.TREMORA_CHROMIUM ?? "/usr/bin/chromium";
// Without the background-networking flags Chromium keeps dialling Google's
// hosts, which this closed network refuses.
const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--autoplay-policy=no-user-gesture-required",
];

/** The recorded USGS feed pages are served unless a test says otherwise (nothing of M6 or more). */
export const DEFAULT_USGS_FEED = "usgs-4.5_day-20230919.geojson";

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".mp3": "audio/mpeg",
  ".json": "application/json",
  ".geojson": "application/geo+json",
  ".txt": "text/plain; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

export interface StaticServer {
  url: string;
  close(): Promise<void>;
}

function listen(server: Server): Promise<number> {
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => done((server.address() as AddressInfo).port));
  });
}

function closeServer(server: Server): Promise<void> {
  server.closeAllConnections?.();
  return new Promise((done) => server.close(() => done()));
}

/**
 * Serves directories as one table, like the host's: P, P.html, P/index.html,
 * then /index.html, each looked up in every root before the next is tried.
 */
export async function startStaticServer(
  roots: readonly string[] = [uiDistDir, assetsDir],
  extra: Record<string, string> = {},
): Promise<StaticServer> {
  if (!existsSync(join(roots[0], "index.html"))) {
    throw new Error(`${roots[0]}/index.html is missing: build the page first (npm run build)`);
  }
  const bases = roots.map((root) => resolve(root));
  const candidates = (path: string) =>
    [path, `${path}.html`, `${path}/index.html`, "/index.html"].flatMap((candidate) =>
      bases.map((base) => ({ base, file: normalize(join(base, candidate)) })),
    );
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    const mapped = extra[path];
    for (const { base, file } of mapped ? [{ base: "", file: mapped }] : candidates(path)) {
      if (!mapped && file !== base && !file.startsWith(base + sep)) continue;
      try {
        const body = readFileSync(file);
        res.writeHead(200, { "Content-Type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream" });
        res.end(body);
        return;
      } catch {
        // next candidate
      }
    }
    res.writeHead(404).end();
  });
  const port = await listen(server);
  return { url: `http://127.0.0.1:${port}/`, close: () => closeServer(server) };
}

export interface RefusingTileServer {
  template: string;
  requests: string[];
  close(): Promise<void>;
}

/** A tile service that refuses every tile, as an offline machine would see it. */
export async function startRefusingTileServer(): Promise<RefusingTileServer> {
  const requests: string[] = [];
  const server = createServer((req, res) => {
    requests.push(req.url ?? "");
    res.writeHead(503, { "Access-Control-Allow-Origin": "*" }).end();
  });
  const port = await listen(server);
  return {
    template: `http://127.0.0.1:${port}/dark_all/{z}/{x}/{y}{r}.png`,
    requests,
    close: () => closeServer(server),
  };
}

function tempDir(prefix: string): { path: string; remove(): void } {
  const path = mkdtempSync(join(tmpdir(), prefix));
  return { path, remove: () => rmSync(path, { recursive: true, force: true }) };
}

/** Chromium writes under $HOME even with its own profile directory; each launch gets one, removed when it ends. */
async function withChromiumHome<T extends Browser | BrowserContext>(
  launch: (env: NodeJS.ProcessEnv) => Promise<T>,
): Promise<T> {
  const home = tempDir("tremora-chromium-home-");
  let launched: T;
  try {
    launched = await launch({ ...process.env, HOME: home.path });
  } catch (error) {
    home.remove();
    throw error;
  }
  if ("newContext" in launched) launched.on("disconnected", home.remove);
  else launched.on("close", home.remove);
  return launched;
}

export async function launchBrowser(): Promise<Browser> {
  return withChromiumHome((env) =>
    chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, env }),
  );
}

export interface HostCall {
  command: string;
  args: Record<string, unknown>;
  at: number;
}

export interface HostStandIn {
  /** Every call the page made, in order. */
  calls: HostCall[];
  /** Lines the page appended through append_test_log. */
  testLog: string[];
  callsOf(command: string): HostCall[];
}

export interface AppPageOptions {
  endpoints?: Partial<ServiceEndpoints>;
  /** What startup_test_scenario answers (null: no scenario). */
  startupScenario?: string | null;
  /** Make these commands reject with this text, as a failing host would. */
  failingCommands?: Record<string, string>;
  /** Leave the host bridge out entirely, as a plain browser would. */
  withoutHost?: boolean;
  viewport?: { width: number; height: number };
  /** Give the page Playwright's controllable clock, so a test can jump ahead to the next poll. */
  controllableClock?: boolean;
}

export interface AppPage {
  page: Page;
  host: HostStandIn;
  console: ConsoleMessage[];
  pageErrors: Error[];
  /** Console errors other than the listed expected patterns. */
  unexpectedErrors(expected?: RegExp[]): string[];
}

function hostReply(host: HostStandIn, options: AppPageOptions, requestText: string): string {
  const request = JSON.parse(requestText) as { id: number; cmd: string; args: Record<string, unknown> };
  host.calls.push({ command: request.cmd, args: request.args ?? {}, at: Date.now() });
  const ok = (value: unknown) => JSON.stringify({ id: request.id, ok: true, value });
  const fail = (error: string) => JSON.stringify({ id: request.id, ok: false, error });
  const failure = options.failingCommands?.[request.cmd];
  if (failure !== undefined) return fail(failure);
  switch (request.cmd) {
    case "startup_test_scenario":
      return ok(options.startupScenario ?? null);
    case "append_test_log":
      if (typeof request.args?.line !== "string") return fail("missing argument: line");
      host.testLog.push(request.args.line);
      return ok(null);
    case "window_set_size":
    case "window_set_min_size":
    case "notification_notify":
    case "open_url":
      return ok(null);
    case "notification_permission_query":
      return ok(true);
    case "notification_request_permission":
      return ok("granted");
    default:
      return fail(`unknown command: ${request.cmd}`);
  }
}

/** Opens the app page in a fresh context (or the given one, to keep its storage). */
// TREMORA_BROWSER_SLOWDOWN=4 runs every page's thread four times slower: a loaded CI machine, on demand.
const CPU_SLOWDOWN = Number(process.env.TREMORA_BROWSER_SLOWDOWN ?? "1") || 1;

export async function openAppPage(
  target: Browser | BrowserContext,
  url: string,
  options: AppPageOptions = {},
): Promise<AppPage> {
  const viewport = options.viewport ?? { width: 1480, height: 920 };
  const context = "newContext" in target ? await target.newContext({ viewport }) : target;
  const page = await context.newPage();
  if ("newContext" in target) await page.setViewportSize(viewport);
  if (CPU_SLOWDOWN > 1) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: CPU_SLOWDOWN });
  }
  const host: HostStandIn = {
    calls: [],
    testLog: [],
    callsOf: (command) => host.calls.filter((call) => call.command === command),
  };
  const consoleMessages: ConsoleMessage[] = [];
  const pageErrors: Error[] = [];
  page.on("console", (message) => consoleMessages.push(message));
  page.on("pageerror", (error) => pageErrors.push(error));

  await page.addInitScript((endpoints) => {
    (window as unknown as { __TREMORA_ENDPOINTS__: unknown }).__TREMORA_ENDPOINTS__ = endpoints;
  }, options.endpoints ?? {});
  if (!options.withoutHost) {
    await page.exposeFunction("__tremoraHostTransport", (requestText: string) => hostReply(host, options, requestText));
    await page.addInitScript(`(${pageHostScript})(window, (request) => window.__tremoraHostTransport(request));`);
  }
  if (!options.endpoints?.usgs) {
    // A page that names no USGS service gets the recorded feed instead of the public one: tests stay offline.
    await page.route(`${DEFAULT_ENDPOINTS.usgs}/**`, (route) =>
      route.fulfill({
        contentType: "application/json",
        headers: { "Access-Control-Allow-Origin": "*" },
        body: readUsgsFixtureText(DEFAULT_USGS_FEED),
      }),
    );
  }
  if (options.controllableClock) await page.clock.install();
  await page.goto(url);
  return {
    page,
    host,
    console: consoleMessages,
    pageErrors,
    unexpectedErrors(expected = []) {
      const errors = consoleMessages
        .filter((message) => message.type() === "error")
        .map((message) => `${message.text()} @ ${message.location().url}`);
      return [...errors, ...pageErrors.map((error) => String(error))].filter(
        (text) => !expected.some((pattern) => pattern.test(text)),
      );
    },
  };
}

/** A throwaway profile directory for tests that restart the browser. */
export function tempProfileDir(): { path: string; remove(): void } {
  return tempDir("tremora-profile-");
}

export async function launchPersistent(
  profileDir: string,
  viewport = { width: 1480, height: 920 },
): Promise<BrowserContext> {
  return withChromiumHome((env) =>
    chromium.launchPersistentContext(profileDir, {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_ARGS,
      viewport,
      env,
    }),
  );
}

/** Waits on a condition; generous for a loaded two-core machine. */
export function eventually<T>(read: () => T | Promise<T>) {
  return expect.poll(read, { timeout: 15_000, interval: 50 });
}

/** The window-size calls the page made, as "command WxH". */
export function windowCalls(app: AppPage): string[] {
  return app.host.calls
    .filter((call) => call.command.startsWith("window_"))
    .map((call) => `${call.command} ${String(call.args.width)}x${String(call.args.height)}`);
}

export interface AppSuite {
  readonly service: FakeP2PQuakeServer;
  readonly usgs: FakeUsgsServer;
  readonly tiles: RefusingTileServer;
  /** Opens the page against the suite's fakes; the page is closed after the test. */
  openApp(options?: AppPageOptions): Promise<AppPage>;
}

/**
 * The page, a fake P2PQuake service, a fake USGS service and a refusing tile
 * service for one test file, with one browser. After each test its pages are
 * closed and the services are reset and answer again.
 */
export function useAppSuite(defaults: AppPageOptions = {}): AppSuite {
  let site: StaticServer;
  let service: FakeP2PQuakeServer;
  let usgs: FakeUsgsServer;
  let tiles: RefusingTileServer;
  let browser: Browser;
  const openPages: AppPage[] = [];

  beforeAll(async () => {
    [site, service, usgs, tiles, browser] = await Promise.all([
      startStaticServer(),
      startFakeP2PQuakeServer({ history: [] }),
      startFakeUsgsServer({ feed: DEFAULT_USGS_FEED }),
      startRefusingTileServer(),
      launchBrowser(),
    ]);
    mkdirSync(resultsDir, { recursive: true });
  });

  afterEach(async () => {
    for (const app of openPages.splice(0)) await app.page.context().close();
    service.releaseHistory();
    service.resetHistoryFailures();
    service.setHistory([]);
    usgs.release();
    usgs.resetFailures();
    usgs.serveFixture(DEFAULT_USGS_FEED);
    await service.waitForClients(0);
  });

  afterAll(async () => {
    await browser?.close();
    await Promise.all([site?.close(), service?.close(), usgs?.close(), tiles?.close()]);
  });

  return {
    get service() {
      return service;
    },
    get usgs() {
      return usgs;
    },
    get tiles() {
      return tiles;
    },
    async openApp(options: AppPageOptions = {}) {
      const app = await openAppPage(browser, site.url, {
        endpoints: {
          p2pquakeApi: service.apiBase,
          p2pquakeWs: service.wsUrl,
          usgs: usgs.baseUrl,
          tiles: tiles.template,
        },
        ...defaults,
        ...options,
      });
      openPages.push(app);
      return app;
    },
  };
}

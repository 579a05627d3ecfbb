#!/usr/bin/env node
// Benchmark: one full clip of the packaged coastline for the 3.11 reproduction
// bulletin, in Chromium, as the page runs it. Prints figures; asserts nothing.
//
//   node bench/coastline-clip.mjs [page loads, default 5]
//
// Bundles its own small page (a production build of coastline-clip.page.ts),
// serves it with assets/ and opens it in Debian's Chromium (TREMORA_CHROMIUM
// overrides /usr/bin/chromium). The machine's load average is printed too:
// single cold runs on a busy two-core machine vary by a factor of two.

import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { loadavg, tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build } from "vite";

const benchDir = dirname(fileURLToPath(import.meta.url));
const repoRoot = resolve(benchDir, "..");
const pageRuns = Number(process.argv[2] ?? 5);
const CHROMIUM = process.env.TREMORA_CHROMIUM ?? "/usr/bin/chromium";
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".geojson": "application/geo+json" };

const outDir = mkdtempSync(join(tmpdir(), "tremora-bench-"));
const home = mkdtempSync(join(tmpdir(), "tremora-bench-home-"));
let server;
let browser;
try {
  // A production bundle, like the packaged page's.
  await build({
    configFile: false,
    root: benchDir,
    logLevel: "warn",
    build: { outDir, emptyOutDir: true, rollupOptions: { input: join(benchDir, "coastline-clip.html") } },
  });

  const roots = [outDir, join(repoRoot, "assets")];
  server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    for (const root of roots) {
      const file = normalize(join(root, path === "/" ? "coastline-clip.html" : path));
      if (!file.startsWith(root + sep)) continue;
      try {
        const body = readFileSync(file);
        res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
        res.end(body);
        return;
      } catch {
        // next root
      }
    }
    res.writeHead(404).end();
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const url = `http://127.0.0.1:${server.address().port}/`;

  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    env: { ...process.env, HOME: home },
  });
  const results = [];
  // Each run a fresh page: the first clip in each is a cold one.
  for (let i = 0; i < pageRuns; i += 1) {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.__benchResult || window.__benchError, null, { timeout: 60_000 });
    const { __benchResult: result, __benchError: error } = await page.evaluate(() => ({
      __benchResult: window.__benchResult,
      __benchError: window.__benchError,
    }));
    if (error) throw new Error(error);
    results.push(result);
    await page.close();
  }

  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const fmt = (ms) => `${ms.toFixed(1)} ms`;
  console.log(`chromium ${browser.version()}, ${pageRuns} page loads, ${results[0].lines} lines per clip`);
  console.log(`first clip in a fresh page: median ${fmt(median(results.map((r) => r.firstMs)))}`);
  console.log(`  per load: ${results.map((r) => fmt(r.firstMs)).join(", ")} (target: at most 50 ms)`);
  console.log(`warm clip: median ${fmt(median(results.map((r) => r.warmMedianMs)))}`);
  console.log(
    `load average during the run: ${loadavg()
      .map((value) => value.toFixed(1))
      .join(" ")}`,
  );
  console.log(`fetch + JSON parse of the coastline: median ${fmt(median(results.map((r) => r.loadAndParseMs)))}`);
} finally {
  await browser?.close();
  server?.close();
  rmSync(outDir, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
}

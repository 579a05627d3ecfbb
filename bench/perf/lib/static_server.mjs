// Tiny static server for the Chromium reference: serves a built page folder
// (build/ui-dist) on 127.0.0.1 and injects window.__TREMORA_ENDPOINTS__ into
// index.html, the same object the native host injects at document start, so
// the page in Chromium talks to the same fake services as the app does.
//
// The packaged files the host serves beside the page (the coastline under
// "/data/", the clips under "/sounds/") come from the --assets folder, so both
// browsers load and draw the same things.
//
//   node static_server.mjs --dir DIR --assets DIR --port PORT --endpoints '{"p2pquakeApi":...}' [--no-animations 1]
//
// Prints one JSON line {port} when listening. SIGTERM/SIGINT end it.

import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";

const args = process.argv.slice(2);
const opt = {};
for (let i = 0; i < args.length; i += 2) opt[args[i].replace(/^--/, "")] = args[i + 1];
const root = path.resolve(opt.dir ?? ".");
const assetsRoot = opt.assets ? path.resolve(opt.assets) : null;
const PACKAGED = /^\/(data|sounds)\//;
const endpoints = opt.endpoints ? JSON.parse(opt.endpoints) : {};

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".json": "application/json",
  ".geojson": "application/geo+json",
  ".mp3": "audio/mpeg",
  ".woff2": "font/woff2",
};

// Diagnostic only (--no-animations 1): CSS animations off, to see what the
// page's infinite animations cost while idle.
const noAnimations =
  opt["no-animations"] === "1"
    ? "<style>*,*::before,*::after{animation:none!important;transition:none!important}</style>"
    : "";
const inject =
  noAnimations +
  `<script>window.__TREMORA_ENDPOINTS__ = Object.freeze(${JSON.stringify(endpoints).replace(/</g, "\\u003c")});</script>`;

const server = createServer(async (req, res) => {
  try {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith("/")) rel += "index.html";
    // The build writes files under "/data/" too (the packed coastline): the page's folder is the fallback.
    const bases = assetsRoot && PACKAGED.test(rel) ? [assetsRoot, root] : [root];
    let file = null;
    let body = null;
    for (const base of bases) {
      file = path.resolve(base, "." + rel);
      if (!file.startsWith(base + path.sep)) {
        res.writeHead(403).end();
        return;
      }
      body = await readFile(file).catch(() => null);
      if (body) break;
    }
    if (!body) throw new Error("not found");
    const ext = path.extname(file);
    if (ext === ".html") body = Buffer.from(body.toString("utf8").replace("<head>", `<head>${inject}`));
    res.writeHead(200, { "Content-Type": TYPES[ext] ?? "application/octet-stream", "Cache-Control": "no-store" });
    res.end(body);
  } catch {
    res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
  }
});

server.listen(Number(opt.port ?? 0), "127.0.0.1", () => {
  process.stdout.write(`${JSON.stringify({ port: server.address().port })}\n`);
});
const stop = () => server.close(() => process.exit(0));
process.on("SIGTERM", stop);
process.on("SIGINT", stop);

// A fake USGS earthquake feed service for tests: one real HTTP server on
// 127.0.0.1 (random free port) that answers the real-time summary path with a
// recorded feed, or fails as told. Plain JavaScript so that native and browser
// tests can run it as a process with `node tests/fakes/usgsServer.mjs`; types
// are in the .d.mts beside it.
//
//   startFakeUsgsServer({ port?, feed? }) → server       feed: a fixture file name or a value
//   server.baseUrl / server.port
//   server.serveFixture(fileName) · server.setFeed(value) · server.setRawBody(text)
//   server.fail({ status?, times?, body? }) / server.resetFailures()
//   server.hold() / server.release()          park answers, then send them
//   server.requests · server.waitForRequest(predicate?, { fromIndex?, timeoutMs? })
//   server.close()
//
// The CLI (`--port N`, `--feed FILE`) prints one JSON line {port, baseUrl} and
// serves a control API: POST /__control/feed?file=, /__control/feed (JSON
// body), /__control/raw (text body), /__control/fail ({status, times, body}),
// /__control/reset-failures, /__control/hold, /__control/release;
// GET /__control/requests.

import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { fixturePath } from "../fixtures/fixtures.mjs";
import {
  CORS_HEADERS,
  createWaiters,
  listenOnLoopback,
  readBody,
  readProgramOptions,
  runAsProgram,
} from "./fakeHttp.mjs";

export const USGS_SUMMARY_PATH = "/earthquakes/feed/v1.0/summary/4.5_day.geojson";
const FIXTURE_NAME = /^[\w.-]+\.geojson$/;
const DEFAULT_WAIT_MS = 10_000;

/** The bytes of a recorded feed, by its bare name in tests/fixtures/usgs. */
export function readUsgsFixtureText(fileName) {
  if (typeof fileName !== "string" || !FIXTURE_NAME.test(fileName)) {
    throw new Error(`not a USGS fixture file name: ${String(fileName)}`);
  }
  return readFileSync(fixturePath("usgs", fileName), "utf8");
}

export function loadUsgsFixture(fileName) {
  return JSON.parse(readUsgsFixtureText(fileName));
}

function send(res, status, body, contentType = "application/json; charset=utf-8") {
  res.writeHead(status, { ...CORS_HEADERS, "Content-Type": contentType });
  res.end(body);
}

/**
 * Starts the fake service; it answers an empty feed until told otherwise.
 * @param {{ port?: number, feed?: string | unknown }} [options]
 */
export async function startFakeUsgsServer(options = {}) {
  let body = JSON.stringify({ type: "FeatureCollection", features: [] });
  /** @type {{ status: number, remaining: number, body: string } | null} */
  let failure = null;
  let holding = false;
  const held = [];
  const requests = [];
  const waiters = createWaiters("fake USGS server");

  function record(entry) {
    requests.push({ ...entry, receivedAt: new Date().toISOString() });
    waiters.notify();
  }

  const api = {
    get port() {
      return address.port;
    },
    get baseUrl() {
      return `http://127.0.0.1:${address.port}`;
    },
    get requests() {
      return requests;
    },
    serveFixture(fileName) {
      body = readUsgsFixtureText(fileName);
    },
    setFeed(value) {
      body = JSON.stringify(value);
    },
    setRawBody(text) {
      body = String(text);
    },
    fail(next = {}) {
      failure = {
        status: next.status ?? 503,
        remaining: next.times ?? Number.POSITIVE_INFINITY,
        body: next.body ?? "Service Unavailable",
      };
    },
    resetFailures() {
      failure = null;
    },
    hold() {
      holding = true;
    },
    release() {
      holding = false;
      const pending = held.splice(0);
      for (const respond of pending) respond();
      return pending.length;
    },
    waitForRequest(predicate = () => true, waitOptions = {}) {
      const from = waitOptions.fromIndex ?? 0;
      return waiters.until(
        () => requests.slice(from).find(predicate),
        waitOptions.timeoutMs ?? DEFAULT_WAIT_MS,
        "a request",
      );
    },
    async close() {
      held.splice(0);
      server.closeAllConnections();
      await new Promise((resolve) => server.close(() => resolve()));
    },
  };

  function serveSummary(res, entry) {
    if (failure && failure.remaining > 0) {
      failure.remaining -= 1;
      const { status, body: failureBody } = failure;
      if (failure.remaining <= 0) failure = null;
      record({ ...entry, status });
      send(res, status, failureBody, "text/plain; charset=utf-8");
      return;
    }
    // The answer is the feed as it is when the response goes out.
    const respond = () => send(res, 200, body, "application/json");
    record({ ...entry, status: 200, held: holding });
    if (holding) held.push(respond);
    else respond();
  }

  async function serveControl(req, res, url) {
    const action = url.pathname.slice("/__control/".length);
    try {
      if (req.method === "GET" && action === "requests") return send(res, 200, JSON.stringify(requests));
      if (req.method !== "POST") return send(res, 405, '{"error":"POST only"}');
      const text = await readBody(req);
      switch (action) {
        case "feed":
          if (url.searchParams.has("file")) api.serveFixture(url.searchParams.get("file"));
          else api.setFeed(JSON.parse(text));
          return send(res, 200, '{"ok":true}');
        case "raw":
          api.setRawBody(text);
          return send(res, 200, '{"ok":true}');
        case "fail":
          api.fail(text.trim() === "" ? {} : JSON.parse(text));
          return send(res, 200, '{"failing":true}');
        case "reset-failures":
          api.resetFailures();
          return send(res, 200, '{"failing":false}');
        case "hold":
          api.hold();
          return send(res, 200, '{"holding":true}');
        case "release":
          return send(res, 200, JSON.stringify({ released: api.release() }));
        default:
          return send(res, 404, '{"error":"unknown control action"}');
      }
    } catch (error) {
      return send(res, 400, JSON.stringify({ error: error instanceof Error ? error.message : String(error) }));
    }
  }

  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (req.method === "OPTIONS") {
      res.writeHead(204, CORS_HEADERS);
      res.end();
      return;
    }
    const entry = { method: req.method, path: url.pathname, url: url.pathname + url.search };
    if (url.pathname === USGS_SUMMARY_PATH && req.method === "GET") {
      serveSummary(res, { ...entry, kind: "summary" });
      return;
    }
    if (url.pathname.startsWith("/__control/")) {
      void serveControl(req, res, url);
      return;
    }
    record({ ...entry, kind: "other", status: 404 });
    send(res, 404, '{"error":"not found"}');
  });

  const address = await listenOnLoopback(server, options.port);
  if (typeof options.feed === "string") api.serveFixture(options.feed);
  else if (options.feed !== undefined) api.setFeed(options.feed);
  return api;
}

runAsProgram(import.meta.url, async (argv) => {
  const server = await startFakeUsgsServer(readProgramOptions(argv, { "--port": "port", "--feed": "feed" }));
  return { server, where: { port: server.port, baseUrl: server.baseUrl } };
});

// A fake P2PQuake service for tests: one real HTTP server on 127.0.0.1 (random
// free port) that answers the REST history and upgrades the realtime socket.
// Plain JavaScript so that native and browser tests can run it as a process
// with `node tests/fakes/p2pquakeServer.mjs`; types are in the .d.ts beside it.
//
//   startFakeP2PQuakeServer({ port?, history?, fixturesDir? }) → server
//   server.apiBase / server.wsUrl / server.port
//   server.setHistory(items) · server.historyItems
//   server.push(itemOrItems, { history?, copies? })   one message (sent `copies` times); also stored in the history
//   server.sendRaw(text)                     any frame text (malformed on purpose)
//   server.dropConnections()                 cuts every open socket (no close frame)
//   server.silenceConnections()              open sockets stay open but get nothing more (a half-open link)
//   server.refuseConnections() / server.acceptConnections()
//   server.flapConnections(on?)              accept each socket, then close it at once
//   server.failHistory({ status?, times?, body? }) / server.resetHistoryFailures()
//   server.holdHistory() / server.releaseHistory()   park history answers, then send them
//   server.replayHistory(fileName) / server.replayStream(fileName, { intervalMs?, history? })
//   server.requests                          what it received (history and socket upgrades)
//   server.waitForRequest(predicate?, { fromIndex?, timeoutMs? }) / server.waitForClients(n)
//   server.close()
//
// The CLI prints one JSON line {port, apiBase, wsUrl} and then serves a control
// API with the same operations: POST /__control/push?copies= (item or array),
// /__control/raw (text), /__control/drop, /__control/silence, /__control/refuse,
// /__control/accept, /__control/flap ({on}),
// /__control/fail-history ({status, times, body}), /__control/reset-failures,
// /__control/hold-history, /__control/release-history,
// /__control/history (array), /__control/replay-history?file=,
// /__control/replay-stream?file=&intervalMs=; GET /__control/requests.

import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { WebSocketServer } from "ws";
import { fixturePath } from "../fixtures/fixtures.mjs";
import {
  CORS_HEADERS,
  createWaiters,
  listenOnLoopback,
  readBody,
  readProgramOptions,
  runAsProgram,
  sendJson,
} from "./fakeHttp.mjs";

const ALLOWED_CODES = new Set([551, 552, 554, 555, 556, 561, 9611]);
const DEFAULT_LIMIT = 10;
const DEFAULT_WAIT_MS = 10_000;
const DEFAULT_FIXTURES_DIR = fixturePath("p2pquake");
const FIXTURE_NAME = /^[\w.-]+\.json$/;

/** Reads a recorded item file by its bare name; names never reach outside the folder. */
export function loadP2PQuakeFixture(fileName, fixturesDir = DEFAULT_FIXTURES_DIR) {
  if (typeof fileName !== "string" || !FIXTURE_NAME.test(fileName)) {
    throw new Error(`not a fixture file name: ${String(fileName)}`);
  }
  const value = JSON.parse(readFileSync(path.join(fixturesDir, fileName), "utf8"));
  return Array.isArray(value) ? value : [value];
}

// "2022/02/06 13:00:04.16" → sortable number; unreadable times sort last.
function serviceTimeValue(item) {
  const text = item && typeof item === "object" ? item.time : null;
  const match =
    typeof text === "string" &&
    /^(\d{4})\/(\d{1,2})\/(\d{1,2})\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?/.exec(text);
  if (!match) return Number.NEGATIVE_INFINITY;
  const [, y, mo, d, h, mi, s = "0", f = "0"] = match;
  return Date.UTC(+y, +mo - 1, +d, +h, +mi, +s, +f.padEnd(3, "0"));
}

/** The items ordered newest first by their `time`, as the service lists its history. */
export function newestFirst(items) {
  return items
    .map((item, index) => ({ item, index, at: serviceTimeValue(item) }))
    .sort((a, b) => b.at - a.at || a.index - b.index)
    .map((entry) => entry.item);
}

function strictInteger(text) {
  return /^-?\d+$/.test(text) ? Number(text) : Number.NaN;
}

// The service's own validation: a bad parameter is a 400, not a silent default.
function readHistoryQuery(searchParams) {
  const codes = searchParams.getAll("codes").map(strictInteger);
  if (codes.some((code) => !ALLOWED_CODES.has(code))) return { error: "codes" };
  const limitText = searchParams.get("limit");
  const limit = limitText === null ? DEFAULT_LIMIT : strictInteger(limitText);
  if (!(limit >= 1 && limit <= 100)) return { error: "limit" };
  const offsetText = searchParams.get("offset");
  const offset = offsetText === null ? 0 : strictInteger(offsetText);
  if (!(offset >= 0)) return { error: "offset" };
  return { codes, limit, offset };
}

/**
 * Starts the fake service.
 * @param {{ port?: number, history?: unknown[], fixturesDir?: string }} [options]
 */
export async function startFakeP2PQuakeServer(options = {}) {
  const fixturesDir = options.fixturesDir ?? DEFAULT_FIXTURES_DIR;
  let history = Array.isArray(options.history) ? [...options.history] : [];
  let refusing = false;
  let flapping = false;
  let holding = false;
  const heldResponses = [];
  /** @type {{ status: number, remaining: number, body: string } | null} */
  let historyFailure = null;
  const requests = [];
  const clients = new Set();
  // Sockets of a silently dead link: open, but nothing reaches them.
  const silenced = new WeakSet();
  const waiters = createWaiters("fake P2PQuake server");
  const notify = waiters.notify;
  const waitUntil = waiters.until;

  function record(entry) {
    requests.push({ ...entry, receivedAt: new Date().toISOString() });
    notify();
  }

  function broadcast(text) {
    let sent = 0;
    for (const ws of clients) {
      if (ws.readyState === ws.OPEN && !silenced.has(ws)) {
        ws.send(text);
        sent += 1;
      }
    }
    return sent;
  }

  function addToHistory(items) {
    for (const item of items) history.unshift(item);
  }

  const api = {
    get port() {
      return address.port;
    },
    get apiBase() {
      return `http://127.0.0.1:${address.port}`;
    },
    get wsUrl() {
      return `ws://127.0.0.1:${address.port}/v2/ws`;
    },
    get requests() {
      return requests;
    },
    get historyItems() {
      return history;
    },
    get clientCount() {
      return clients.size;
    },
    setHistory(items) {
      history = [...items];
    },
    push(itemOrItems, pushOptions = {}) {
      const items = Array.isArray(itemOrItems) ? itemOrItems : [itemOrItems];
      if (pushOptions.history !== false) addToHistory(items);
      const text = JSON.stringify(itemOrItems);
      let sent = 0;
      for (let copy = 0; copy < (pushOptions.copies ?? 1); copy += 1) sent = broadcast(text);
      return sent;
    },
    sendRaw(text) {
      return broadcast(text);
    },
    dropConnections() {
      const count = clients.size;
      for (const ws of clients) ws.terminate();
      return count;
    },
    silenceConnections() {
      for (const ws of clients) silenced.add(ws);
      return clients.size;
    },
    refuseConnections() {
      refusing = true;
    },
    flapConnections(on = true) {
      flapping = on;
    },
    acceptConnections() {
      refusing = false;
    },
    failHistory(failure = {}) {
      historyFailure = {
        status: failure.status ?? 503,
        remaining: failure.times ?? Number.POSITIVE_INFINITY,
        body: failure.body ?? `{"error":"fake failure ${failure.status ?? 503}"}`,
      };
    },
    resetHistoryFailures() {
      historyFailure = null;
    },
    holdHistory() {
      holding = true;
    },
    releaseHistory() {
      holding = false;
      const pending = heldResponses.splice(0);
      for (const respond of pending) respond();
      return pending.length;
    },
    replayHistory(fileName) {
      history = newestFirst(loadP2PQuakeFixture(fileName, fixturesDir));
      return history.length;
    },
    async replayStream(fileName, streamOptions = {}) {
      // The recording is replayed oldest first, one item per message, like the live relay.
      const items = newestFirst(loadP2PQuakeFixture(fileName, fixturesDir)).reverse();
      for (const [index, item] of items.entries()) {
        if (index > 0 && streamOptions.intervalMs > 0) {
          await new Promise((resolve) => setTimeout(resolve, streamOptions.intervalMs));
        }
        api.push(item, { history: streamOptions.history });
      }
      return items.length;
    },
    waitForRequest(predicate = () => true, waitOptions = {}) {
      const from = waitOptions.fromIndex ?? 0;
      return waitUntil(
        () => requests.slice(from).find(predicate),
        waitOptions.timeoutMs ?? DEFAULT_WAIT_MS,
        "a request",
      );
    },
    waitForClients(count, waitOptions = {}) {
      return waitUntil(
        () => (clients.size === count ? clients.size : undefined),
        waitOptions.timeoutMs ?? DEFAULT_WAIT_MS,
        `${count} socket client(s)`,
      );
    },
    async close() {
      heldResponses.splice(0);
      for (const ws of clients) ws.terminate();
      await new Promise((resolve) => wss.close(() => resolve()));
      server.closeAllConnections();
      await new Promise((resolve) => server.close(() => resolve()));
    },
  };

  function serveHistory(req, res, url) {
    const query = {
      codes: url.searchParams.getAll("codes"),
      limit: url.searchParams.get("limit"),
      offset: url.searchParams.get("offset"),
    };
    const entry = { kind: "history", method: req.method, path: url.pathname, url: url.pathname + url.search, query };
    if (historyFailure && historyFailure.remaining > 0) {
      historyFailure.remaining -= 1;
      const { status, body } = historyFailure;
      if (historyFailure.remaining <= 0) historyFailure = null;
      record({ ...entry, status });
      res.writeHead(status, { ...CORS_HEADERS, "Content-Type": "application/json; charset=utf-8" });
      res.end(body);
      return;
    }
    const parsed = readHistoryQuery(url.searchParams);
    if (parsed.error) {
      record({ ...entry, status: 400 });
      sendJson(res, 400, { error: `invalid ${parsed.error}` });
      return;
    }
    // The answer is taken from the history as it is when the response goes out.
    const respond = () => {
      const codes = new Set(parsed.codes);
      const matching = codes.size === 0 ? history : history.filter((item) => codes.has(item?.code));
      sendJson(res, 200, matching.slice(parsed.offset, parsed.offset + parsed.limit));
    };
    record({ ...entry, status: 200, held: holding });
    if (holding) heldResponses.push(respond);
    else respond();
  }

  async function serveControl(req, res, url) {
    const action = url.pathname.slice("/__control/".length);
    try {
      if (req.method === "GET" && action === "requests") return sendJson(res, 200, requests);
      if (req.method !== "POST") return sendJson(res, 405, { error: "POST only" });
      const body = await readBody(req);
      const json = () => (body.trim() === "" ? {} : JSON.parse(body));
      switch (action) {
        case "push":
          return sendJson(res, 200, {
            sent: api.push(json(), { copies: Number(url.searchParams.get("copies") ?? 1) }),
          });
        case "raw":
          return sendJson(res, 200, { sent: api.sendRaw(body) });
        case "drop":
          return sendJson(res, 200, { dropped: api.dropConnections() });
        case "silence":
          return sendJson(res, 200, { silenced: api.silenceConnections() });
        case "refuse":
          api.refuseConnections();
          return sendJson(res, 200, { refusing: true });
        case "flap":
          api.flapConnections(json().on !== false);
          return sendJson(res, 200, { flapping: json().on !== false });
        case "accept":
          api.acceptConnections();
          return sendJson(res, 200, { refusing: false });
        case "fail-history":
          api.failHistory(json());
          return sendJson(res, 200, { failing: true });
        case "reset-failures":
          api.resetHistoryFailures();
          return sendJson(res, 200, { failing: false });
        case "hold-history":
          api.holdHistory();
          return sendJson(res, 200, { holding: true });
        case "release-history":
          return sendJson(res, 200, { released: api.releaseHistory() });
        case "history":
          api.setHistory(json());
          return sendJson(res, 200, { count: history.length });
        case "replay-history":
          return sendJson(res, 200, { count: api.replayHistory(url.searchParams.get("file")) });
        case "replay-stream": {
          const intervalMs = Number(url.searchParams.get("intervalMs") ?? 0);
          const sent = await api.replayStream(url.searchParams.get("file"), { intervalMs });
          return sendJson(res, 200, { sent });
        }
        default:
          return sendJson(res, 404, { error: "unknown control action" });
      }
    } catch (error) {
      return sendJson(res, 400, { error: error instanceof Error ? error.message : String(error) });
    }
  }

  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (req.method === "OPTIONS") {
      res.writeHead(204, CORS_HEADERS);
      res.end();
      return;
    }
    if (url.pathname === "/v2/history" && req.method === "GET") {
      serveHistory(req, res, url);
      return;
    }
    if (url.pathname.startsWith("/__control/")) {
      void serveControl(req, res, url);
      return;
    }
    record({ kind: "other", method: req.method, path: url.pathname, url: url.pathname + url.search, status: 404 });
    sendJson(res, 404, { error: "not found" });
  });

  const wss = new WebSocketServer({ noServer: true });
  server.on("upgrade", (req, socket, head) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const entry = { kind: "websocket", method: req.method, path: url.pathname, url: url.pathname + url.search };
    if (url.pathname !== "/v2/ws" || refusing) {
      const status = refusing ? 503 : 404;
      record({ ...entry, status, accepted: false });
      socket.end(
        `HTTP/1.1 ${status} ${status === 503 ? "Service Unavailable" : "Not Found"}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`,
      );
      socket.destroy();
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      clients.add(ws);
      ws.on("close", () => {
        clients.delete(ws);
        notify();
      });
      ws.on("error", () => ws.terminate());
      record({ ...entry, status: 101, accepted: true, flapped: flapping });
      if (flapping) ws.terminate();
    });
  });

  const address = await listenOnLoopback(server, options.port);
  return api;
}

runAsProgram(import.meta.url, async (argv) => {
  const cli = readProgramOptions(argv, { "--port": "port", "--history": "historyFile" });
  const server = await startFakeP2PQuakeServer({ port: cli.port });
  if (cli.historyFile) server.replayHistory(cli.historyFile);
  return { server, where: { port: server.port, apiBase: server.apiBase, wsUrl: server.wsUrl } };
});

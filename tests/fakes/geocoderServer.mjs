// A fake Nominatim-compatible address search for tests: one real HTTP server
// on 127.0.0.1 (random free port) answering GET /search with a recorded
// answer, an empty list, an HTTP error, a malformed body or no answer at all.
// Types are in the .d.mts beside it.
//
//   startFakeGeocoderServer({ port? }) → server
//   server.baseUrl · server.requests
//   server.serveFixture(fileName) · server.setAnswer(value) · server.setRawBody(text)
//   server.fail(status) · server.hold() / server.release()
//   server.close()

import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { fixturePath } from "../fixtures/fixtures.mjs";
import { CORS_HEADERS, listenOnLoopback } from "./fakeHttp.mjs";

const FIXTURE_NAME = /^[\w.-]+\.json$/;

export function readNominatimFixtureText(fileName) {
  if (typeof fileName !== "string" || !FIXTURE_NAME.test(fileName)) {
    throw new Error(`not a Nominatim fixture file name: ${String(fileName)}`);
  }
  return readFileSync(fixturePath("nominatim", fileName), "utf8");
}

/** Starts the fake search; it answers an empty list (nothing found) until told otherwise. */
export async function startFakeGeocoderServer(options = {}) {
  let status = 200;
  let body = "[]";
  let holding = false;
  const held = [];
  const requests = [];

  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (req.method === "OPTIONS") {
      res.writeHead(204, CORS_HEADERS).end();
      return;
    }
    const found = url.pathname === "/search" && req.method === "GET";
    requests.push({
      path: url.pathname,
      query: url.search.slice(1),
      accept: req.headers.accept ?? null,
      acceptLanguage: req.headers["accept-language"] ?? null,
      receivedAt: new Date().toISOString(),
    });
    const [answerStatus, answerBody] = found ? [status, body] : [404, '{"error":"not found"}'];
    const respond = () => {
      if (res.destroyed) return;
      res.writeHead(answerStatus, { ...CORS_HEADERS, "Content-Type": "application/json; charset=utf-8" });
      res.end(answerBody);
    };
    if (found && holding) held.push(respond);
    else respond();
  });

  const address = await listenOnLoopback(server, options.port);
  const answer = (nextStatus, nextBody) => {
    status = nextStatus;
    body = nextBody;
  };
  return {
    get baseUrl() {
      return `http://127.0.0.1:${address.port}`;
    },
    get requests() {
      return requests;
    },
    serveFixture: (fileName) => answer(200, readNominatimFixtureText(fileName)),
    setAnswer: (value) => answer(200, JSON.stringify(value)),
    setRawBody: (text) => answer(200, String(text)),
    fail: (failureStatus = 503) => answer(failureStatus, '{"error":"failing on purpose"}'),
    hold() {
      holding = true;
    },
    release() {
      holding = false;
      const pending = held.splice(0);
      for (const respond of pending) respond();
      return pending.length;
    },
    async close() {
      held.splice(0);
      server.closeAllConnections();
      await new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

// What the fake services share: open CORS for pages on other ports, request
// bodies, waiting on what a server has seen, listening on 127.0.0.1, and
// running as a process that prints where it listens.

import { once } from "node:events";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const CORS_HEADERS = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
  "Access-Control-Allow-Headers": "*",
};

export function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    req.on("error", reject);
  });
}

export function sendJson(res, status, value) {
  res.writeHead(status, { ...CORS_HEADERS, "Content-Type": "application/json; charset=utf-8" });
  res.end(JSON.stringify(value));
}

/**
 * Waits on a server's state: `notify()` after every change, and `until(test)`
 * resolves with the first value other than undefined that `test` returns.
 */
export function createWaiters(serverName) {
  const waiters = new Set();
  return {
    notify() {
      for (const waiter of [...waiters]) waiter.check();
    },
    until(test, timeoutMs, what) {
      return new Promise((resolve, reject) => {
        const waiter = {
          check() {
            const result = test();
            if (result === undefined) return;
            waiters.delete(waiter);
            clearTimeout(timer);
            resolve(result);
          },
        };
        const timer = setTimeout(() => {
          waiters.delete(waiter);
          reject(new Error(`${serverName}: timed out waiting for ${what}`));
        }, timeoutMs);
        waiters.add(waiter);
        waiter.check();
      });
    },
  };
}

/** Listens on 127.0.0.1 (a free port unless given) and resolves with the address. */
export async function listenOnLoopback(server, port = 0) {
  server.listen(port, "127.0.0.1");
  await once(server, "listening");
  return /** @type {import("node:net").AddressInfo} */ (server.address());
}

/** `--name value` pairs, keyed by `names` (flag → key); `port` becomes a number. */
export function readProgramOptions(argv, names) {
  const options = {};
  for (let i = 0; i < argv.length; i += 1) {
    const key = names[argv[i]];
    if (!key || i + 1 >= argv.length) throw new Error(`unknown argument: ${argv[i]}`);
    options[key] = argv[(i += 1)];
  }
  if (options.port !== undefined) options.port = Number(options.port);
  return options;
}

/**
 * When the module at `moduleUrl` is the program node runs: starts the service,
 * prints one JSON line saying where it listens, and closes it on SIGTERM or SIGINT.
 */
export function runAsProgram(moduleUrl, start) {
  if (!process.argv[1] || path.resolve(process.argv[1]) !== fileURLToPath(moduleUrl)) return;
  start(process.argv.slice(2)).then(
    ({ server, where }) => {
      process.stdout.write(`${JSON.stringify(where)}\n`);
      const shutdown = () => {
        server.close().then(() => process.exit(0));
      };
      process.on("SIGTERM", shutdown);
      process.on("SIGINT", shutdown);
    },
    (error) => {
      process.stderr.write(`${error instanceof Error ? error.message : String(error)}\n`);
      process.exit(1);
    },
  );
}

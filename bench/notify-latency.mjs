#!/usr/bin/env node
// The driver of bench/notify-latency.sh (run it through that script, which
// gives it a virtual display and a session bus): serves a fake P2PQuake
// service, starts the application on it, sends one JMA report at a time over
// the socket, and matches each with its Notify call on the session bus as
// dbus-monitor recorded it. Prints figures; asserts nothing.
//
//   node bench/notify-latency.mjs APP MONITOR_LOG APP_LOG [items, default 200] [mean spacing ms, default 1500]

import { spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { loadP2PQuakeFixture, startFakeP2PQuakeServer } from "../tests/fakes/p2pquakeServer.mjs";

const [app, monitorLog, appLog] = process.argv.slice(2, 5);
const itemCount = Number(process.argv[5] ?? 200);
const spacingMs = Number(process.argv[6] ?? 1500);
const CLOSED = "http://127.0.0.1:65535";

// A recorded JMA report ("ScaleAndDestination", 2020-12-04), made into earthquake n of the run.
const REPORT = loadP2PQuakeFixture("p2pquake-551-issue-types-7items.json")[2];
const jst = (ms) => new Date(ms + 9 * 3_600_000).toISOString().slice(0, 19).replace("T", " ").replaceAll("-", "/");

/**
 * Earthquake n: origin about 30 s before it is sent, each a whole second after the one before
 * (the service writes whole seconds), so each is the newest and fresh; a point of its own on a
 * 1.5° grid, so no two are taken for one earthquake; intensity 3, which sounds a short chime and
 * speaks nothing; its depth (n km) marks its notification's body.
 */
let lastOriginMs = 0;
function report(n, sentMs) {
  const originMs = Math.max(Math.floor((sentMs - 30_000) / 1000) * 1000, lastOriginMs + 1000);
  lastOriginMs = originMs;
  return {
    ...REPORT,
    id: `bench-${n}`,
    time: jst(originMs + 90_000),
    issue: { ...REPORT.issue, time: jst(originMs + 60_000) },
    earthquake: {
      ...REPORT.earthquake,
      time: jst(originMs),
      maxScale: 30,
      hypocenter: {
        ...REPORT.earthquake.hypocenter,
        latitude: 25 + (n % 13) * 1.5,
        longitude: 124 + (Math.floor(n / 13) % 16) * 1.5,
        depth: n,
      },
    },
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Notify calls in the monitor's log: bus time (ms) and the body's depth mark. */
function notifyCalls() {
  const calls = [];
  const lines = readFileSync(monitorLog, "utf8").split("\n");
  for (let i = 0; i < lines.length; i += 1) {
    const call = /^method call time=(\d+\.\d+) .*member=Notify$/.exec(lines[i]);
    if (!call) continue;
    // app name, id, icon, title, then the body (two lines).
    const body = lines.slice(i + 5, i + 7).join("\n");
    const depth = /深さ(\d+)km/.exec(body);
    if (depth) calls.push({ atMs: Number(call[1]) * 1000, n: Number(depth[1]) });
  }
  return calls;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const server = await startFakeP2PQuakeServer();
const child = spawn(
  app,
  [
    "--p2pquake-api",
    server.apiBase,
    `--p2pquake-ws=${server.wsUrl}`,
    "--usgs",
    CLOSED,
    "--geocoder",
    CLOSED,
    "--tiles",
    `${CLOSED}/{z}/{x}/{y}{r}.png`,
  ],
  { stdio: ["ignore", "pipe", "pipe"] },
);
let output = "";
child.stdout.on("data", (chunk) => (output += chunk));
child.stderr.on("data", (chunk) => (output += chunk));

try {
  await server.waitForClients(1, { timeoutMs: 120_000 });
  // The first evaluation takes its baseline on the empty list.
  await sleep(3000);

  const sentAt = new Map();
  const startedMs = Date.now();
  for (let n = 0; n < itemCount; n += 1) {
    const now = Date.now();
    server.push(report(n, now));
    sentAt.set(n, now);
    // Spacing varies by ±1/3 around its mean, as bulletins do not come on a beat.
    await sleep(spacingMs * (2 / 3 + (2 / 3) * Math.random()));
  }
  await sleep(5000);

  const latencies = [];
  for (const call of notifyCalls()) {
    const sent = sentAt.get(call.n);
    if (sent !== undefined) latencies.push(call.atMs - sent);
  }
  latencies.sort((a, b) => a - b);
  const ms = (value) => `${value.toFixed(1)} ms`;
  console.log(
    `items sent over the socket: ${itemCount}, mean spacing ${spacingMs} ms, over ${((Date.now() - startedMs) / 1000).toFixed(0)} s`,
  );
  console.log(`notifications on the bus:   ${latencies.length}`);
  if (latencies.length > 0) {
    const mean = latencies.reduce((sum, value) => sum + value, 0) / latencies.length;
    console.log("frame sent -> Notify on the session bus:");
    console.log(
      `  p50 ${ms(percentile(latencies, 50))}   p90 ${ms(percentile(latencies, 90))}   p99 ${ms(percentile(latencies, 99))}`,
    );
    console.log(`  min ${ms(latencies[0])}   max ${ms(latencies[latencies.length - 1])}   mean ${ms(mean)}`);
  }
  console.log(
    `load average: ${loadavg()
      .map((value) => value.toFixed(2))
      .join(" ")}`,
  );
} finally {
  child.kill("SIGTERM");
  await new Promise((resolve) => child.once("exit", resolve));
  writeFileSync(appLog, output);
  await server.close();
}

#!/usr/bin/env node
// The driver of bench/chaos.sh (run it through that script, which gives it a
// virtual display, a session bus and a sound server): serves a fake P2PQuake
// service in-process, starts the application on it, and for MINUTES mixes, at
// seeded random moments, recorded items moved to now, EEW bursts, duplicates,
// garbage frames, link trouble and failing or held history reads. A few
// strong, distinct EEWs go out on a healthy link and are sent again later
// (copies, after a drop and a history refill); each should be announced once.
// Prints figures; asserts nothing; exits non-zero only if the application died.
//
//   node bench/chaos.mjs APP MONITOR_LOG APP_LOG RESULTS_DIR [minutes, default 15] [seed]

import { execFileSync, spawn } from "node:child_process";
import { createWriteStream, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";
import { loadP2PQuakeFixture, startFakeP2PQuakeServer } from "../tests/fakes/p2pquakeServer.mjs";

const [app, monitorLog, appLog, resultsDir] = process.argv.slice(2, 6);
const minutes = Number(process.argv[6] ?? 15);
const seed = Number(process.argv[7] ?? Math.floor(Math.random() * 2 ** 32)) >>> 0;
const CLOSED = "http://127.0.0.1:65535";
const MAX_FRAME = 2 * 1024 * 1024;
const SAMPLE_MS = 30_000;
// An earthquake is announced only this soon after its origin.
const FRESH_MS = 15 * 60_000;
// After the last send: deliveries wait for the alarm and the speech before they log.
const SETTLE_MS = 45_000;
const QUIET_DELIVERIES_MS = 30_000;
const LONGEST_SETTLE_MS = 300_000;
// EEW events carry their number in their depth (深さNkm in the notification body).
const FIRST_MARK = 100;
const MARKS = 500;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---------------------------------------------------------------------------
// Seeded randomness: every concurrent task draws from its own fork, so a run
// with the same seed makes the same choices whatever the timing.

function mulberry32(state) {
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

class Rng {
  constructor(seedValue) {
    this.next = mulberry32(seedValue);
  }
  between(lo, hi) {
    return lo + (hi - lo) * this.next();
  }
  int(lo, hi) {
    return Math.floor(this.between(lo, hi + 1));
  }
  chance(p) {
    return this.next() < p;
  }
  pick(list) {
    return list[Math.floor(this.next() * list.length)];
  }
  fork() {
    return new Rng(Math.floor(this.next() * 2 ** 32));
  }
}

// ---------------------------------------------------------------------------
// Service times (JST, "2022/08/11 00:53:24.336")

function jst(ms, fractionDigits = 0) {
  const iso = new Date(ms + 9 * 3_600_000).toISOString();
  const text = iso.slice(0, 19).replace("T", " ").replaceAll("-", "/");
  return fractionDigits > 0 ? `${text}.${iso.slice(20, 20 + fractionDigits)}` : text;
}

const SERVICE_TIME = /^(\d{4})\/(\d{2})\/(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,3}))?$/;

function serviceTimeMs(text) {
  const match = typeof text === "string" ? SERVICE_TIME.exec(text) : null;
  if (!match || Number(match[1]) < 1900) return null;
  const [, y, mo, d, h, mi, s, f = "0"] = match;
  return Date.UTC(+y, +mo - 1, +d, +h, +mi, +s, +f.padEnd(3, "0")) - 9 * 3_600_000;
}

/** Every service time inside `value` moved by `deltaMs`; placeholders ("0001/01/01") stay. */
function shiftTimes(value, deltaMs) {
  if (typeof value === "string") {
    const ms = serviceTimeMs(value);
    return ms === null ? value : jst(ms + deltaMs, SERVICE_TIME.exec(value)[7]?.length ?? 0);
  }
  if (Array.isArray(value)) return value.map((entry) => shiftTimes(entry, deltaMs));
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([key, entry]) => [key, shiftTimes(entry, deltaMs)]));
  }
  return value;
}

// Two records of one origin second may be taken for one earthquake; every origin the run makes is its own.
const usedOrigins = new Set();
function uniqueOrigin(ms) {
  let second = Math.floor(ms / 1000) * 1000;
  while (usedOrigins.has(second)) second -= 1000;
  usedOrigins.add(second);
  return second;
}

let itemCount = 0;
const newId = (kind) => `chaos-${seed}-${kind}-${(itemCount += 1)}`;

/**
 * A recorded item as if the service had just sent it: issued now (its issue time, else its own
 * time), every other time moved as far; a relay time recorded days after the issue becomes now.
 */
function movedToNow(item, kind) {
  const now = Date.now();
  const ref = serviceTimeMs(item.issue?.time) ?? serviceTimeMs(item.time);
  if (ref === null) return { ...structuredClone(item), id: newId(kind) };
  let delta = now - ref;
  const origin = serviceTimeMs(item.earthquake?.time);
  if (origin !== null) delta = uniqueOrigin(origin + delta) - origin;
  const moved = { ...shiftTimes(item, delta), id: newId(kind) };
  for (const key of ["time", "created_at"]) {
    if (serviceTimeMs(moved[key]) > now) moved[key] = jst(now, 3);
  }
  return moved;
}

// ---------------------------------------------------------------------------
// Recorded items

const fixture = (name) => loadP2PQuakeFixture(name);
const REPORTS_551 = fixture("p2pquake-551-issue-types-7items.json");
const TSUNAMI_552 = fixture("p2pquake-552-tsunami-4items.json");
const EEW_556 = fixture("p2pquake-556-eew-20220811-soya.json")[0];
const DETECTION_554 = fixture("p2pquake-554-eew-detection-20201122.json");
const AREA_PEERS_555 = fixture("p2pquake-555-areapeers-20201204.json");
const DB_RECORDS = fixture("p2pquake-561-555-dbrecords-20220206-1300-1327.json");
const USERQUAKES_561 = [
  ...fixture("p2pquake-561-userquake-20201203-areas275-225.json"),
  ...DB_RECORDS.filter((item) => item.code === 561),
];
const EVALUATIONS_9611 = fixture("p2pquake-9611-userquake-evaluation-2items.json");

// JMA epicentre names with a forecast area near each.
const PLACES = [
  { name: "宗谷地方北部", pref: "北海道道北", area: "宗谷地方北部", lat: 44.9, lon: 142.1 },
  { name: "石川県能登地方", pref: "石川県", area: "石川県能登", lat: 37.5, lon: 137.2 },
  { name: "茨城県南部", pref: "茨城県", area: "茨城県南部", lat: 36.1, lon: 140.1 },
  { name: "千葉県東方沖", pref: "千葉県", area: "千葉県北東部", lat: 35.7, lon: 140.8 },
  { name: "福島県沖", pref: "福島県", area: "福島県浜通り", lat: 37.7, lon: 141.6 },
  { name: "日向灘", pref: "宮崎県", area: "宮崎県南部平野部", lat: 32.0, lon: 131.9 },
  { name: "岩手県沖", pref: "岩手県", area: "岩手県沿岸南部", lat: 39.6, lon: 142.1 },
  { name: "紀伊水道", pref: "和歌山県", area: "和歌山県北部", lat: 34.0, lon: 134.9 },
];
// JMA intensity scale: 10 = 1 … 45 = 5-, 50 = 5+, 55 = 6-, 60 = 6+, 70 = 7.
const SCALES = [10, 20, 30, 40, 45, 50, 55, 60, 70];
const STRONG_SCALES = [45, 50, 55, 60];

// ---------------------------------------------------------------------------
// EEW events

const eewEvents = [];
const eventOfItem = new Map();

function newEewEvent(rng, strong) {
  const index = eewEvents.length;
  const originMs = uniqueOrigin(Date.now() - rng.int(5, 20) * 1000);
  const event = {
    index,
    mark: FIRST_MARK + (index % MARKS),
    strong,
    place: rng.pick(PLACES),
    originMs,
    eventId: jst(originMs).replace(/\D/g, ""),
    serial: 0,
    // Non-cancelling frames that reached an open socket, and when the first did.
    socketSends: 0,
    firstSocketSendMs: null,
    cancelSent: false,
    items: [],
  };
  eewEvents.push(event);
  return event;
}

/** The next serial of an event: a warning with this forecast, or its cancellation (no `earthquake`). */
function eewItem(event, { scale, magnitude, cancelled = false }) {
  event.serial += 1;
  const now = Date.now();
  const { place } = event;
  const item = {
    ...structuredClone(EEW_556),
    id: newId(`eew${event.index}`),
    issue: { eventId: event.eventId, serial: String(event.serial), time: jst(now - 1000) },
    time: jst(now, 3),
    timestamp: { convert: jst(now, 3), register: jst(now, 3) },
    cancelled,
  };
  if (cancelled) {
    delete item.earthquake;
    item.areas = [];
  } else {
    item.earthquake = {
      arrivalTime: jst(event.originMs + 3000),
      condition: "",
      hypocenter: {
        depth: event.mark,
        latitude: place.lat + (event.serial % 3) * 0.1,
        longitude: place.lon,
        magnitude,
        name: place.name,
        reduceName: place.pref,
      },
      originTime: jst(event.originMs),
    };
    const lower = SCALES[Math.max(0, SCALES.indexOf(scale) - 2)];
    item.areas = [
      {
        arrivalTime: jst(event.originMs + 20_000),
        kindCode: "10",
        name: place.area,
        pref: place.pref,
        scaleFrom: scale,
        scaleTo: scale,
      },
      {
        arrivalTime: null,
        kindCode: "11",
        name: `${place.pref}その他`,
        pref: place.pref,
        scaleFrom: lower,
        scaleTo: lower,
      },
    ];
  }
  event.items.push(item);
  eventOfItem.set(item.id, event);
  return item;
}

// ---------------------------------------------------------------------------
// The service, the application and what the run counts

const counts = new Map();
// Every operation, timed, for digging into a run afterwards.
const journal = [];
function count(name, details = {}) {
  counts.set(name, (counts.get(name) ?? 0) + 1);
  journal.push({ atS: (Date.now() - startedMs) / 1000, op: name, ...details });
}
let framesSent = 0;
// Items sent so far, for repeats (garbage stays out).
const sentItems = [];

const server = await startFakeP2PQuakeServer();

function noteEewSend(item, sent) {
  const event = eventOfItem.get(item.id);
  if (!event) return;
  if (item.cancelled === true) event.cancelSent = true;
  else if (sent > 0) {
    event.socketSends += 1;
    event.firstSocketSendMs ??= Date.now();
  }
}

/** One item over the socket (`copies` times) and into the history; returns how many sockets got it. */
function send(name, item, copies = 1) {
  const sent = server.push(item, { copies });
  // The instant the list orders it by: the issue time, else its own time.
  const listMs = serviceTimeMs(item?.issue?.time) ?? serviceTimeMs(item?.time);
  count(name, { id: item?.id, code: item?.code, copies, sent, listMs });
  framesSent += copies;
  sentItems.push(item);
  if (sentItems.length > 400) sentItems.splice(0, 100);
  noteEewSend(item, sent);
  return sent;
}

function sendRaw(name, frame) {
  const sent = server.sendRaw(frame);
  count(name, { length: frame.length, sent });
  framesSent += 1;
  return sent;
}

const tag = `chaos-${seed}-${process.pid}`;
writeFileSync(appLog, "");
const appOutput = createWriteStream(appLog, { flags: "a" });
const startedMs = Date.now();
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
  { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, BENCH_TAG: tag } },
);
child.stdout.pipe(appOutput, { end: false });
child.stderr.pipe(appOutput, { end: false });
let appExit = null;
let stopping = false;
const appEnded = new Promise((resolve) =>
  child.once("exit", (code, signal) => {
    appExit = { code, signal, afterS: (Date.now() - startedMs) / 1000, whileRunning: !stopping };
    resolve();
  }),
);

const appClosed = new Promise((resolve) => child.once("close", resolve));

async function waitFor(test, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (test()) return true;
    if (appExit) return false;
    await sleep(250);
  }
  return test();
}

const logText = () => readFileSync(appLog, "utf8");

// ---------------------------------------------------------------------------
// The application's processes: BENCH_TAG in their environment, or descendants
// of the one spawned. PSS from smaps_rollup, CPU ticks from stat.

const CLK_TCK = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());

function readProc(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, "utf8");
  } catch {
    return null;
  }
}

function appPids() {
  const parentOf = new Map();
  const found = new Set();
  const needle = `BENCH_TAG=${tag}`;
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readProc(name, "stat");
    if (stat === null) continue;
    parentOf.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    if ((readProc(name, "environ") ?? "").split("\0").includes(needle)) found.add(Number(name));
  }
  for (const pid of parentOf.keys()) {
    for (let p = pid, hops = 0; p > 1 && hops < 64; p = parentOf.get(p) ?? 0, hops += 1) {
      if (p === child.pid) {
        found.add(pid);
        break;
      }
    }
  }
  return [...found];
}

const samples = [];
const lastTicks = new Map(); // pid → { role, ticks }
const webProcesses = new Set();

function sample(label) {
  let pss = 0;
  let anon = 0;
  const byRole = {};
  for (const pid of appPids()) {
    const role = (readProc(pid, "comm") ?? "?").trim();
    const stat = readProc(pid, "stat");
    const rollup = readProc(pid, "smaps_rollup");
    if (stat === null || rollup === null) continue;
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    lastTicks.set(pid, { role, ticks: Number(fields[11]) + Number(fields[12]) });
    const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? 0);
    pss += kb("Pss");
    anon += kb("Pss_Anon");
    byRole[role] = (byRole[role] ?? 0) + kb("Pss");
    if (role.startsWith("WebKitWebProces")) webProcesses.add(pid);
  }
  const ticks = [...lastTicks.values()].reduce((sum, entry) => sum + entry.ticks, 0);
  samples.push({
    label,
    atS: (Date.now() - startedMs) / 1000,
    pssKb: pss,
    anonKb: anon,
    byRole,
    ticks,
    clients: server.clientCount,
  });
}

// ---------------------------------------------------------------------------
// Link state: each episode ends by its own timer, unless a newer one or a calm stretch ended it first.

const link = { refusing: 0, flapping: 0, silenced: 0, holding: 0 };
let episodes = 0;
let calmDepth = 0;
const tasks = new Set();
const track = (promise) => {
  const task = promise.catch((error) => count(`driver error: ${error?.message ?? error}`));
  tasks.add(task);
  void task.then(() => tasks.delete(task));
  return task;
};

function endLater(key, ms, end) {
  const mine = (episodes += 1);
  link[key] = mine;
  setTimeout(() => {
    if (link[key] !== mine) return;
    link[key] = 0;
    end();
  }, ms).unref();
}

/** Ends every episode; returns whether the silent socket had to be dropped for it. */
function endLinkTrouble() {
  server.acceptConnections();
  server.flapConnections(false);
  server.resetHistoryFailures();
  server.releaseHistory();
  const dropped = link.silenced !== 0;
  if (dropped) server.dropConnections();
  for (const key of Object.keys(link)) link[key] = 0;
  return dropped;
}

const isAcceptedSocket = (request) => request.kind === "websocket" && request.accepted;

/** Runs `body` on a healthy link: trouble ended, a socket open for 3 s and kept, no link operation meanwhile. */
async function calm(body) {
  calmDepth += 1;
  try {
    const from = server.requests.length;
    const dropped = endLinkTrouble();
    // Terminated sockets leave the server's list a moment later.
    await sleep(200);
    const healthy = await waitFor(() => {
      const last = server.requests.slice(dropped ? from : 0).findLast(isAcceptedSocket);
      return (
        server.clientCount >= 1 &&
        last !== undefined &&
        !last.flapped &&
        Date.now() - Date.parse(last.receivedAt) >= 3000
      );
    }, 120_000);
    if (!healthy) count("calm: no healthy socket within 120 s");
    await body();
  } finally {
    calmDepth -= 1;
  }
}

/** After a drop: a new socket, then the earthquake feed's history read after it. */
async function waitForReconnectAndRefill(fromIndex, timeoutMs) {
  return waitFor(() => {
    const later = server.requests.slice(fromIndex);
    const socket = later.findIndex(isAcceptedSocket);
    return (
      socket >= 0 &&
      later
        .slice(socket + 1)
        .some((request) => request.kind === "history" && request.status === 200 && request.query?.codes.includes("551"))
    );
  }, timeoutMs);
}

// ---------------------------------------------------------------------------
// Strong EEWs: sent on a healthy link, updated, then sent again after a drop and a refill.

const strongResends = { attempted: 0, refillSeen: 0 };

async function strongEew(rng) {
  let event;
  let update;
  await calm(async () => {
    event = newEewEvent(rng, true);
    const scale = rng.pick(STRONG_SCALES);
    const magnitude = Math.round(rng.between(5.5, 7.5) * 10) / 10;
    event.copies = rng.int(2, 5);
    event.firstSent = send("strong EEW (new event)", eewItem(event, { scale, magnitude }), event.copies);
    await sleep(rng.between(3000, 8000));
    const higher = STRONG_SCALES[Math.min(STRONG_SCALES.length - 1, STRONG_SCALES.indexOf(scale) + 1)];
    update = eewItem(event, { scale: higher, magnitude: Math.round((magnitude + 0.2) * 10) / 10 });
    send("strong EEW update (next serial)", update, rng.int(1, 3));
    await sleep(10_000);
  });
  await sleep(rng.between(30_000, 90_000));
  await calm(async () => {
    const from = server.requests.length;
    server.dropConnections();
    count("drop (before a strong EEW is sent again)");
    strongResends.attempted += 1;
    if (await waitForReconnectAndRefill(from, 90_000)) strongResends.refillSeen += 1;
    await sleep(2000);
    send("strong EEW sent again after drop + refill", update, rng.int(2, 4));
    await sleep(rng.between(1000, 4000));
    send("strong EEW sent again after drop + refill", event.items[0], 1);
    await sleep(10_000);
  });
}

// ---------------------------------------------------------------------------
// Operations of the mix

/** A burst of one EEW event: serials a few seconds apart, some repeated, some ending in a cancellation. */
async function eewBurst(rng) {
  const event = newEewEvent(rng, false);
  let scale = rng.pick(SCALES);
  let magnitude = Math.round(rng.between(3.5, 7.0) * 10) / 10;
  const serials = rng.int(1, 6);
  for (let n = 0; n < serials; n += 1) {
    send("EEW burst serial", eewItem(event, { scale, magnitude }), rng.chance(0.25) ? rng.int(2, 5) : 1);
    await sleep(rng.between(300, 4000));
    scale = SCALES[Math.min(SCALES.length - 1, Math.max(0, SCALES.indexOf(scale) + rng.int(-1, 2)))];
    magnitude = Math.round((magnitude + rng.between(-0.3, 0.5)) * 10) / 10;
  }
  if (rng.chance(0.3))
    send(
      "EEW cancellation (no earthquake object)",
      eewItem(event, { scale, magnitude, cancelled: true }),
      rng.int(1, 2),
    );
}

async function peers(rng) {
  for (let n = rng.int(1, 6); n > 0; n -= 1) {
    send("561 peer detection", movedToNow(rng.pick(USERQUAKES_561), "561"), rng.chance(0.2) ? 2 : 1);
    await sleep(rng.between(200, 2000));
  }
  if (rng.chance(0.5)) send("9611 peer evaluation", movedToNow(rng.pick(EVALUATIONS_9611), "9611"));
  if (rng.chance(0.2)) send("555 area peers", movedToNow(rng.pick(AREA_PEERS_555), "555"));
  if (rng.chance(0.1)) send("554 EEW detection", movedToNow(rng.pick(DETECTION_554), "554"));
}

const WRONG_VALUES = [
  null,
  true,
  false,
  0,
  -1,
  1e308,
  -1e308,
  12.5,
  "",
  "551",
  "NaN",
  "2099/99/99 99:99:99",
  [],
  {},
  [null],
  { $: 1 },
];

function wrongValue(rng) {
  return rng.chance(0.1) ? "x".repeat(rng.int(1, 5000)) : structuredClone(rng.pick(WRONG_VALUES));
}

/** A real item (moved to now) with a few values swapped for wrong types. */
function wrongTyped(rng) {
  const base = rng.pick([
    () => movedToNow(rng.pick(REPORTS_551), "bad551"),
    () => movedToNow(rng.pick(TSUNAMI_552), "bad552"),
    () => movedToNow(rng.pick(USERQUAKES_561), "bad561"),
    () => movedToNow(rng.pick(EVALUATIONS_9611), "bad9611"),
    () => {
      // Its own event and depth 7: any announcement it makes is not one of the counted ones.
      const originMs = uniqueOrigin(Date.now() - 10_000);
      const item = { ...structuredClone(EEW_556), id: newId("bad556"), time: jst(Date.now(), 3) };
      item.issue = { ...item.issue, eventId: jst(originMs).replace(/\D/g, "") };
      item.earthquake = {
        ...item.earthquake,
        originTime: jst(originMs),
        hypocenter: { ...item.earthquake.hypocenter, depth: 7 },
      };
      return item;
    },
  ])();
  for (let n = rng.int(1, 4); n > 0; n -= 1) {
    let holder = base;
    // Walk down a random path, then replace what is there.
    for (let depth = rng.int(0, 3); depth > 0; depth -= 1) {
      const keys = Object.keys(holder).filter((key) => holder[key] && typeof holder[key] === "object");
      if (keys.length === 0) break;
      holder = holder[rng.pick(keys)];
    }
    const keys = Object.keys(holder);
    if (keys.length === 0) continue;
    holder[rng.pick(keys)] = rng.chance(0.15) ? rng.pick([551, 552, 556, 561, 9611]) : wrongValue(rng);
  }
  if (rng.chance(0.2)) base.code = rng.pick([551, 552, 556, 561, 9611, "551", null]);
  return base;
}

const INVALID_JSON = [
  "{",
  '{"code":551,',
  "[1,2",
  '{"code":556 "id":"x"}',
  "undefined",
  "NaN",
  "{}}",
  "\u0000\u0007\u001b[31m",
  "",
  " ",
  "'single'",
  '{"a":1}{"b":2}',
  '{"code":551,"earthquake":{"hypocenter":{"name":"\\ud800"}}}',
  '{"code":551,"id":"dup","id":"dup2","earthquake":null}',
];

/** Exactly `length` characters of JSON or text; the filler is ASCII, so characters and bytes agree. */
function sized(rng, length) {
  const kind = rng.pick(["item with a huge name", "item with a huge unknown field", "JSON string", "plain text"]);
  if (kind === "JSON string") return { kind, text: `"${"a".repeat(length - 2)}"` };
  if (kind === "plain text") return { kind, text: "z".repeat(length) };
  const item = movedToNow(rng.pick(REPORTS_551), "huge");
  const marker = "\u0001FILL\u0001";
  if (kind === "item with a huge name") item.earthquake.hypocenter.name = marker;
  else item.padding = marker;
  const shell = JSON.stringify(item);
  const fill = Math.max(0, length - (shell.length - JSON.stringify(marker).length + 2));
  return { kind, text: shell.replace(JSON.stringify(marker), `"${"N".repeat(fill)}"`) };
}

function deeplyNested(rng) {
  const shape = rng.pick(["arrays", "objects", "inside an item"]);
  if (shape === "arrays") {
    const depth = rng.pick([1_000, 100_000, 1_000_000]);
    return { shape, depth, text: "[".repeat(depth) + "]".repeat(depth) };
  }
  const depth = rng.pick([1_000, 50_000, 300_000]);
  const nested = '{"a":'.repeat(depth) + "1" + "}".repeat(depth);
  if (shape === "objects") return { shape, depth, text: nested };
  return {
    shape,
    depth,
    text: `{"code":551,"id":"${newId("deep")}","time":"${jst(Date.now(), 3)}","earthquake":${nested}}`,
  };
}

function randomText(rng) {
  const ranges = [
    [0x00, 0x1f],
    [0x20, 0x7e],
    [0x3040, 0x30ff],
    [0x4e00, 0x9fff],
    [0x1f300, 0x1f6ff],
    [0xfff0, 0xfffd],
  ];
  let text = "";
  for (let n = rng.int(1, 20_000); n > 0; n -= 1) {
    const [lo, hi] = rng.pick(ranges);
    text += String.fromCodePoint(rng.int(lo, hi));
  }
  return text;
}

function garbage(rng) {
  const kind = rng.pick([
    "invalid JSON",
    "truncated item",
    "wrong types",
    "deeply nested",
    "huge under",
    "huge over",
    "random bytes",
    "random text",
  ]);
  switch (kind) {
    case "invalid JSON":
      return sendRaw("garbage: invalid JSON", rng.pick(INVALID_JSON));
    case "truncated item": {
      const text = JSON.stringify(movedToNow(rng.pick([...REPORTS_551, ...TSUNAMI_552]), "cut"));
      return sendRaw("garbage: truncated item", text.slice(0, rng.int(1, text.length - 1)));
    }
    case "wrong types": {
      const item = wrongTyped(rng);
      // Some go into the history too, for the refill to read.
      if (rng.chance(0.3)) return send("garbage: wrong types (also in the history)", item);
      return sendRaw("garbage: wrong types", JSON.stringify(item));
    }
    case "deeply nested": {
      const { shape, depth, text } = deeplyNested(rng);
      return sendRaw(`garbage: nested ${shape} ${depth} deep`, text);
    }
    case "huge under": {
      const { kind: what, text } = sized(rng, MAX_FRAME - rng.int(1, 4096));
      return sendRaw(`garbage: just under 2 MiB (${what})`, text);
    }
    case "huge over": {
      const { kind: what, text } = sized(rng, MAX_FRAME + rng.int(1, 65_536));
      return sendRaw(`garbage: over 2 MiB (${what})`, text);
    }
    case "random bytes": {
      const bytes = Buffer.alloc(rng.int(1, 65_536));
      for (let i = 0; i < bytes.length; i += 1) bytes[i] = rng.int(0, 255);
      return sendRaw("garbage: random bytes (binary frame)", bytes);
    }
    default:
      return sendRaw("garbage: random text", randomText(rng));
  }
}

/** A link episode: begins unless one of its kind is on, and ends by itself after a random time in `[lo, hi]` ms. */
function episode(weight, key, name, [lo, hi], begin, end) {
  return {
    weight,
    calm: false,
    run: (rng) => {
      if (link[key]) return;
      begin();
      count(name);
      endLater(key, rng.between(lo, hi), end);
    },
  };
}

/** Operations with their weights; `calm` ones may run while a strong EEW needs a healthy link. */
const OPERATIONS = [
  { weight: 12, calm: true, run: (rng) => track(eewBurst(rng)) },
  {
    weight: 10,
    calm: true,
    run: (rng) => send("551 report", movedToNow(rng.pick(REPORTS_551), "551"), rng.chance(0.3) ? rng.int(2, 5) : 1),
  },
  { weight: 10, calm: true, run: (rng) => track(peers(rng)) },
  {
    weight: 4,
    calm: true,
    run: (rng) => send("552 tsunami", movedToNow(rng.pick(TSUNAMI_552), "552"), rng.chance(0.3) ? 2 : 1),
  },
  {
    weight: 10,
    calm: true,
    run: (rng) => {
      if (sentItems.length > 0) send("same item again (copies)", rng.pick(sentItems), rng.int(2, 5));
    },
  },
  { weight: 22, calm: false, run: (rng) => garbage(rng) },
  {
    weight: 5,
    calm: false,
    run: () => {
      server.dropConnections();
      link.silenced = 0;
      count("drop");
    },
  },
  episode(
    3,
    "refusing",
    "refuse 10-60 s",
    [10_000, 60_000],
    () => server.refuseConnections(),
    () => server.acceptConnections(),
  ),
  episode(
    2,
    "flapping",
    "flap 10-40 s",
    [10_000, 40_000],
    () => server.flapConnections(true),
    () => server.flapConnections(false),
  ),
  episode(
    2,
    "silenced",
    "silent dead socket (ended by a drop after 20-120 s)",
    [20_000, 120_000],
    () => server.silenceConnections(),
    () => server.dropConnections(),
  ),
  {
    weight: 5,
    calm: false,
    run: (rng) => {
      const status = rng.pick([500, 502, 503, 429]);
      const body = rng.chance(0.3) ? "<html>upstream trouble" : undefined;
      server.failHistory({ status, times: rng.int(1, 4), body });
      count(`history fails ${status}`);
    },
  },
  episode(
    4,
    "holding",
    "history held 5-60 s",
    [5_000, 60_000],
    () => server.holdHistory(),
    () => server.releaseHistory(),
  ),
  {
    weight: 2,
    calm: false,
    run: (rng) => {
      const odd = Array.from({ length: rng.int(1, 3) }, () => wrongTyped(rng));
      server.setHistory([...odd, ...server.historyItems]);
      count("history gets wrong-typed items on top");
    },
  },
];

function chooseOperation(rng) {
  const allowed = OPERATIONS.filter((operation) => calmDepth === 0 || operation.calm);
  let roll = rng.between(
    0,
    allowed.reduce((sum, operation) => sum + operation.weight, 0),
  );
  for (const operation of allowed) {
    roll -= operation.weight;
    if (roll < 0) return operation;
  }
  return allowed.at(-1);
}

// ---------------------------------------------------------------------------
// The run

const rng = new Rng(seed);
console.log(`chaos: seed ${seed}, ${minutes} min of chaos; repeat with: bench/chaos.sh ${minutes} ${seed}`);
let chaosStartedMs = null;
let chaosEndedMs = null;
let settleMs = 0;
let sampler = null;
let screenshot = null;

try {
  const pageStarted = await waitFor(
    () => logText().includes('"stage":"page-started"') && server.clientCount >= 1,
    120_000,
  );
  if (!pageStarted) throw new Error("the page did not start or open its socket within 120 s");
  // The first evaluation takes its baseline on the empty list.
  await sleep(3000);
  sample("start");
  sampler = setInterval(() => sample("run"), SAMPLE_MS);

  chaosStartedMs = Date.now();
  const windowMs = minutes * 60_000;
  const strongCount = Math.max(3, Math.round(minutes / 3));
  const strongAt = Array.from(
    { length: strongCount },
    (_, i) => chaosStartedMs + ((i + 0.2 + 0.4 * rng.next()) * windowMs) / strongCount,
  );
  while (Date.now() < chaosStartedMs + windowMs && !appExit) {
    if (strongAt.length > 0 && Date.now() >= strongAt[0]) {
      strongAt.shift();
      track(strongEew(rng.fork()));
    }
    chooseOperation(rng).run(rng.fork());
    await sleep(rng.between(500, 6500));
  }
  chaosEndedMs = Date.now();

  // Wind down: everything started ends, the link heals, and one last strong EEW shows the app still announces.
  while (tasks.size > 0) await Promise.all([...tasks]);
  endLinkTrouble();
  if (!appExit) await strongEew(rng.fork());
  await sleep(SETTLE_MS);
  // Deliveries log after the alarm and the speech, one utterance at a time: wait until they stop coming.
  const settleStart = Date.now();
  let delivered = -1;
  let quietSince = Date.now();
  while (!appExit && Date.now() - settleStart < LONGEST_SETTLE_MS && Date.now() - quietSince < QUIET_DELIVERIES_MS) {
    const now = logText().split('[notification] {"stage":"delivered"').length;
    if (now !== delivered) {
      delivered = now;
      quietSince = Date.now();
    }
    await sleep(1000);
  }
  settleMs = Date.now() - chaosEndedMs;
  if (!appExit) sample("end");
} finally {
  clearInterval(sampler);
  // The last screenshot, then the application is stopped.
  if (!appExit) {
    try {
      const window = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Tremora$"], {
        encoding: "utf8",
      }).split("\n")[0];
      const file = path.join(resultsDir, `chaos-${seed}-end.png`);
      execFileSync("import", ["-window", window, file]);
      const colours = Number(execFileSync("convert", [file, "-format", "%k", "info:"], { encoding: "utf8" }).trim());
      screenshot = { file, colours };
    } catch (error) {
      screenshot = { error: String(error?.message ?? error).split("\n")[0] };
    }
  }
  stopping = true;
  if (!appExit) {
    child.kill("SIGTERM");
    await Promise.race([appEnded, sleep(10_000)]);
    if (!appExit) child.kill("SIGKILL");
  }
  await appEnded;
  // Its last lines may still be in the pipes.
  await Promise.race([appClosed, sleep(5000)]);
  await new Promise((resolve) => appOutput.end(resolve));
  await server.close();
}

// ---------------------------------------------------------------------------
// What happened

/** Notify calls as dbus-monitor printed them: bus time, title, body. */
function notifyCalls() {
  const calls = [];
  const lines = readFileSync(monitorLog, "utf8").split("\n");
  for (let i = 0; i < lines.length; i += 1) {
    const call = /^method call time=(\d+\.\d+) .*member=Notify$/.exec(lines[i]);
    if (!call) continue;
    let end = i + 1;
    while (end < lines.length && !/^(method call|method return|signal|error) /.test(lines[end])) end += 1;
    const block = lines.slice(i + 1, end).join("\n");
    const strings = [...block.matchAll(/^ {3}string "([\s\S]*?)"$/gm)].map((match) => match[1]);
    const titleAt = strings.findIndex((text) => text.startsWith("Tremora："));
    calls.push({ atMs: Number(call[1]) * 1000, title: strings[titleAt] ?? "?", body: strings[titleAt + 1] ?? "" });
  }
  return calls;
}

const log = readFileSync(appLog, "utf8");
const deliveredEntries = log
  .split("\n")
  .filter((line) => line.includes('[notification] {"stage":"delivered"'))
  .map((line) => JSON.parse(line.slice(line.indexOf("[notification] ") + "[notification] ".length)));
const calls = notifyCalls();

/** The EEW event a notification speaks of, by the depth mark in its body. */
function markedEvent({ title, body }) {
  const depth = /深さ(\d+)km/.exec(body ?? "");
  if (title !== "Tremora：国内地震" || !depth) return null;
  const mark = Number(depth[1]);
  if (mark < FIRST_MARK || mark >= FIRST_MARK + MARKS) return null;
  return eewEvents.filter((event) => event.mark === mark).at(-1) ?? null;
}

for (const event of eewEvents) {
  event.notifies = [];
  event.delivered = 0;
}
const otherNotifies = new Map();
for (const call of calls) {
  const event = markedEvent(call);
  if (event) event.notifies.push(call.atMs);
  else otherNotifies.set(call.title, (otherNotifies.get(call.title) ?? 0) + 1);
}
const otherDelivered = new Map();
for (const entry of deliveredEntries) {
  const event = markedEvent(entry);
  if (event) event.delivered += 1;
  else otherDelivered.set(entry.title, (otherDelivered.get(entry.title) ?? 0) + 1);
}

const lines = (needle) => log.split(needle).length - 1;
const pageStarts = lines('"stage":"page-started"');
const hostRestarts = lines("loading the page again");
const restartNotices = lines('"stage":"page-restarted"');
const hostMessages = new Map();
for (const line of log.split("\n")) {
  if (/^tremora: /.test(line)) hostMessages.set(line, (hostMessages.get(line) ?? 0) + 1);
}

const mb = (kb) => (kb / 1024).toFixed(1);
const first = samples[0];
const last = samples.at(-1);
const maxOf = (key) => samples.reduce((max, entry) => Math.max(max, entry[key]), 0);
const cpuSeconds = first && last ? (last.ticks - first.ticks) / CLK_TCK : 0;
const spanSeconds = first && last ? last.atS - first.atS : 0;
const cpuByRole = {};
for (const { role, ticks } of lastTicks.values()) cpuByRole[role] = (cpuByRole[role] ?? 0) + ticks / CLK_TCK;

const strong = eewEvents.filter((event) => event.strong);
const expected = (event) =>
  event.firstSocketSendMs !== null && event.firstSocketSendMs - event.originMs < FRESH_MS - 30_000;
const summarize = (events) => ({
  events: events.length,
  expected: events.filter(expected).length,
  notifyOnce: events.filter((event) => expected(event) && event.notifies.length === 1).length,
  notifyMissed: events.filter((event) => expected(event) && event.notifies.length === 0).length,
  notifyDoubled: events.filter((event) => event.notifies.length > 1).length,
  notifyUnexpected: events.filter((event) => !expected(event) && event.notifies.length > 0).length,
  deliveredOnce: events.filter((event) => expected(event) && event.delivered === 1).length,
  deliveredMissed: events.filter((event) => expected(event) && event.delivered === 0).length,
  deliveredDoubled: events.filter((event) => event.delivered > 1).length,
});
const strongSummary = summarize(strong);
const noiseSummary = summarize(eewEvents.filter((event) => !event.strong));

console.log("");
const chaosMinutes = ((chaosEndedMs ?? Date.now()) - (chaosStartedMs ?? Date.now())) / 60_000;
console.log(
  `seed ${seed}; chaos ${chaosMinutes.toFixed(1)} min, then wind-down, a last strong EEW and settling ${(settleMs / 1000).toFixed(0)} s; ` +
    `the app ran ${((appExit?.afterS ?? 0) / 60).toFixed(1)} min`,
);
console.log(
  `application: ${appExit?.whileRunning ? `DIED during the run (code ${appExit.code}, signal ${appExit.signal}, after ${appExit.afterS.toFixed(0)} s)` : "still running at the end (stopped by SIGTERM" + `, exit code ${appExit?.code}, signal ${appExit?.signal})`}`,
);
console.log(
  `page loads: ${pageStarts} page-started line(s); host restarts of the page: ${hostRestarts}; restart notices shown: ${restartNotices}; web processes seen: ${webProcesses.size}`,
);
for (const [line, n] of hostMessages) console.log(`  host: ${line}${n > 1 ? ` (×${n})` : ""}`);
console.log("");
console.log(`strong EEW events (new event, forecast 5- or more, sent on a healthy link): ${strong.length}`);
console.log(
  `  expected announcements ${strongSummary.expected}; Notify calls: once ${strongSummary.notifyOnce}, missed ${strongSummary.notifyMissed}, doubled ${strongSummary.notifyDoubled}, not expected but sent ${strongSummary.notifyUnexpected}`,
);
console.log(
  `  delivered lines: once ${strongSummary.deliveredOnce}, missed ${strongSummary.deliveredMissed}, doubled ${strongSummary.deliveredDoubled}`,
);
console.log(
  `  sent again after a drop: ${strongResends.attempted} (reconnection and history refill seen before it: ${strongResends.refillSeen})`,
);
const BULLETIN_CODES = [551, 556, 561, 9611];
// The earthquake feed's history reads that were answered (the tsunami poll asks for 552 alone).
const historyReadsS = server.requests
  .filter((request) => request.kind === "history" && request.status === 200 && request.query?.codes.includes("551"))
  .map((request) => (Date.parse(request.receivedAt) - startedMs) / 1000);

/** Why an expected event went unannounced, as far as the run can tell from what it sent and when. */
function missCauses(event) {
  const own = new Map(event.items.map((item) => [item.id, item]));
  const pushes = journal.filter((entry) => own.has(entry.id));
  const live = pushes.filter((entry) => entry.sent > 0 && own.get(entry.id).cancelled !== true);
  if (live.length === 0) return ["no warning frame reached a socket"];
  const causes = [];
  // The list is ordered by issue time; only its first record is looked at, and a tie keeps the one listed before.
  const listedUnder = (frame) =>
    journal.some(
      (other) =>
        other.sent > 0 &&
        !own.has(other.id) &&
        BULLETIN_CODES.includes(other.code) &&
        other.listMs >= frame.listMs &&
        other.atS <= frame.atS &&
        other.atS >= frame.atS - 60,
    );
  if (live.every(listedUnder)) causes.push("a record sent before it was listed above it at each of its frames");
  if (historyReadsS.some((atS) => atS >= pushes[0].atS && atS <= live[0].atS)) {
    causes.push("the history was read after its first push and before its first frame reached a socket");
  }
  return causes.length > 0 ? causes : ["unexplained"];
}

for (const event of strong) {
  const latency =
    event.notifies.length > 0 && event.firstSocketSendMs
      ? `${((event.notifies[0] - event.firstSocketSendMs) / 1000).toFixed(2)} s`
      : "-";
  console.log(
    `  #${event.index} ${event.place.name} depth mark ${event.mark} km, origin ${jst(event.originMs)} JST: ${event.socketSends} frame(s) reached a socket (first to ${event.firstSent} socket(s), ${event.copies} copies), ` +
      `Notify ${event.notifies.length}, delivered ${event.delivered}, frame -> Notify ${latency}`,
  );
  if (expected(event) && event.notifies.length === 0) console.log(`     missed: ${missCauses(event).join("; ")}`);
}
console.log(
  `other EEW events (bursts of 1-6 serials, some cancelled): ${noiseSummary.events}, of which reached a socket while fresh ${noiseSummary.expected}`,
);
console.log(
  `  Notify calls: once ${noiseSummary.notifyOnce}, missed ${noiseSummary.notifyMissed}, doubled ${noiseSummary.notifyDoubled}, not reached but sent ${noiseSummary.notifyUnexpected}; ` +
    `delivered lines: once ${noiseSummary.deliveredOnce}, missed ${noiseSummary.deliveredMissed}, doubled ${noiseSummary.deliveredDoubled}`,
);
const noiseMisses = new Map();
for (const event of eewEvents.filter((entry) => !entry.strong && expected(entry) && entry.notifies.length === 0)) {
  for (const cause of missCauses(event)) noiseMisses.set(cause, (noiseMisses.get(cause) ?? 0) + 1);
}
for (const [cause, n] of noiseMisses) console.log(`  missed: ${n} × ${cause}`);
console.log(
  `  cancellations sent: ${eewEvents.filter((event) => event.cancelSent).length}; ` +
    `cancellation Notify calls: ${otherNotifies.get("Tremora：緊急地震速報取消") ?? 0}`,
);
console.log(`all Notify calls: ${calls.length}; all delivered lines: ${deliveredEntries.length}`);
console.log(
  `  other Notify calls by title: ${[...otherNotifies].map(([title, n]) => `${title} ${n}`).join(", ") || "none"}`,
);
console.log(
  `  other delivered lines by title: ${[...otherDelivered].map(([title, n]) => `${title} ${n}`).join(", ") || "none"}`,
);
console.log("");
if (first && last) {
  console.log(`memory, sum of PSS of the app's processes (${samples.length} samples, every ${SAMPLE_MS / 1000} s):`);
  console.log(`  PSS MB: first ${mb(first.pssKb)}, max ${mb(maxOf("pssKb"))}, last ${mb(last.pssKb)}`);
  console.log(`  anonymous PSS MB: first ${mb(first.anonKb)}, max ${mb(maxOf("anonKb"))}, last ${mb(last.anonKb)}`);
  console.log(
    `  last by process: ${Object.entries(last.byRole)
      .map(([role, kb]) => `${role} ${mb(kb)}`)
      .join(", ")}`,
  );
  console.log(`  PSS MB over time: ${samples.map((entry) => mb(entry.pssKb)).join(" ")}`);
  console.log(
    `CPU: ${cpuSeconds.toFixed(1)} s over ${spanSeconds.toFixed(0)} s = ${((100 * cpuSeconds) / Math.max(1, spanSeconds)).toFixed(1)} % of one core; ` +
      `by process (whole life): ${Object.entries(cpuByRole)
        .map(([role, s]) => `${role} ${s.toFixed(1)} s`)
        .join(", ")}`,
  );
}
console.log("");
console.log(`operations (${[...counts.values()].reduce((a, b) => a + b, 0)}, ${framesSent} frames):`);
for (const [name, n] of [...counts].sort((a, b) => b[1] - a[1])) console.log(`  ${String(n).padStart(4)}  ${name}`);
console.log(
  `history requests ${server.requests.filter((r) => r.kind === "history").length}, socket upgrades ${server.requests.filter((r) => r.kind === "websocket").length} (accepted ${server.requests.filter((r) => r.kind === "websocket" && r.accepted).length})`,
);
console.log("");
console.log(
  `screenshot: ${screenshot?.file ? `${screenshot.file}, ${screenshot.colours} colours (${screenshot.colours > 32 ? "draws more than a plain background" : "PLAIN: nothing drawn"})` : `none (${screenshot?.error ?? "the app had ended"})`}`,
);
console.log(
  `load average: ${loadavg()
    .map((value) => value.toFixed(2))
    .join(" ")}`,
);

writeFileSync(
  path.join(resultsDir, `chaos-${seed}.json`),
  JSON.stringify(
    {
      seed,
      minutes,
      appExit,
      pageStarts,
      hostRestarts,
      restartNotices,
      webProcesses: [...webProcesses],
      strongSummary,
      noiseSummary,
      strongResends,
      events: eewEvents.map(({ items, place, ...rest }) => ({ ...rest, place: place.name })),
      otherNotifies: Object.fromEntries(otherNotifies),
      otherDelivered: Object.fromEntries(otherDelivered),
      samples,
      cpuSeconds,
      cpuByRole,
      operations: Object.fromEntries(counts),
      framesSent,
      screenshot,
      journal,
    },
    null,
    2,
  ),
);
process.exitCode = appExit?.whileRunning ? 1 : 0;

// Push driver: runs the project's fake P2PQuake service in this process and
// pushes generated EEW (556) / earthquake (551) items on command, stamping each
// send with CLOCK_MONOTONIC (process.hrtime, the clock Python's
// time.monotonic() reads) and the wall clock, taken right before ws.send.
//
//   node push_driver.mjs [--port P]
// stdout: {"port":P} first; then one JSON line per event.
// stdin commands (one JSON per line):
//   {"cmd":"push","count":100,"intervalMs":200,"marker":false,"prefix":"r1","ageMs":0}
//       (ageMs: the items' times lie that much further in the past)
//       -> {"sent":i,"mono":s,"wall":ms,"id":..,"code":..,"clients":n} per item, then {"done":"push"}
//   {"cmd":"clients"} -> {"clients":n}
//   {"cmd":"quit"}
// "marker":true gives every EEW the event id the page treats as its realtime
// route marker, so the page also writes each reflection (with its own Date.now
// stamps) to TREMORA_TEST_LOG: an in-band signal free of any pipe buffering.

import { createInterface } from "node:readline";
import { pathToFileURL } from "node:url";

const fakePath =
  process.env.TREMORA_FAKE ?? `${process.env.TREMORA_MAIN ?? process.cwd()}/tests/fakes/p2pquakeServer.mjs`;
const { startFakeP2PQuakeServer } = await import(pathToFileURL(fakePath).href);

const args = process.argv.slice(2);
const port = args[0] === "--port" ? Number(args[1]) : 0;
const server = await startFakeP2PQuakeServer({ port });
const out = (o) => process.stdout.write(JSON.stringify(o) + "\n");
out({ port: server.port });

const PLACES = [
  ["千葉県東方沖", 35.7, 141.2, "千葉県", "千葉県旭市"],
  ["茨城県南部", 36.1, 140.1, "茨城県", "茨城県つくば市"],
  ["宮城県沖", 38.3, 142.2, "宮城県", "宮城県石巻市"],
  ["福島県沖", 37.4, 141.6, "福島県", "福島県いわき市"],
  ["日向灘", 32.0, 132.0, "宮崎県", "宮崎県宮崎市"],
  ["石川県能登地方", 37.3, 137.1, "石川県", "石川県輪島市"],
  ["十勝沖", 42.0, 143.5, "北海道", "北海道浦河町"],
  ["長野県中部", 36.2, 137.9, "長野県", "長野県松本市"],
];
const SCALES = [10, 20, 30, 40, 45];

function jst(ms, withMs = false) {
  const d = new Date(ms + 9 * 3600_000);
  const p = (n, w = 2) => String(n).padStart(w, "0");
  const s = `${d.getUTCFullYear()}/${p(d.getUTCMonth() + 1)}/${p(d.getUTCDate())} ${p(d.getUTCHours())}:${p(d.getUTCMinutes())}:${p(d.getUTCSeconds())}`;
  return withMs ? `${s}.${p(d.getUTCMilliseconds(), 3)}` : s;
}

let counter = 0;
// Every item's announcement time is one second after the previous one's (all in
// the past, the last about now), so each new item sorts to the top of the list
// and takes the selection: every item is one detail+map update.
function makeItem(k, prefix, marker, announceMs) {
  counter += 1;
  const now = announceMs;
  const [name, lat, lon, pref, addr] = PLACES[counter % PLACES.length];
  const mag = Math.round((3 + ((counter * 7) % 28) / 10) * 10) / 10; // 3.0 .. 5.7, never the >= 6 flash
  const scale = SCALES[counter % SCALES.length];
  const id = `${prefix}-${String(counter).padStart(6, "0")}`;
  const origin = now - 20_000;
  if (marker || counter % 2 === 0) {
    return {
      code: 556,
      id,
      time: jst(now, true),
      cancelled: false,
      issue: {
        eventId: marker ? "test-realtime-route-followup" : `ev${prefix}${counter}`,
        serial: String(marker ? counter : 1),
        time: jst(now),
      },
      earthquake: {
        originTime: jst(origin),
        arrivalTime: jst(origin + 5000),
        condition: "",
        hypocenter: {
          name,
          reduceName: pref,
          latitude: lat,
          longitude: lon,
          depth: 10 + (counter % 5) * 10,
          magnitude: mag,
        },
      },
      areas: [
        { pref, name: addr.replace(pref, ""), kindCode: "10", scaleFrom: scale, scaleTo: scale, arrivalTime: null },
      ],
    };
  }
  return {
    code: 551,
    id,
    time: jst(now, true),
    issue: { source: "気象庁", time: jst(now), type: "DetailScale", correct: "None" },
    earthquake: {
      time: jst(origin),
      hypocenter: { name, latitude: lat, longitude: lon, depth: 10 + (counter % 5) * 10, magnitude: mag },
      maxScale: scale,
      domesticTsunami: "None",
      foreignTsunami: "Unknown",
    },
    points: [{ pref, addr, isArea: false, scale }],
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function push({ count = 100, intervalMs = 200, marker = false, prefix = "b", ageMs = 0 }) {
  const t0 = process.hrtime.bigint();
  const base = Date.now() - ageMs - count * 1000;
  for (let k = 0; k < count; k += 1) {
    const due = t0 + BigInt(Math.round(k * intervalMs * 1e6));
    const wait = Number(due - process.hrtime.bigint()) / 1e6;
    if (wait > 1) await sleep(wait - 0.5);
    while (process.hrtime.bigint() < due) await new Promise((r) => setImmediate(r));
    const item = makeItem(k, prefix, marker, base + (k + 1) * 1000);
    const text = JSON.stringify(item);
    const mono = Number(process.hrtime.bigint()) / 1e9;
    const wall = Date.now();
    const clients = server.push(item, { history: false });
    out({ sent: k, mono, wall, id: item.id, code: item.code, clients, bytes: text.length });
  }
  out({ done: "push" });
}

const rl = createInterface({ input: process.stdin });
let queue = Promise.resolve();
rl.on("line", (line) => {
  const msg = JSON.parse(line);
  queue = queue.then(async () => {
    if (msg.cmd === "push") await push(msg);
    else if (msg.cmd === "clients") out({ clients: server.clientCount });
    else if (msg.cmd === "quit") {
      await server.close();
      process.exit(0);
    }
  });
});
rl.on("close", async () => {
  await server.close();
  process.exit(0);
});

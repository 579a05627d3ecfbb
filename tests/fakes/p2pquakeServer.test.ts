import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { once } from "node:events";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { loadP2PQuakeFixture, startFakeP2PQuakeServer, type FakeP2PQuakeServer } from "./p2pquakeServer.mjs";

type Item = { code: number; id?: string; time?: string };

const items: Item[] = [
  { code: 551, id: "a", time: "2024/01/01 16:12:00" },
  { code: 552, id: "b", time: "2024/01/01 16:11:00" },
  { code: 551, id: "c", time: "2024/01/01 16:10:00" },
  { code: 9611, id: "d", time: "2024/01/01 16:09:00" },
  { code: 551, id: "e", time: "2024/01/01 16:08:00" },
];

let server: FakeP2PQuakeServer;

beforeEach(async () => {
  server = await startFakeP2PQuakeServer({ history: items });
});
afterEach(async () => {
  await server.close();
});

async function history(query: string): Promise<{ status: number; cors: string | null; body: unknown }> {
  const response = await fetch(`${server.apiBase}/v2/history${query}`);
  const text = await response.text();
  const body: unknown = response.ok ? JSON.parse(text) : text;
  return { status: response.status, cors: response.headers.get("access-control-allow-origin"), body };
}

const ids = (body: unknown) => (body as Item[]).map((item) => item.id);

/** A client that collects the text of every message it gets. */
async function client(url = server.wsUrl) {
  const socket = new WebSocket(url);
  const messages: string[] = [];
  const wakers = new Set<() => void>();
  socket.on("message", (data) => {
    messages.push(data.toString());
    for (const wake of [...wakers]) wake();
  });
  await once(socket, "open");
  const received = (count: number): Promise<string[]> =>
    new Promise((resolve) => {
      const wake = () => {
        if (messages.length < count) return;
        wakers.delete(wake);
        resolve(messages.slice(0, count));
      };
      wakers.add(wake);
      wake();
    });
  return { socket, received };
}

describe("history", () => {
  it.each([
    ["", ["a", "b", "c", "d", "e"]],
    ["?codes=551", ["a", "c", "e"]],
    ["?codes=551&codes=9611&limit=2", ["a", "c"]],
    ["?codes=551&offset=1&limit=1", ["c"]],
    ["?limit=100&offset=4", ["e"]],
  ])("%s answers %j, with CORS", async (query, expected) => {
    const answer = await history(query);
    expect(answer).toMatchObject({ status: 200, cors: "*" });
    expect(ids(answer.body)).toEqual(expected);
  });

  it.each(["?limit=0", "?limit=101", "?limit=2.5", "?offset=-1", "?codes=999", "?codes=abc"])(
    "refuses %s with 400",
    async (query) => {
      expect((await history(query)).status).toBe(400);
    },
  );

  it("records what it received, repeated codes included", async () => {
    await history("?codes=551&codes=552&limit=20");
    expect(server.requests).toEqual([
      expect.objectContaining({
        kind: "history",
        url: "/v2/history?codes=551&codes=552&limit=20",
        query: { codes: ["551", "552"], limit: "20", offset: null },
        status: 200,
      }),
    ]);
  });

  it("fails for the next N requests, or until reset", async () => {
    server.failHistory({ status: 429, times: 2, body: "slow down" });
    const first = await fetch(`${server.apiBase}/v2/history`);
    expect([first.status, first.headers.get("access-control-allow-origin"), await first.text()]).toEqual([
      429,
      "*",
      "slow down",
    ]);
    expect((await history("")).status).toBe(429);
    expect((await history("")).status).toBe(200);

    server.failHistory({ status: 503 });
    expect((await history("")).status).toBe(503);
    expect((await history("")).status).toBe(503);
    server.resetHistoryFailures();
    expect((await history("")).status).toBe(200);
  });

  it("holds answers until released, then answers from the history as it is then", async () => {
    server.holdHistory();
    const pending = history("?codes=9611");
    await server.waitForRequest((request) => request.kind === "history");
    server.push({ code: 9611, id: "late" });
    expect(server.releaseHistory()).toBe(1);
    expect(ids((await pending).body)).toEqual(["late", "d"]);
  });

  it("replays a recording newest first", async () => {
    const count = server.replayHistory("p2pquake-561-555-dbrecords-20220206-1300-1327.json");
    const answer = await history("?codes=561&limit=100");
    const times = (answer.body as Item[]).map((item) => item.time ?? "");

    expect(count).toBe(122);
    expect(times).toHaveLength(100);
    expect(times).toEqual([...times].sort().reverse());
  });

  it("reads fixtures by bare name only", () => {
    expect(() => loadP2PQuakeFixture("../README.md")).toThrow(/not a fixture file name/);
  });
});

describe("socket", () => {
  it("pushes one item or an array per message and keeps them in the history", async () => {
    const { received } = await client();
    expect(server.push({ code: 556, id: "x" })).toBe(1);
    expect(
      server.push([
        { code: 554, id: "y" },
        { code: 561, id: "z" },
      ]),
    ).toBe(1);
    server.sendRaw("{broken");

    expect(await received(3)).toEqual([
      '{"code":556,"id":"x"}',
      '[{"code":554,"id":"y"},{"code":561,"id":"z"}]',
      "{broken",
    ]);
    expect(ids(server.historyItems).slice(0, 3)).toEqual(["z", "y", "x"]);
  });

  it("drops, refuses and accepts connections", async () => {
    const { socket } = await client();
    const closed = once(socket, "close");
    expect(server.dropConnections()).toBe(1);
    await closed;
    await server.waitForClients(0);

    server.refuseConnections();
    const refused = new WebSocket(server.wsUrl);
    const failed = new Promise<Error>((resolve) => refused.on("error", resolve));
    const ended = new Promise((resolve) => refused.on("close", resolve));
    expect((await failed).message).toMatch(/503/);
    await ended;
    server.acceptConnections();
    await client();

    expect(server.requests.map((request) => [request.kind, request.accepted])).toEqual([
      ["websocket", true],
      ["websocket", false],
      ["websocket", true],
    ]);
  });

  it("repeats a frame on demand, as the service sometimes does", async () => {
    const { received } = await client();
    expect(server.push({ code: 551, id: "twice" }, { copies: 2 })).toBe(1);
    expect(await received(2)).toEqual(['{"code":551,"id":"twice"}', '{"code":551,"id":"twice"}']);
    expect(ids(server.historyItems)[0]).toBe("twice");
    expect(ids(server.historyItems)[1]).not.toBe("twice");
  });

  it("goes silent on open sockets without closing them; a new socket hears again", async () => {
    const silent = await client();
    let closed = false;
    silent.socket.on("close", () => {
      closed = true;
    });
    expect(server.silenceConnections()).toBe(1);
    expect(server.push({ code: 551, id: "unheard" })).toBe(0);

    const fresh = await client();
    server.push({ code: 551, id: "heard" });
    expect(await fresh.received(1)).toEqual(['{"code":551,"id":"heard"}']);
    expect([closed, server.clientCount, silent.socket.readyState]).toEqual([false, 2, WebSocket.OPEN]);
    expect(ids(server.historyItems).slice(0, 2)).toEqual(["heard", "unheard"]);
  });

  it("flaps: accepts each socket and closes it at once", async () => {
    server.flapConnections();
    const flapped = new WebSocket(server.wsUrl);
    const events: string[] = [];
    flapped.on("open", () => events.push("open"));
    await once(flapped, "close");
    server.flapConnections(false);
    await client();

    expect(events).toEqual(["open"]);
    expect(server.requests.map((request) => [request.accepted, request.flapped])).toEqual([
      [true, true],
      [true, false],
    ]);
  });

  it("streams a recording oldest first, one item per message", async () => {
    const { received } = await client();
    const sent = await server.replayStream("p2pquake-561-userquake-20201203-areas275-225.json");
    const streamed = (await received(sent)).map((text) => JSON.parse(text) as { area: number });
    expect(streamed.map((item) => item.area)).toEqual([225, 275]);
  });
});

describe("as a process", () => {
  let child: ChildProcessWithoutNullStreams | null = null;

  afterEach(async () => {
    if (child && child.exitCode === null) {
      const exited = once(child, "exit");
      child.kill("SIGTERM");
      await exited;
    }
    child = null;
  });

  // Starting a Node process can take seconds on a busy machine.
  it("prints its addresses and takes control requests", { timeout: 30_000 }, async () => {
    const script = fileURLToPath(new URL("./p2pquakeServer.mjs", import.meta.url));
    child = spawn(process.execPath, [script, "--history", "p2pquake-554-eew-detection-20201122.json"]);
    const [line] = (await once(createInterface({ input: child.stdout }), "line")) as [string];
    const { apiBase, wsUrl } = JSON.parse(line) as { apiBase: string; wsUrl: string };

    const historyAnswer = (await (await fetch(`${apiBase}/v2/history?codes=554`)).json()) as Item[];
    expect(historyAnswer.map((item) => item.code)).toEqual([554]);

    const { received } = await client(wsUrl);
    const pushed = await fetch(`${apiBase}/__control/push`, { method: "POST", body: '{"code":551,"id":"cli"}' });
    expect(await pushed.json()).toEqual({ sent: 1 });
    expect(await received(1)).toEqual(['{"code":551,"id":"cli"}']);

    const requests = (await (await fetch(`${apiBase}/__control/requests`)).json()) as { kind: string }[];
    expect(requests.map((request) => request.kind)).toEqual(["history", "websocket"]);
  });
});

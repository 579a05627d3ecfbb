import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import WebSocket from "ws";
import {
  loadP2PQuakeFixture,
  startFakeP2PQuakeServer,
  type FakeP2PQuakeServer,
} from "../../tests/fakes/p2pquakeServer.mjs";
import {
  fetchP2PQuakeHistory,
  historyRequestParams,
  MAX_FRAME_LENGTH,
  openP2PQuakeSocket,
  OVERSIZED_FRAME_MESSAGE,
  P2PQuakeClientError,
  type P2PQuakeSocketHandlers,
  type WebSocketConstructorLike,
} from "./p2pquakeTransport";
import type { P2PQuakeItem } from "./p2pquakeNormalize";
import { consoleRecords } from "../../tests/support/consoleRecords";

const NodeWebSocket = WebSocket as unknown as WebSocketConstructorLike;
const [kumamoto] = loadP2PQuakeFixture("p2pquake-551-issue-types-7items.json") as P2PQuakeItem[];
const [evaluation, rankedEvaluation] = loadP2PQuakeFixture(
  "p2pquake-9611-userquake-evaluation-2items.json",
) as P2PQuakeItem[];
const [tsunami] = loadP2PQuakeFixture("p2pquake-552-tsunami-4items.json") as P2PQuakeItem[];

let server: FakeP2PQuakeServer;
let info: MockInstance<typeof console.info>;
let error: MockInstance<typeof console.error>;

beforeAll(async () => {
  server = await startFakeP2PQuakeServer();
});
afterAll(async () => {
  await server.close();
});
beforeEach(() => {
  info = vi.spyOn(console, "info").mockImplementation(() => {});
  error = vi.spyOn(console, "error").mockImplementation(() => {});
  server.setHistory([]);
  server.resetHistoryFailures();
  server.acceptConnections();
});
afterEach(() => {
  vi.restoreAllMocks();
  delete globalThis.__TREMORA_REALTIME_LOG__;
});

function tagged(spy: MockInstance<(...args: unknown[]) => void>, tag: string): Record<string, unknown>[] {
  return consoleRecords(spy)
    .filter(([logged]) => logged === tag)
    .map(([, record]) => record);
}

describe("history request parameters", () => {
  it.each([
    { given: { codes: [551, 999, 561] }, codes: [551, 561], rejected: [999] },
    { given: { codes: [999] }, codes: [551, 552, 554, 556], rejected: [999] },
    { given: {}, codes: [551, 552, 554, 556], rejected: [] },
    { given: { codes: [] }, codes: [551, 552, 554, 556], rejected: [] },
    { given: { codes: [9611, 551.5, "555", 555] }, codes: [9611, 555], rejected: [551.5, "555"] },
  ])("codes $given.codes → $codes", ({ given, codes, rejected }) => {
    expect(historyRequestParams(given)).toMatchObject({ codes, rejectedCodes: rejected });
  });

  it.each([
    [0, 20],
    [101, 20],
    [2.5, 20],
    [Number.NaN, 20],
    ["5", 20],
    [undefined, 20],
    [1, 1],
    [100, 100],
  ])("limit %s → %s", (limit, expected) => {
    expect(historyRequestParams({ limit }).limit).toBe(expected);
  });

  it.each([
    [-1, null],
    [1.5, null],
    [undefined, null],
    [0, 0],
    [40, 40],
  ])("offset %s → %s", (offset, expected) => {
    expect(historyRequestParams({ offset }).offset).toBe(expected);
  });

  it("sends each code as its own key, then limit and offset, and logs the request", async () => {
    server.setHistory([kumamoto, tsunami, evaluation]);
    const items = await fetchP2PQuakeHistory({
      apiBase: server.apiBase,
      codes: [551, 999, 561],
      limit: 101,
      offset: 0,
    });

    const request = server.requests.at(-1)!;
    expect(request.url).toBe("/v2/history?codes=551&codes=561&limit=20&offset=0");
    expect(items).toEqual([kumamoto]);
    const [logged] = tagged(info, "[p2pquake-history-request]");
    expect(logged).toMatchObject({
      requestUrl: `${server.apiBase}/v2/history?codes=551&codes=561&limit=20&offset=0`,
      requestParams: { codes: [551, 561], limit: 20, offset: 0, rejectedCodes: [999] },
    });
    expect(logged.occurredAt).toMatch(/Z$/);
  });

  it("asks for the default codes with limit 20 and no offset", async () => {
    await fetchP2PQuakeHistory({ apiBase: server.apiBase, offset: -1 });
    expect(server.requests.at(-1)!.url).toBe("/v2/history?codes=551&codes=552&codes=554&codes=556&limit=20");
  });
});

describe("history failures", () => {
  async function closedPortBase(): Promise<string> {
    const gone = await startFakeP2PQuakeServer();
    const base = gone.apiBase;
    await gone.close();
    return base;
  }

  it("reports an unreachable service as a network failure", async () => {
    const base = await closedPortBase();
    const failure = await fetchP2PQuakeHistory({ apiBase: base }).catch((e: unknown) => e);

    expect(failure).toBeInstanceOf(P2PQuakeClientError);
    expect(failure).toMatchObject({
      name: "P2PQuakeClientError",
      kind: "network",
      message: "取得元に接続できません",
      requestUrl: `${base}/v2/history?codes=551&codes=552&codes=554&codes=556&limit=20`,
    });
    expect(tagged(error, "[p2pquake-history-error]")).toEqual([
      expect.objectContaining({
        status: null,
        responseBody: null,
        requestUrl: (failure as P2PQuakeClientError).requestUrl,
      }),
    ]);
  });

  it("keeps the body of an HTTP failure in the error and in the log", async () => {
    server.failHistory({ status: 503, times: 1, body: "maintenance" });
    const failure = await fetchP2PQuakeHistory({ apiBase: server.apiBase }).catch((e: unknown) => e);

    expect(failure).toMatchObject({
      kind: "http",
      status: 503,
      message: "P2P地震情報 APIがHTTP 503を返しました",
      responseBody: "maintenance",
    });
    expect(tagged(error, "[p2pquake-history-error]")).toEqual([
      expect.objectContaining({ status: 503, statusText: "Service Unavailable", responseBody: "maintenance" }),
    ]);
  });

  it.each([
    { body: "<html>busy</html>", kind: "json", message: "P2P地震情報 APIのJSON解析に失敗しました" },
    { body: '{"items":[]}', kind: "shape", message: "P2P地震情報 APIのレスポンス形式が想定外です" },
    { body: "null", kind: "shape", message: "P2P地震情報 APIのレスポンス形式が想定外です" },
  ])("a 200 answer of $body is a $kind failure", async ({ body, kind, message }) => {
    server.failHistory({ status: 200, times: 1, body });
    await expect(fetchP2PQuakeHistory({ apiBase: server.apiBase })).rejects.toMatchObject({ kind, message });
  });

  it("raises the cancellation itself and logs nothing when aborted in flight", async () => {
    server.holdHistory();
    const from = server.requests.length;
    const controller = new AbortController();
    const pending = fetchP2PQuakeHistory({ apiBase: server.apiBase, signal: controller.signal });
    await server.waitForRequest((r) => r.kind === "history", { fromIndex: from });
    controller.abort();
    const failure = await pending.catch((e: unknown) => e);
    server.releaseHistory();

    expect(failure).not.toBeInstanceOf(P2PQuakeClientError);
    expect((failure as Error).name).toBe("AbortError");
    expect(tagged(error, "[p2pquake-history-error]")).toEqual([]);
  });
});

describe("realtime socket", () => {
  interface Recorder extends P2PQuakeSocketHandlers {
    events: string[];
    items: { item: P2PQuakeItem; receivedAt: string }[];
    errors: string[];
    /** Frames seen, readable or not. */
    frames: number;
    waitFor(count: number, what: "events"): Promise<void>;
  }

  function recorder(onMessage?: (item: P2PQuakeItem) => void): Recorder {
    const waits = new Set<() => void>();
    const note = (event: string) => {
      rec.events.push(event);
      for (const wake of [...waits]) wake();
    };
    const rec: Recorder = {
      events: [],
      items: [],
      errors: [],
      frames: 0,
      onOpen: () => note("open"),
      onFrame: () => {
        rec.frames += 1;
      },
      onMessage: (item, receivedAt) => {
        onMessage?.(item);
        rec.items.push({ item, receivedAt });
        note("message");
      },
      onClose: () => note("close"),
      onError: (message) => {
        rec.errors.push(message);
        note("error");
      },
      waitFor: (count) =>
        new Promise<void>((resolve) => {
          const wake = () => {
            if (rec.events.length < count) return;
            waits.delete(wake);
            resolve();
          };
          waits.add(wake);
          wake();
        }),
    };
    return rec;
  }

  async function connected(rec: Recorder) {
    const handle = openP2PQuakeSocket(rec, { url: server.wsUrl, WebSocket: NodeWebSocket });
    await rec.waitFor(1, "events");
    expect(rec.events).toEqual(["open"]);
    return handle;
  }

  it("delivers every object of an array message, each with its own receipt and raw-code record", async () => {
    const rec = recorder();
    const handle = await connected(rec);
    server.push([kumamoto, 7, null, evaluation]);
    await rec.waitFor(3, "events");
    handle.close();

    expect(rec.items.map((entry) => entry.item)).toEqual([kumamoto, evaluation]);
    const raw = tagged(info, "[p2pquake-ws-raw-code]");
    expect(raw.map((record) => record.code)).toEqual([551, 9611]);
    expect(raw.map((record) => record.receivedAt)).toEqual(rec.items.map((entry) => entry.receivedAt));
  });

  it("copies the raw-code fields from the item as received", async () => {
    const rec = recorder();
    const handle = await connected(rec);
    server.push(kumamoto);
    server.push(rankedEvaluation);
    await rec.waitFor(3, "events");
    handle.close();

    const [jma, peer] = tagged(info, "[p2pquake-ws-raw-code]");
    expect(Object.keys(jma)).toEqual([
      "stage",
      "receivedAt",
      "code",
      "id",
      "time",
      "eventTime",
      "issueType",
      "issueSource",
      "issueTime",
      "issueEventId",
      "issueSerial",
      "earthquakeTime",
      "rawEventType",
      "rawTitle",
      "rawName",
      "rawArea",
      "rawCount",
      "rawConfidence",
      "rawConfidenceDisplay",
      "hypocenterName",
      "maxScale",
      "domesticTsunami",
      "passedToNormalizer",
      "notificationCandidate",
      "droppedReason",
      "rawKeys",
    ]);
    expect(jma).toMatchObject({
      stage: "p2pquake-ws-raw-code",
      code: 551,
      time: "2016/04/14 21:29:00",
      eventTime: "2016/04/14 21:26:00",
      issueType: "ScalePrompt",
      earthquakeTime: "2016/04/14 21:26:00",
      rawEventType: "ScalePrompt",
      maxScale: 70,
      domesticTsunami: "Checking",
      rawArea: null,
      passedToNormalizer: true,
      notificationCandidate: null,
      droppedReason: null,
      rawKeys: Object.keys(kumamoto),
    });
    // An evaluation names no area itself: its best confidence entry stands in.
    expect(peer).toMatchObject({
      code: 9611,
      eventTime: "2020/12/01 07:56:37.930",
      rawEventType: "UserquakeEvaluation",
      rawArea: 105,
      rawCount: 18,
      rawConfidence: 0.98052,
      rawConfidenceDisplay: "E",
    });
  });

  it("reports a message that is not JSON and keeps the connection; every frame counts as life", async () => {
    const rec = recorder();
    const handle = await connected(rec);
    server.sendRaw("{not json");
    server.sendRaw("[]");
    server.push(kumamoto);
    await rec.waitFor(3, "events");
    handle.close();

    expect(rec.events).toEqual(["open", "error", "message"]);
    expect(rec.frames).toBe(3);
    expect(rec.errors[0]).toMatch(/^WebSocket JSON解析失敗: .+/);
    expect(rec.errors[0]).not.toBe("WebSocket JSON解析失敗: WebSocket受信に失敗しました");
  });

  it("drops a frame over the size limit unread, logs it, and reads the next one", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const rec = recorder();
    const handle = await connected(rec);
    // A real item, padded: it would be read and delivered if size did not stop it first.
    const huge = JSON.stringify({ ...kumamoto, padding: "" });
    const padded = huge.replace('"padding":""', `"padding":"${"x".repeat(MAX_FRAME_LENGTH + 1 - huge.length)}"`);
    server.sendRaw(padded);
    server.push(kumamoto);
    await rec.waitFor(3, "events");
    handle.close();

    expect(padded.length).toBe(MAX_FRAME_LENGTH + 1);
    expect(rec.events).toEqual(["open", "error", "message"]);
    expect(rec.frames).toBe(2);
    expect(rec.errors).toEqual([OVERSIZED_FRAME_MESSAGE]);
    expect(tagged(warn, "[realtime]")).toEqual([
      expect.objectContaining({ stage: "p2pquake-ws-frame-dropped", frameLength: MAX_FRAME_LENGTH + 1 }),
    ]);
    expect(tagged(info, "[p2pquake-ws-raw-code]")).toHaveLength(1);
  });

  it("stops a message at the element whose handling fails", async () => {
    const rec = recorder((item) => {
      if (item.code === 551) throw new Error("boom");
    });
    const handle = await connected(rec);
    server.push([kumamoto, evaluation]);
    server.push(evaluation);
    await rec.waitFor(3, "events");
    handle.close();

    expect(rec.events).toEqual(["open", "error", "message"]);
    expect(rec.errors).toEqual(["WebSocket JSON解析失敗: boom"]);
    expect(rec.items.map((entry) => entry.item.code)).toEqual([9611]);
  });

  it("hands raw-code records to the realtime hook, and a failing hook costs no item", async () => {
    const seen: unknown[] = [];
    globalThis.__TREMORA_REALTIME_LOG__ = (record) => {
      seen.push(record.code);
      throw new Error("observer bug");
    };
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const rec = recorder();
    const handle = await connected(rec);
    server.push(kumamoto);
    await rec.waitFor(2, "events");
    handle.close();

    expect(seen).toEqual([551]);
    expect(rec.items).toHaveLength(1);
  });

  it("calls onClose for a close by the server but not for its own close", async () => {
    const dropped = recorder();
    await connected(dropped);
    server.dropConnections();
    await dropped.waitFor(2, "events");
    expect(dropped.events).toEqual(["open", "close"]);

    const closedHere = recorder();
    const handle = await connected(closedHere);
    handle.close();
    await server.waitForClients(0);
    server.push(kumamoto);
    // A later connection proves the server has moved on; the closed handle stayed silent.
    const probe = recorder();
    (await connected(probe)).close();
    expect(closedHere.events).toEqual(["open"]);
  });

  it("reports a refused connection as an error followed by a close", async () => {
    server.refuseConnections();
    const rec = recorder();
    openP2PQuakeSocket(rec, { url: server.wsUrl, WebSocket: NodeWebSocket });
    await rec.waitFor(2, "events");

    expect(rec.events).toEqual(["error", "close"]);
    expect(rec.errors).toEqual(["WebSocket接続エラー"]);
  });

  it("reports a platform without WebSocket and returns an inert handle", () => {
    const rec = recorder();
    const handle = openP2PQuakeSocket(rec, { url: server.wsUrl, WebSocket: null });
    expect(rec.errors).toEqual(["この環境ではWebSocketを利用できません"]);
    expect(() => handle.close()).not.toThrow();
  });

  it("reports a malformed socket address instead of throwing", () => {
    const rec = recorder();
    openP2PQuakeSocket(rec, { url: "not a url", WebSocket: NodeWebSocket });
    expect(rec.errors).toEqual(["WebSocket接続エラー"]);
  });
});

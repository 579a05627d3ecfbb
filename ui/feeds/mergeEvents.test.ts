import { describe, expect, it } from "vitest";
import type { EarthquakeEvent, FeedDelivery } from "../model/records";
import { DEMO_EARTHQUAKES } from "../demo/demoData";
import { assertEarthquakeListInvariants } from "../../tests/support/eventInvariants";
import { readJsonFixture } from "../../tests/fixtures/fixtures.mjs";
import { DELIVERY_STAMPS, EARTHQUAKE_LIST_CAP, PEER_RECORD_CAP, mergeEarthquakeLists } from "./mergeEvents";
import { normalizeP2PQuakeItems, type P2PQuakeItem } from "./p2pquakeNormalize";

const NOW = Date.parse("2026-06-08T10:00:00+09:00");

/** Normalised and stamped as the earthquake feed would. */
function delivered(
  items: P2PQuakeItem[],
  delivery: FeedDelivery,
  receivedAt = "2026-06-08T01:00:00.000Z",
): EarthquakeEvent[] {
  return normalizeP2PQuakeItems(items, NOW).map((record) => ({
    ...record,
    feedDelivery: delivery,
    receivedAt,
    normalizedAt: receivedAt,
    stateUpdatedAt: receivedAt,
    ...(delivery === "websocket"
      ? {
          realtimeMetrics: {
            externalDelayMs: 1000,
            announceToReceiveDelayMs: 500,
            stateDelayMs: 2,
            detailDelayMs: null,
            mapDelayMs: null,
            notificationDelayMs: null,
          },
        }
      : {}),
  }));
}

/** Folds deliveries into a list one after the other, as the feed does. */
function mergeAll(...deliveries: EarthquakeEvent[][]): EarthquakeEvent[] {
  const list = deliveries.reduce<EarthquakeEvent[]>((current, incoming) => mergeEarthquakeLists(current, incoming), []);
  assertEarthquakeListInvariants(list);
  return list;
}

/** Recorded service items, by file. */
const recorded = (name: string) => readJsonFixture<P2PQuakeItem[]>("p2pquake", name);
const JMA_ITEMS = recorded("p2pquake-551-issue-types-7items.json");
const jmaItem = (id: string) => JMA_ITEMS.find((item) => item.id === id) as P2PQuakeItem;

type Patch = { [field: string]: unknown };

/** A recorded item with some fields changed (nested objects are patched, not replaced). */
function derive(item: P2PQuakeItem, patch: Patch): P2PQuakeItem {
  const apply = (target: Patch, changes: Patch): Patch => {
    for (const [key, value] of Object.entries(changes)) {
      const inner = target[key];
      const isObject = (v: unknown): v is Patch => typeof v === "object" && v !== null && !Array.isArray(v);
      target[key] = isObject(value) && isObject(inner) ? apply(inner, value) : value;
    }
    return target;
  };
  return apply(structuredClone(item), patch) as P2PQuakeItem;
}

function jmaReport(options: {
  id?: string;
  origin?: string;
  issued?: string;
  name?: string;
  latitude?: number;
  longitude?: number;
  magnitude?: number;
  depth?: number;
  scale?: number;
  tsunami?: string;
}): P2PQuakeItem {
  const { id = "jma-1", origin = "2026/06/08 09:49:00", issued = "2026/06/08 09:53:00" } = options;
  return {
    code: 551,
    id,
    time: issued,
    issue: { source: "気象庁", time: issued, type: "DetailScale" },
    earthquake: {
      time: origin,
      hypocenter: {
        name: options.name ?? "東京湾",
        latitude: options.latitude ?? 35.5,
        longitude: options.longitude ?? 139.8,
        depth: options.depth ?? 40,
        magnitude: options.magnitude ?? 4.2,
      },
      maxScale: options.scale ?? 20,
      domesticTsunami: options.tsunami ?? "None",
    },
  };
}

function eew(serial: string, options: { cancelled?: boolean; issued?: string } = {}): P2PQuakeItem {
  const issued = options.issued ?? `2026/06/08 09:49:${10 + Number(serial)}`;
  return {
    code: 556,
    id: `eew-${serial}${options.cancelled ? "-cancel" : ""}`,
    time: issued,
    cancelled: options.cancelled ?? false,
    issue: { source: "気象庁", time: issued, eventId: "20260608094900", serial },
    earthquake: {
      originTime: "2026/06/08 09:49:00",
      hypocenter: {
        name: "千葉県東方沖",
        latitude: 35.7,
        longitude: 141.2,
        depth: 30,
        magnitude: 5 + Number(serial) / 10,
      },
    },
    areas: [{ pref: "千葉県", name: "千葉県北東部", scaleFrom: 40, scaleTo: 45 }],
  };
}

function evaluation(startedAt = "2026/06/08 09:49:05", updatedAt = "2026/06/08 09:49:40", area = 250): P2PQuakeItem {
  return {
    code: 9611,
    id: `eval-${startedAt}`,
    time: updatedAt,
    started_at: startedAt,
    updated_at: updatedAt,
    count: 5,
    confidence: 0.98,
    area_confidences: { [String(area)]: { count: 5, confidence: 0.85, display: "A" } },
  };
}

function detection(area: number | null, at: string): P2PQuakeItem {
  return { code: 561, id: `det-${area}-${at}`, area, time: at, created_at: at };
}

describe("refills and repeated frames", () => {
  it("leaves the list unchanged when the same history is merged again", () => {
    const items = [jmaReport({ origin: "2026/06/08 08:00:00", issued: "2026/06/08 08:03:00" }), eew("1"), evaluation()];
    const once = mergeAll(delivered(items, "history"));
    expect(once).toHaveLength(3);
    expect(mergeEarthquakeLists(once, delivered(items, "history"))).toEqual(once);
  });

  it.each<[FeedDelivery, FeedDelivery]>([
    ["history", "history"],
    ["websocket", "websocket"],
    ["websocket", "history"],
  ])("changes nothing when items merged by %s arrive again by %s", (first, second) => {
    const items = [jmaReport({ origin: "2026/06/08 08:00:00", issued: "2026/06/08 08:03:00" }), eew("1"), evaluation()];
    const once = mergeAll(delivered(items, first));
    // Later receipt stamps, same content: not a new report, and not a new receipt either.
    const again = mergeEarthquakeLists(once, delivered(items, second, "2026-06-08T01:05:00.000Z"));
    expect(again).toEqual(once);
  });

  it.each([
    [
      "a JMA report",
      jmaReport({ id: "b", origin: "2026/06/08 23:05:00", issued: "2026/06/08 23:09:00", scale: 30 }),
      jmaReport({ id: "a", origin: "2026/06/08 23:05:00", issued: "2026/06/08 23:08:00", scale: 20 }),
    ],
    ["an EEW serial", eew("3"), eew("2")],
  ])("never lets an older %s, arriving late and twice, move the record back or count", (_, newer, older) => {
    const before = mergeAll(delivered([newer], "history"));
    const late = mergeAll(before, delivered([older], "websocket"));
    // The socket now delivers the event: it becomes a socket record, and nothing else changes.
    const content = (record: EarthquakeEvent) =>
      Object.fromEntries(
        Object.entries(record).filter(([key]) => !(DELIVERY_STAMPS as readonly string[]).includes(key)),
      );
    expect(late[0]).toMatchObject({ feedDelivery: "websocket", receivedAt: "2026-06-08T01:00:00.000Z" });
    expect(content(late[0])).toEqual(content(before[0]));
    expect(mergeAll(late, delivered([older], "websocket", "2026-06-08T01:00:05.000Z"))).toEqual(late);
  });

  it("gives demo and hand-built records a report number", () => {
    const list = mergeAll(
      [...DEMO_EARTHQUAKES],
      [{ ...DEMO_EARTHQUAKES[0], id: "hand", eventId: "hand", reportNumber: 0 }],
    );
    expect(list.map((r) => r.reportNumber)).toEqual([1, 1, 1, 1, 1, 1]);
  });
});

describe("earthquake early warnings", () => {
  const serials = ["1", "2", "3"].map((serial) => delivered([eew(serial)], "websocket"));

  it("numbers successive serials of one origin time as reports of one record", () => {
    const [record, ...rest] = mergeAll(...serials);
    expect(rest).toEqual([]);
    expect(record).toMatchObject({ id: "eew-3", eewSerial: "3", reportNumber: 3, magnitude: 5.3 });
  });

  it.each([
    ["the next number", "3", 4],
    ["its serial when that is larger", "7", 7],
  ])("a cancellation takes %s", (_, serial, reportNumber) => {
    const cancellation = delivered([eew(serial, { cancelled: true, issued: "2026/06/08 09:50:00" })], "websocket");
    const [record] = mergeAll(...serials, cancellation);
    expect(record).toMatchObject({
      alertKind: "earthquake_early_warning_cancelled",
      eewCancelled: true,
      isFinal: true,
      reportNumber,
    });
  });

  describe("a cancellation as the service sends it: no earthquake, only the event id", () => {
    const warning = recorded("p2pquake-556-eew-20220811-soya.json")[0];
    const cancellation: P2PQuakeItem = {
      code: 556,
      id: "62ff70ca30fbd9f45f8c77e9",
      time: "2022/08/11 00:54:02.117",
      test: false,
      cancelled: true,
      issue: { time: "2022/08/11 00:54:00", eventId: "20220811005302", serial: "2" },
    };

    it.each([
      [
        "one after the other by WebSocket",
        () => mergeAll(delivered([warning], "websocket"), delivered([cancellation], "websocket")),
      ],
      ["together in one history page, newest first", () => mergeAll(delivered([cancellation, warning], "history"))],
    ])("ends the warning it cancels, %s", (_, list) => {
      const records = list();
      expect(records).toHaveLength(1);
      expect(records[0]).toMatchObject({
        id: "62ff70ca30fbd9f45f8c77e9",
        eventId: "20220811005302",
        headline: "緊急地震速報（取消）",
        alertKind: "earthquake_early_warning_cancelled",
        eewCancelled: true,
        isFinal: true,
        reportNumber: 2,
        // What the warning said stays: the cancellation carries no earthquake.
        occurredAt: "2022-08-11T00:53:00+09:00",
        hypocenter: { name: "宗谷地方北部", latitude: 44.9, longitude: 142.1 },
        magnitude: 5.5,
      });
    });
  });

  it.each([
    ["one event whose origin estimate moved", "20260608094900", "2026/06/08 09:49:02", 1],
    ["two events with one origin instant", "20260608094977", "2026/06/08 09:49:00", 2],
  ])("joins serials by event id: %s", (_, eventId, originTime, count) => {
    const second = derive(eew("2"), { issue: { eventId }, earthquake: { originTime } });
    expect(mergeAll(serials[0], delivered([second], "websocket"))).toHaveLength(count);
  });

  it("tells two warnings of one origin instant apart by tracking key, through their later serials", () => {
    const other = (serial: string) =>
      delivered([derive(eew(serial), { id: `other-${serial}`, issue: { eventId: "20260608094977" } })], "websocket");
    const list = mergeAll(serials[0], other("1"), other("2"), serials[1]);
    expect(list.map((record) => [record.eventId, record.trackingKey, record.reportNumber])).toEqual([
      ["20260608094977", "p2p:2026-06-08T09:49:00+09:00#2", 2],
      ["20260608094900", "p2p:2026-06-08T09:49:00+09:00", 2],
    ]);
  });

  it("shows a serial jump as the serial", () => {
    const [record] = mergeAll(serials[1], delivered([eew("5")], "websocket"));
    expect(record.reportNumber).toBe(5);
  });

  it("keeps an EEW detection apart from the EEW", () => {
    const detected = delivered([{ code: 554, id: "det", time: "2026/06/08 09:49:09", type: "Full" }], "websocket");
    expect(mergeAll(detected, serials[0]).map((r) => r.alertKind)).toEqual([
      "earthquake_early_warning",
      "earthquake_early_warning_detected",
    ]);
  });

  it("stays an EEW when the JMA report of the same origin instant arrives, taking only what it lacks", () => {
    const report = delivered([jmaReport({ tsunami: "Watch", scale: 50 })], "websocket");
    const noIntensity = serials[0].map((r) => ({ ...r, maxIntensity: "unknown" as const }));
    const [record, ...rest] = mergeAll(noIntensity, report);
    expect(rest).toEqual([]);
    expect(record).toMatchObject({
      id: "eew-1",
      alertKind: "earthquake_early_warning",
      hypocenter: { name: "千葉県東方沖" },
      magnitude: 5.1,
      maxIntensity: "5+",
      tsunamiStatus: "tsunami_advisory",
      reportNumber: 2,
    });
  });
});

describe("JMA reports", () => {
  // Two recorded reports moved into one origin minute: a strong quake off Yamagata, a small one off Miyake-jima.
  const strong = derive(jmaItem("5d08e70a02add629efecb61f"), { earthquake: { time: "2020/12/04 00:20:00" } });
  const small = jmaItem("5fc9036d02add60b3269852d");
  const moved = derive(strong, {
    id: "moved",
    time: "2020/12/04 00:26:00",
    earthquake: { hypocenter: { latitude: 38.8, longitude: 139.6 } },
  });
  const preliminary = derive(jmaItem("570f976e843b7327f4000000"), { earthquake: { time: "2020/12/04 00:20:00" } });

  it.each([
    ["two earthquakes far apart in one origin minute", [strong, small], 2],
    ["one earthquake whose epicentre a later report moved", [strong, moved], 1],
    ["a report without a hypocentre and the one that places it", [preliminary, strong], 1],
  ])("%s: as many records, as one history page and one by one", (_, items, count) => {
    const byHistory = mergeAll(delivered(items, "history"));
    const bySocket = mergeAll(...items.map((item) => delivered([item], "websocket")));
    for (const list of [byHistory, bySocket]) {
      expect(list).toHaveLength(count);
      expect(new Set(list.map((r) => r.trackingKey)).size).toBe(count);
    }
    if (count === 2) expect(byHistory.map((r) => r.magnitude).sort()).toEqual([2.9, 6.8]);
  });

  it("never folds reports without a real origin together, nor into anything else", () => {
    const other = jmaItem("5fba537b02add60b2f696cbf");
    const another = derive(other, {
      id: "5fba537b02add60b2f696cc0",
      time: "2020/11/22 21:04:00.000",
      issue: { time: "2020/11/22 21:03:00" },
    });
    const peers = evaluation("2020/11/22 21:01:10", "2020/11/22 21:01:40");
    const list = mergeAll(
      delivered([other], "websocket"),
      delivered([another], "history"),
      delivered([peers], "websocket"),
    );
    expect(list).toHaveLength(3);
    expect(list.filter((r) => r.p2pCode === 551).map((r) => r.occurredAt)).toEqual([null, null]);
  });

  it("gives two earthquakes sent under one id ids of their own, the earlier keeping its own", () => {
    const first = delivered([jmaReport({ id: "same" })], "history");
    const second = delivered([jmaReport({ id: "same", origin: "2026/06/08 08:00:00", name: "三宅島近海" })], "history");
    const list = mergeAll(first, second);
    expect(list.map((record) => [record.id, record.hypocenter.name])).toEqual([
      ["same", "東京湾"],
      ["same#2", "三宅島近海"],
    ]);
    expect(mergeAll(list, second)).toEqual(list);
  });

  it("lets a later report by history update the record first received by WebSocket, keeping its delivery", () => {
    // Hand-derived from the recorded 震度速報 of 2016-04-14: the JMA's two later reports of that earthquake.
    const scalePrompt = jmaItem("570f976e843b7327f4000000");
    const later = (id: string, issued: string, type: string, magnitude: number) =>
      derive(scalePrompt, {
        id,
        time: `${issued}.250`,
        issue: { time: issued, type },
        earthquake: {
          domesticTsunami: "None",
          hypocenter: { name: "熊本県熊本地方", latitude: 32.7, longitude: 130.8, depth: 10, magnitude },
        },
      });
    const live = delivered([scalePrompt], "websocket");
    const refill = delivered(
      [
        later("scale-destination", "2016/04/14 21:35:00", "ScaleAndDestination", 6.5),
        later("destination", "2016/04/14 21:32:00", "Destination", 6.4),
      ],
      "history",
      "2026-06-08T01:10:00.000Z",
    );
    const [record, ...rest] = mergeAll(live, refill);
    expect(rest).toEqual([]);
    expect(record).toMatchObject({
      id: "scale-destination",
      tsunamiStatus: "none",
      tsunamiPossibility: false,
      hypocenter: { name: "熊本県熊本地方", latitude: 32.7, longitude: 130.8 },
      magnitude: 6.5,
      maxIntensity: "7",
      reportNumber: 2,
      feedDelivery: "websocket",
      receivedAt: live[0].receivedAt,
      realtimeMetrics: live[0].realtimeMetrics,
    });
  });
});

describe("peer detections", () => {
  const report = (issued: string, origin = "2026/06/08 09:49:00") =>
    delivered([jmaReport({ origin, issued })], "websocket");

  it("fuses an evaluation with the JMA report of the same shaking, taking the JMA's place and figures", () => {
    const list = mergeAll(delivered([evaluation()], "websocket"), report("2026/06/08 09:53:40"));
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({
      alertKind: "p2p_userquake_evaluation",
      p2pCode: 9611,
      occurredAt: "2026-06-08T09:49:00+09:00",
      hypocenter: { name: "東京湾", region: "気象庁", latitude: 35.5, longitude: 139.8 },
      magnitude: 4.2,
      depthKm: 40,
      maxIntensity: "2",
      reportNumber: 2,
    });
  });

  it("fuses to the same content when the report comes first", () => {
    const evaluationFirst = mergeAll(delivered([evaluation()], "websocket"), report("2026/06/08 09:53:40"));
    const reportFirst = mergeAll(report("2026/06/08 09:53:40"), delivered([evaluation()], "websocket"));
    const content = ({ receivedAt, normalizedAt, stateUpdatedAt, realtimeMetrics, ...rest }: EarthquakeEvent) => rest;
    expect(reportFirst.map(content)).toEqual(evaluationFirst.map(content));
  });

  it("keeps them apart when every instant is more than 5 minutes away", () => {
    const list = mergeAll(delivered([evaluation()], "websocket"), report("2026/06/08 09:58:00", "2026/06/08 09:54:41"));
    expect(list).toHaveLength(2);
  });

  it("never fuses a hand-built test report with live peer data", () => {
    const [testReport] = report("2026/06/08 09:53:40").map((r) => ({ ...r, source: "manual_dummy" as const }));
    expect(mergeAll(delivered([evaluation()], "websocket"), [testReport])).toHaveLength(2);
  });

  describe("fuse with one JMA earthquake at most", () => {
    // An evaluation over Noto, the main shock, an aftershock 3 minutes later,
    // a quake off Niigata 8 minutes later, and a later report of the main shock.
    const peers = evaluation("2024/01/01 16:10:05", "2024/01/01 16:10:40", 320);
    const quake = (
      id: string,
      origin: string,
      issued: string,
      name: string,
      latitude: number,
      longitude: number,
      magnitude: number,
    ) => jmaReport({ id, origin, issued, name, latitude, longitude, magnitude, scale: 50 });
    const main = quake("main", "2024/01/01 16:10:00", "2024/01/01 16:12:00", "石川県能登地方", 37.5, 137.3, 7.6);
    const aftershock = quake("after", "2024/01/01 16:13:00", "2024/01/01 16:15:00", "石川県能登地方", 37.3, 137.2, 5.6);
    const niigata = quake("niigata", "2024/01/01 16:18:00", "2024/01/01 16:21:00", "新潟県上中越沖", 37.6, 138.3, 5.0);
    const mainLater = quake("main-2", "2024/01/01 16:10:00", "2024/01/01 16:16:00", "石川県能登地方", 37.5, 137.3, 7.6);

    it.each([
      ["the evaluation first", [peers, main, aftershock, niigata, mainLater]],
      ["the main shock first", [main, peers, aftershock, niigata, mainLater]],
      ["the aftershock reported before the evaluation arrives", [main, aftershock, peers, niigata, mainLater]],
    ])("%s: each earthquake stays its own record", (_, items) => {
      const list = mergeAll(...items.map((item) => delivered([item], "websocket")));
      expect(list.map((r) => [r.magnitude, r.p2pCode]).sort()).toEqual([
        [5, 551],
        [5.6, 551],
        [7.6, 9611],
      ]);
      expect(list.find((r) => r.p2pCode === 9611)).toMatchObject({ id: "eval-2024/01/01 16:10:05", reportNumber: 3 });
    });
  });

  it("keeps an evaluation apart from a real earthquake the peers did not feel as its main shaking", () => {
    // Recorded on 2020-12-01: peers over Aomori 07:56, the JMA's M6.6 deep west of Sakhalin (07:55) 830 km away.
    const peers = recorded("p2pquake-9611-userquake-evaluation-2items.json")[1];
    const sakhalin = jmaItem("5fc579f202add60b326981f3");
    const list = mergeAll(delivered([peers], "websocket"), delivered([sakhalin], "websocket"));
    expect(list.map((r) => r.hypocenter.name).sort()).toEqual(["サハリン西方沖", "青森県三八上北"]);
    expect(list.find((r) => r.p2pCode === 551)?.hypocenter).toMatchObject({ latitude: 48.1, longitude: 141.1 });
  });

  it.each([
    // Kanto holds most peers: a strong quake off Miyagi can be reported most from Tokyo.
    ["off Miyagi, about 375 km from the Tokyo area", 38.3, 142.2, 1],
    ["off Tokachi, about 780 km away", 42.0, 144.0, 2],
  ])("an evaluation over Tokyo and an epicentre %s", (_, latitude, longitude, count) => {
    const far = delivered(
      [jmaReport({ issued: "2026/06/08 09:53:40", name: "遠方", latitude, longitude })],
      "websocket",
    );
    expect(mergeAll(delivered([evaluation()], "websocket"), far)).toHaveLength(count);
  });

  it("keeps the area's point while the JMA has not placed the earthquake, then takes the JMA's", () => {
    const unplaced = derive(jmaReport({ id: "prompt", issued: "2026/06/08 09:51:00" }), {
      earthquake: { hypocenter: { name: "", latitude: -200, longitude: -200, depth: -1, magnitude: -1 } },
    });
    // Farther from the peers' area than two reports of one minute may differ: the area was only an estimate.
    const placed = jmaReport({
      id: "placed",
      issued: "2026/06/08 09:54:00",
      name: "宮城県沖",
      latitude: 38.3,
      longitude: 142.2,
    });
    const fused = mergeAll(delivered([evaluation()], "websocket"), delivered([unplaced], "websocket"));
    expect(fused).toHaveLength(1);
    expect(fused[0].hypocenter).toMatchObject({ name: "東京都", latitude: 35.699, longitude: 139.502 });
    const [record, ...rest] = mergeAll(fused, delivered([placed], "websocket"));
    expect(rest).toEqual([]);
    expect(record).toMatchObject({ hypocenter: { name: "宮城県沖", latitude: 38.3 }, reportNumber: 3 });
  });

  it.each([
    ["in one area", 250, 250, 1],
    ["when one has no area", 250, null, 1],
    ["in different areas", 250, 270, 2],
  ])("fuses two detections 90 seconds apart %s", (_, first, second, count) => {
    const list = mergeAll(
      delivered([detection(first, "2026/06/08 12:00:10")], "websocket"),
      delivered([detection(second, "2026/06/08 12:01:40")], "websocket"),
    );
    expect(list).toHaveLength(count);
  });

  it("lets an evaluation outrank a detection but not the other way round", () => {
    const evaluationRecord = delivered([evaluation()], "websocket");
    const detected = delivered([detection(250, "2026/06/08 09:49:50")], "websocket");
    expect(mergeAll(detected, evaluationRecord)[0].alertKind).toBe("p2p_userquake_evaluation");
    expect(mergeAll(evaluationRecord, detected)[0].alertKind).toBe("p2p_userquake_evaluation");
  });
});

describe("filling and delivery", () => {
  it.each([
    ["does not overwrite a known name with one under investigation", "東京湾", "震源調査中", "東京湾"],
    ["replaces a name under investigation by a known one", "震源調査中", "東京湾", "東京湾"],
  ])("a follow-up report %s", (_, firstName, laterName, expected) => {
    const list = mergeAll(
      delivered([jmaReport({ id: "a", name: firstName })], "history"),
      delivered([jmaReport({ id: "b", name: laterName, issued: "2026/06/08 09:55:00" })], "history"),
    );
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({ id: "b", hypocenter: { name: expected } });
  });

  it("lets a later history report fill and update a WebSocket record without taking its delivery", () => {
    const live = delivered([jmaReport({})], "websocket").map((r) => ({ ...r, magnitude: null }));
    const history = delivered(
      [jmaReport({ id: "jma-2", scale: 30, issued: "2026/06/08 09:58:00" })],
      "history",
      "2026-06-08T01:10:00.000Z",
    );
    const [record] = mergeAll(live, history);
    expect(record).toMatchObject({
      feedDelivery: "websocket",
      receivedAt: live[0].receivedAt,
      stateUpdatedAt: live[0].stateUpdatedAt,
      realtimeMetrics: live[0].realtimeMetrics,
      reportNumber: 2,
      maxIntensity: "3",
      magnitude: 4.2,
    });
  });

  it("becomes a socket record when the socket delivers what a refill read a moment before", () => {
    const refill = delivered([jmaReport({})], "history");
    const live = delivered([jmaReport({})], "websocket", "2026-06-08T01:00:02.000Z");
    const [record] = mergeAll(refill, live);
    expect(record).toMatchObject({
      feedDelivery: "websocket",
      receivedAt: "2026-06-08T01:00:02.000Z",
      realtimeMetrics: live[0].realtimeMetrics,
      reportNumber: 1,
    });
  });

  it("does not let a late older report replace a newer one", () => {
    const newer = delivered([jmaReport({ id: "b", scale: 30, issued: "2026/06/08 09:55:00" })], "websocket");
    const older = delivered([jmaReport({ id: "a", scale: 20 })], "websocket");
    const [record] = mergeAll(newer, older);
    expect(record).toMatchObject({ id: "b", maxIntensity: "3", reportNumber: 1 });
  });

  it("changes neither input", () => {
    const current = mergeAll(delivered([evaluation()], "websocket"));
    const incoming = delivered([jmaReport({ issued: "2026/06/08 09:53:40" })], "history");
    const snapshot = structuredClone([current, incoming]);
    // Frozen inputs make any write throw.
    for (const record of [...current, ...incoming]) Object.freeze(Object.freeze(record).hypocenter);
    const merged = mergeEarthquakeLists(Object.freeze(current), Object.freeze(incoming));
    expect(merged).toHaveLength(1);
    expect([current, incoming]).toEqual(snapshot);
  });
});

describe("the cap", () => {
  const distinct = (count: number) =>
    Array.from(
      { length: count },
      (_, i) =>
        delivered(
          [{ code: 554, id: `d${i}`, time: `2026/06/08 09:${String(10 + i).padStart(2, "0")}:00` }],
          "history",
        )[0],
    );

  it(`keeps the ${EARTHQUAKE_LIST_CAP} newest of 31 events`, () => {
    const events = distinct(31);
    const list = mergeAll(events.slice(10), events.slice(0, 10));
    expect(list).toHaveLength(EARTHQUAKE_LIST_CAP);
    expect(list.map((r) => r.id)).not.toContain("d0");
    expect(list[0].id).toBe("d30");
  });

  it("drops a record without a readable instant before any readable one", () => {
    const unreadable = delivered([{ code: 554, id: "bad", time: "2026/13/45 99:99" }], "history");
    const list = mergeAll(distinct(30), unreadable);
    expect(list.map((r) => r.id)).not.toContain("bad");
  });

  it("never lets a burst of peer detections push JMA reports out, and keeps the evaluation", () => {
    // A full list of JMA reports from the morning, then the recorded burst of 2022-02-06 by WebSocket.
    const reports = delivered(
      Array.from({ length: EARTHQUAKE_LIST_CAP }, (_, i) =>
        jmaReport({
          id: `r${i}`,
          origin: `2022/02/06 12:${String(i).padStart(2, "0")}:00`,
          issued: `2022/02/06 12:${String(i).padStart(2, "0")}:40`,
        }),
      ),
      "history",
    );
    const burst = recorded("p2pquake-561-555-dbrecords-20220206-1300-1327.json");
    const strong = evaluation("2022/02/06 13:15:54", "2022/02/06 13:16:20", 275);
    const list = [...burst.slice(0, 60), strong, ...burst.slice(60)].reduce(
      (current, item) => mergeEarthquakeLists(current, delivered([item], "websocket")),
      mergeAll(reports),
    );
    assertEarthquakeListInvariants(list);
    expect(
      list
        .filter((r) => r.p2pCode === 551)
        .map((r) => r.id)
        .sort(),
    ).toEqual(reports.map((r) => r.id).sort());
    expect(list.filter((r) => r.p2pCode !== 551)).toHaveLength(PEER_RECORD_CAP);
    expect(list.map((r) => r.alertKind)).toContain("p2p_userquake_evaluation");
  });
});

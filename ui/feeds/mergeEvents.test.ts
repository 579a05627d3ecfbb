import { describe, expect, it } from "vitest";
import type { EarthquakeEvent, FeedDelivery } from "../model/records";
import { DEMO_EARTHQUAKES } from "../demo/demoData";
import { assertEarthquakeListInvariants } from "../../tests/support/eventInvariants";
import { EARTHQUAKE_LIST_CAP, mergeEarthquakeLists } from "./mergeEvents";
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

function jmaReport(options: {
  id?: string;
  origin?: string;
  issued?: string;
  name?: string;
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
        latitude: 35.5,
        longitude: 139.8,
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

function evaluation(startedAt = "2026/06/08 09:49:05", updatedAt = "2026/06/08 09:49:40"): P2PQuakeItem {
  return {
    code: 9611,
    id: `eval-${startedAt}`,
    time: updatedAt,
    started_at: startedAt,
    updated_at: updatedAt,
    count: 5,
    confidence: 0.98,
    area_confidences: { "250": { count: 5, confidence: 0.85, display: "A" } },
  };
}

function detection(area: number | null, at: string): P2PQuakeItem {
  return { code: 561, id: `det-${area}-${at}`, area, time: at, created_at: at };
}

describe("refills", () => {
  it("leaves the list unchanged when the same history is merged again", () => {
    const items = [jmaReport({ origin: "2026/06/08 08:00:00", issued: "2026/06/08 08:03:00" }), eew("1"), evaluation()];
    const once = mergeAll(delivered(items, "history"));
    expect(once).toHaveLength(3);
    expect(mergeEarthquakeLists(once, delivered(items, "history"))).toEqual(once);

    // A later refill stamps the same content with new receipt instants.
    const again = mergeEarthquakeLists(once, delivered(items, "history", "2026-06-08T01:05:00.000Z"));
    expect(again.map((r) => [r.id, r.reportNumber, r.feedDelivery])).toEqual(
      once.map((r) => [r.id, r.reportNumber, r.feedDelivery]),
    );
  });

  it("does not count the same content delivered twice over the WebSocket as a new report", () => {
    const list = mergeAll(
      delivered([jmaReport({})], "websocket"),
      delivered([jmaReport({})], "websocket", "2026-06-08T01:00:09.000Z"),
    );
    expect(list).toHaveLength(1);
    expect(list[0].reportNumber).toBe(1);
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

describe("peer detections", () => {
  const report = (issued: string, origin = "2026/06/08 09:49:00") =>
    delivered([jmaReport({ origin, issued })], "websocket");

  it("fuses an evaluation with the JMA report of the same shaking", () => {
    const list = mergeAll(delivered([evaluation()], "websocket"), report("2026/06/08 09:53:40"));
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({
      alertKind: "p2p_userquake_evaluation",
      p2pCode: 9611,
      hypocenter: { name: "東京都", latitude: 35.699, longitude: 139.502 },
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

  it("never lets the history demote a WebSocket record", () => {
    const live = delivered([jmaReport({})], "websocket").map((r) => ({ ...r, magnitude: null }));
    const history = delivered(
      [jmaReport({ scale: 30, issued: "2026/06/08 09:58:00" })],
      "history",
      "2026-06-08T01:10:00.000Z",
    );
    const [record] = mergeAll(live, history);
    expect(record).toMatchObject({
      feedDelivery: "websocket",
      receivedAt: live[0].receivedAt,
      stateUpdatedAt: live[0].stateUpdatedAt,
      realtimeMetrics: live[0].realtimeMetrics,
      reportNumber: 1,
      maxIntensity: "2",
      magnitude: 4.2,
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
});

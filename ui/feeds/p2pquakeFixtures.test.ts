// Golden pass over real service items recorded in tests/fixtures/p2pquake.
import { describe, expect, it } from "vitest";
import type { EarthquakeEvent } from "../model/records";
import { DEMO_EARTHQUAKES } from "../demo/demoData";
import { assertEarthquakeListInvariants, assertEventInvariants } from "../../tests/support/eventInvariants";
import { listJsonFixtures, readJsonFixture } from "../../tests/fixtures/fixtures.mjs";
import { mergeEarthquakeLists } from "./mergeEvents";
import { normalizeP2PQuakeItems, type P2PQuakeItem } from "./p2pquakeNormalize";

const NOW = Date.parse("2026-06-08T10:00:00+09:00");

function fixture(name: string): P2PQuakeItem[] {
  return readJsonFixture<P2PQuakeItem[]>("p2pquake", name);
}

/** Records each fixture file yields as one batch. */
const EXPECTED_COUNTS: Record<string, number> = {
  "p2pquake-551-issue-types-7items.json": 6,
  "p2pquake-552-tsunami-4items.json": 0,
  "p2pquake-554-eew-detection-20201122.json": 1,
  "p2pquake-555-areapeers-20201204.json": 0,
  "p2pquake-556-eew-20220811-soya.json": 1,
  // 112 single-peer detections, one record per area and minute.
  "p2pquake-561-555-dbrecords-20220206-1300-1327.json": 31,
  "p2pquake-561-userquake-20201203-areas275-225.json": 2,
  "p2pquake-9611-userquake-evaluation-2items.json": 2,
};

const files = listJsonFixtures("p2pquake");

describe("every recorded item", () => {
  it("is covered by this table", () => {
    expect(files.sort()).toEqual(Object.keys(EXPECTED_COUNTS).sort());
  });

  it.each(files)("%s normalises without throwing, alone and as a batch", (name) => {
    const items = fixture(name);
    for (const item of items) {
      const records = normalizeP2PQuakeItems([item], NOW);
      expect(records.length).toBeLessThanOrEqual(1);
      records.forEach((record) => assertEventInvariants(record));
    }
    const batch = normalizeP2PQuakeItems(items, NOW);
    expect(batch).toHaveLength(EXPECTED_COUNTS[name]);
    batch.forEach((record) => assertEventInvariants(record));
    expect(new Set(batch.map((r) => r.trackingKey)).size).toBe(batch.length);
  });

  it.each(files)("%s merges into the demo list as history and as WebSocket deliveries", (name) => {
    const stamp = (records: EarthquakeEvent[], feedDelivery: "history" | "websocket") =>
      records.map((record) => ({ ...record, feedDelivery, receivedAt: "2026-06-08T01:00:00.000Z" }));
    const records = normalizeP2PQuakeItems(fixture(name), NOW);
    const history = mergeEarthquakeLists(DEMO_EARTHQUAKES, stamp(records, "history"));
    assertEarthquakeListInvariants(history);
    const live = records.reduce<EarthquakeEvent[]>(
      (list, record) => mergeEarthquakeLists(list, stamp([record], "websocket")),
      history,
    );
    assertEarthquakeListInvariants(live);
  });
});

describe("JMA earthquake information", () => {
  const records = normalizeP2PQuakeItems(fixture("p2pquake-551-issue-types-7items.json"), NOW);
  const byId = (id: string) => records.find((record) => record.id === id);

  it("drops the report about an earthquake abroad", () => {
    expect(byId("5f8e05f402add60b34694906")).toBeUndefined();
  });

  it.each<[string, Partial<EarthquakeEvent>]>([
    [
      // Preliminary intensity report: no hypocentre yet, tsunami still being checked.
      "570f976e843b7327f4000000",
      {
        trackingKey: "p2p:2016-04-14T21:26:00+09:00",
        occurredAt: "2016-04-14T21:26:00+09:00",
        announcedAt: "2016-04-14T21:29:00+09:00",
        updatedAt: "2016-04-14T21:29:00+09:00",
        hypocenter: { name: "震源地不明", region: "気象庁", latitude: null, longitude: null },
        magnitude: null,
        depthKm: null,
        maxIntensity: "7",
        tsunamiStatus: "unknown",
        tsunamiPossibility: true,
        headline: "地震情報",
        isNew: false,
      },
    ],
    [
      "5fc579f202add60b326981f3",
      {
        updatedAt: "2020-12-01T08:01:06.587+09:00",
        hypocenter: { name: "サハリン西方沖", region: "気象庁", latitude: 48.1, longitude: 141.1 },
        magnitude: 6.6,
        depthKm: 610,
        maxIntensity: "unknown",
        tsunamiStatus: "none",
        tsunamiPossibility: false,
      },
    ],
    [
      "5fc9036d02add60b3269852d",
      { maxIntensity: "1", hypocenter: { name: "三宅島近海", region: "気象庁", latitude: 33.8, longitude: 139.3 } },
    ],
    [
      "5d08e70a02add629efecb61f",
      {
        maxIntensity: "6+",
        tsunamiStatus: "tsunami_warning",
        tsunamiPossibility: true,
        headline: "地震情報（津波警報等の可能性）",
      },
    ],
    [
      "5b901d2af837cf68164a675f",
      {
        maxIntensity: "6+",
        tsunamiStatus: "forecast",
        tsunamiPossibility: false,
        description: expect.stringMatching(/^この地震の付近で地震が連続して発生したため/) as unknown as string,
      },
    ],
    [
      // An "Other" report: the service's placeholder origin 0001/01/01 means no origin at all.
      "5fba537b02add60b2f696cbf",
      {
        occurredAt: null,
        trackingKey: "p2p-report:5fba537b02add60b2f696cbf",
        announcedAt: "2020-11-22T21:00:00+09:00",
        updatedAt: "2020-11-22T21:02:06.064+09:00",
        hypocenter: { name: "震源地不明", region: "気象庁", latitude: null, longitude: null },
        tsunamiStatus: "unknown",
      },
    ],
  ])("reads report %s", (id, expected) => {
    expect(byId(id)).toMatchObject({
      ...expected,
      eventId: id,
      p2pCode: 551,
      alertKind: "normal_earthquake_information",
    });
  });

  it("orders the batch newest first", () => {
    expect(records.map((r) => r.announcedAt)).toEqual([
      "2020-12-04T00:23:00+09:00",
      "2020-12-01T07:59:00+09:00",
      "2020-11-22T21:00:00+09:00",
      "2019-06-18T22:26:00+09:00",
      "2018-09-06T03:12:00+09:00",
      "2016-04-14T21:29:00+09:00",
    ]);
  });
});

describe("earthquake early warnings", () => {
  it("reads the detection of an EEW", () => {
    expect(normalizeP2PQuakeItems(fixture("p2pquake-554-eew-detection-20201122.json"), NOW)).toEqual([
      expect.objectContaining({
        id: "5fba381b02add611947aef21",
        trackingKey: "eew-detection:5fba381b02add611947aef21",
        occurredAt: "2020-11-22T19:06:19.963+09:00",
        description: "検出種類: Full",
        alertKind: "earthquake_early_warning_detected",
      }),
    ]);
  });

  it("reads the warning with its float scales and null arrival times", () => {
    const [record] = normalizeP2PQuakeItems(fixture("p2pquake-556-eew-20220811-soya.json"), NOW);
    expect(record).toMatchObject({
      id: "62ff70ca30fbd9f45f8c77e2",
      eventId: "20220811005302",
      trackingKey: "p2p:2022-08-11T00:53:00+09:00",
      occurredAt: "2022-08-11T00:53:00+09:00",
      announcedAt: "2022-08-11T00:53:24+09:00",
      updatedAt: "2022-08-19T20:15:22.336+09:00",
      hypocenter: { name: "宗谷地方北部", region: "気象庁", latitude: 44.9, longitude: 142.1 },
      magnitude: 5.5,
      depthKm: 10,
      maxIntensity: "5-",
      description: null,
      reportNumber: 1,
      eewSerial: "1",
      eewCancelled: false,
      headline: "緊急地震速報（警報）",
    });
    expect(record.eewAreas).toHaveLength(4);
    expect(record.eewAreas?.[0]).toEqual({
      pref: "北海道道北",
      name: "上川地方北部",
      scaleFrom: "5-",
      scaleTo: "5-",
      kindCode: "10",
      arrivalTime: "2022/08/11 00:53:59",
    });
    expect(record.eewAreas?.[3]).toMatchObject({ scaleTo: "4", kindCode: "11", arrivalTime: null });
  });
});

describe("peer detections and evaluations", () => {
  it("reads single-peer detections", () => {
    const records = normalizeP2PQuakeItems(fixture("p2pquake-561-userquake-20201203-areas275-225.json"), NOW);
    expect(
      records.map((r) => [r.trackingKey, r.hypocenter.name, r.hypocenter.region, r.p2pUserquakeNotifiable]),
    ).toEqual([
      ["p2p-userquake-detected:275:2020-12-03T23:22", "神奈川県西部", "神奈川県", false],
      ["p2p-userquake-detected:225:2020-12-03T22:56", "群馬県南部", "群馬県", false],
    ]);
    expect(records[0]).toMatchObject({
      id: "5fc8f4bc02add60b32698525",
      occurredAt: "2020-12-03T23:22:52.270+09:00",
      updatedAt: "2020-12-03T23:22:52.256+09:00",
      hypocenter: { latitude: 35.348, longitude: 139.139 },
    });
  });

  it("reads evaluations with and without areas", () => {
    const [empty, rich] = normalizeP2PQuakeItems(fixture("p2pquake-9611-userquake-evaluation-2items.json"), NOW);
    expect(empty).toMatchObject({
      hypocenter: { name: "P2P地震感知", region: "P2P地震情報", latitude: null, longitude: null },
      p2pUserquakeAreaCode: null,
      p2pUserquakeNotifiable: false,
      description: "P2P地震感知情報の解析結果 / 件数: 1 / 信頼度: 0",
    });
    // Areas 105 and 120 both have 3 reports; 105 is the more confident.
    expect(rich).toMatchObject({
      trackingKey: "p2p-userquake:2020-12-01T07:56:37.930+09:00",
      hypocenter: { name: "青森県三八上北", region: "青森県", latitude: 40.61, longitude: 141.325 },
      p2pUserquakeAreaCode: 105,
      p2pUserquakeCount: 18,
      p2pUserquakeConfidence: 0.98052,
      p2pUserquakeConfidenceDisplay: "E",
      p2pUserquakeNotifiable: true,
      description:
        "P2P地震感知情報の解析結果 / 件数: 18 / 信頼度: 0.98052 / 地域件数: 3 / 地域信頼度: 0.15121864436932927 / 表示: E",
    });
  });

  it("builds ids for stored records that have none", () => {
    const records = normalizeP2PQuakeItems(fixture("p2pquake-561-555-dbrecords-20220206-1300-1327.json"), NOW);
    expect(records.every((r) => r.p2pCode === 561 && r.eventId === null && !r.p2pUserquakeNotifiable)).toBe(true);
    expect(records.map((r) => r.id)).toContain("p2p-2022-02-06T13:24:58.981+09:00-東京都-unknown");
  });
});

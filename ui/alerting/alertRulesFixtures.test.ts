// The alert rules over real recorded service items, as the feeds normalise
// and merge them.
import { describe, expect, it } from "vitest";
import { listJsonFixtures, readJsonFixture } from "../../tests/fixtures/fixtures.mjs";
import { DEMO_EARTHQUAKES, DEMO_TSUNAMI_BULLETINS, DEMO_WORLD_EARTHQUAKES } from "../demo/demoData";
import { mergeEarthquakeLists } from "../feeds/mergeEvents";
import { normalizeP2PQuakeItems, type P2PQuakeItem } from "../feeds/p2pquakeNormalize";
import { normalizeTsunamiItems } from "../feeds/tsunamiNormalize";
import type { HomeLocation } from "../geo/home";
import { parseInstant, type EarthquakeEvent } from "../model/records";
import { defaultNotificationSettings, type NotificationSettings } from "../settings/settings";
import {
  buildEarthquakeCandidate,
  buildNotificationCandidates,
  buildTsunamiCandidate,
  buildVibrationCandidate,
} from "./alertRules";
import { formatAlertTime } from "./alertTexts";
import type { NotificationCandidate } from "./notificationCandidate";

const NOW = Date.parse("2026-06-08T10:00:00+09:00");
const LATER = NOW + 3_600_000;

const fixture = (name: string): P2PQuakeItem[] => readJsonFixture<P2PQuakeItem[]>("p2pquake", name);
const EEW_ITEM = fixture("p2pquake-556-eew-20220811-soya.json")[0];
const JMA_ITEMS = fixture("p2pquake-551-issue-types-7items.json");

const SETTINGS: readonly [string, NotificationSettings][] = [
  ["default settings", defaultNotificationSettings()],
  [
    "every switch off",
    Object.fromEntries(
      Object.entries(defaultNotificationSettings()).map(([key, value]) => [
        key,
        typeof value === "boolean" ? false : value,
      ]),
    ) as unknown as NotificationSettings,
  ],
];

const TOKYO: HomeLocation = { id: "user-home", label: "自宅", address: null, latitude: 35.68, longitude: 139.77 };

/** Home on the epicentre when the record has one, so the shaking rule has something to say. */
function homeAt(event: EarthquakeEvent): HomeLocation {
  const { latitude, longitude } = event.hypocenter;
  return typeof latitude === "number" && typeof longitude === "number" ? { ...TOKYO, latitude, longitude } : TOKYO;
}

function deepFreeze<T>(value: T): T {
  if (value && typeof value === "object" && !Object.isFrozen(value)) {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

function allCandidates(event: EarthquakeEvent, settings: NotificationSettings): NotificationCandidate[] {
  const home = homeAt(event);
  return [
    buildEarthquakeCandidate(event, settings, home),
    buildEarthquakeCandidate(event, settings, null),
    buildVibrationCandidate(event, settings, home),
    ...buildNotificationCandidates([event], null, [], settings, home),
  ].filter((candidate) => candidate !== null);
}

function expectWellFormed(candidate: NotificationCandidate, event: EarthquakeEvent): void {
  expect(candidate.id.startsWith("notify-") && candidate.id.endsWith(`-${event.id}`)).toBe(true);
  expect(candidate.relatedEventId).toBe(event.id);
  expect(candidate.dedupeKey).not.toMatch(/undefined|null|NaN|\[object/);
  expect(candidate.body).not.toMatch(/undefined|null|NaN|\[object/);
  expect(parseInstant(candidate.occurredAt)).not.toBeNull();
  // Every record has some instant to show, even without a real origin.
  expect(candidate.body).not.toContain("\n---");
}

const files = listJsonFixtures("p2pquake");

describe("every recorded item", () => {
  it.each(files)("%s: candidates build without throwing, well formed and unchanged inputs", (name) => {
    const records = deepFreeze(normalizeP2PQuakeItems(fixture(name), NOW));
    for (const [, settings] of SETTINGS) {
      for (const event of records) {
        for (const candidate of allCandidates(event, settings)) expectWellFormed(candidate, event);
      }
    }
  });

  it.each(files)("%s: keys do not move with the clock the items were read at", (name) => {
    const keysAt = (now: number) =>
      normalizeP2PQuakeItems(fixture(name), now).flatMap((event) =>
        allCandidates(event, defaultNotificationSettings()).map((candidate) => candidate.dedupeKey),
      );
    expect(keysAt(LATER)).toEqual(keysAt(NOW));
  });

  it("the merged burst of peer detections never yields more than four candidates", () => {
    const records = normalizeP2PQuakeItems(fixture("p2pquake-561-555-dbrecords-20220206-1300-1327.json"), NOW);
    let list: EarthquakeEvent[] = [];
    for (const record of [...records].reverse()) {
      list = mergeEarthquakeLists(list, [{ ...record, feedDelivery: "websocket" }]);
      const candidates = buildNotificationCandidates(list, null, [], defaultNotificationSettings(), TOKYO);
      expect(candidates.length).toBeLessThanOrEqual(4);
      candidates.forEach((candidate) => expectWellFormed(candidate, list[0]));
    }
  });
});

describe("real shapes that matter", () => {
  it("an EEW cancellation without an earthquake object shows when it was cancelled", () => {
    const { earthquake: _dropped, ...rest } = EEW_ITEM;
    const [cancel] = normalizeP2PQuakeItems([{ ...rest, cancelled: true }], NOW);
    expect(cancel.occurredAt).toBeNull();
    const candidate = buildEarthquakeCandidate(cancel, defaultNotificationSettings(), TOKYO);
    expect(candidate).toMatchObject({
      dedupeKey: "earthquake-eew-cancelled:p2p-eew:20220811005302:1",
      soundPolicy: "silent",
      occurredAt: "2022-08-11T00:53:24+09:00",
      body: `震源地不明 の緊急地震速報は取り消されました。\n${formatAlertTime("2022-08-11T00:53:24+09:00")}`,
    });
    expect(buildVibrationCandidate(cancel, defaultNotificationSettings(), TOKYO)).toBeNull();
  });

  it("a warning and then its cancellation: the warning speaks, the cancellation only corrects", () => {
    const [warning] = normalizeP2PQuakeItems([EEW_ITEM], NOW);
    const home = homeAt(warning);
    const settings = defaultNotificationSettings();
    const before = buildNotificationCandidates([warning], null, [], settings, home);
    expect(before.map((c) => [c.type, c.soundPolicy])).toEqual([
      ["earthquake", "earthquake_early_warning"],
      ["vibration", "vibration_forced"],
    ]);
    expect(before[0].dedupeKey).toBe("earthquake-eew:20220811005302");
    expect(before[0].speechText).toMatch(/^緊急地震速報。震源は宗谷地方北部。M5\.5。/);

    const { earthquake: _dropped, ...rest } = EEW_ITEM;
    const cancellation = normalizeP2PQuakeItems([{ ...rest, id: "cancel-1", cancelled: true }], NOW);
    const merged = mergeEarthquakeLists([warning], cancellation);
    const after = buildNotificationCandidates(merged, null, [], settings, home);
    expect(after.map((c) => [c.type, c.soundPolicy])).toEqual([["earthquake", "silent"]]);
  });

  it("a report with the 0001/01/01 placeholder origin keys its time as unknown and shows its issue time", () => {
    const other = JMA_ITEMS.find((item) => (item.issue as { type?: string }).type === "Other") as P2PQuakeItem;
    const [record] = normalizeP2PQuakeItems(
      [{ ...other, earthquake: { ...(other.earthquake as object), maxScale: 40 } }],
      NOW,
    );
    expect(record.occurredAt).toBeNull();
    const candidate = buildEarthquakeCandidate(record, defaultNotificationSettings(), TOKYO);
    expect(candidate).toMatchObject({
      dedupeKey: `earthquake:p2p-report:${other.id}:time-unknown:震源地不明:m-unknown:4`,
      occurredAt: record.announcedAt,
      speechText: "緊急地震情報。震源は震源地不明。---。最大震度4。深さ---。津波情報は不明です。",
    });
    expect(candidate?.body).toBe(`震源地不明 --- 最大震度4\n${formatAlertTime(record.announcedAt)} / 深さ---`);
  });

  it("a minute-resolution origin (Kumamoto, intensity 7, no name yet) is a critical strong quake", () => {
    const [record] = normalizeP2PQuakeItems([JMA_ITEMS[0]], NOW);
    expect(record.occurredAt).toBe("2016-04-14T21:26:00+09:00");
    expect(buildEarthquakeCandidate(record, defaultNotificationSettings(), null)).toMatchObject({
      dedupeKey: "earthquake:p2p:2016-04-14T21:26:00+09:00:2016-04-14T21:26:00+09:00:震源地不明:m-unknown:7",
      severity: "critical",
      soundPolicy: "earthquake_early_warning",
      characterVoiceEarthquakeKind: "strong",
      characterVoiceRegionName: "震源地不明",
    });
  });

  it("peer evaluations: the confident one is announced with its figures, the zero-confidence one is not", () => {
    const [confident, zero] = [
      ...normalizeP2PQuakeItems(fixture("p2pquake-9611-userquake-evaluation-2items.json"), NOW),
    ].sort((a, b) => (b.p2pUserquakeConfidence ?? 0) - (a.p2pUserquakeConfidence ?? 0));
    const settings = defaultNotificationSettings();
    const candidate = buildEarthquakeCandidate(confident, settings, TOKYO);
    expect(candidate?.title).toBe("Tremora：P2P地震感知 解析結果");
    expect(candidate?.body).toMatch(/ \/ 件数 18 \/ 信頼度 0\.98052$/);
    expect(buildEarthquakeCandidate(zero, settings, TOKYO)).toBeNull();
  });

  it("an EEW detection alone is no warning and announces nothing", () => {
    const records = normalizeP2PQuakeItems(fixture("p2pquake-554-eew-detection-20201122.json"), NOW);
    expect(buildNotificationCandidates(records, null, [], defaultNotificationSettings(), TOKYO)).toEqual([]);
  });
});

describe("recorded tsunami bulletins", () => {
  const items = readJsonFixture<P2PQuakeItem[]>("p2pquake", "p2pquake-552-tsunami-4items.json");

  it.each(items.map((item) => [item.id as string, item]))("%s", (_id, item) => {
    const status = normalizeTsunamiItems([item], NOW);
    const candidate = buildTsunamiCandidate(status, defaultNotificationSettings());
    expect(candidate !== null).toBe(status.isActive);
    expect(buildTsunamiCandidate(normalizeTsunamiItems([item], LATER), defaultNotificationSettings())).toEqual(
      candidate,
    );
    if (!candidate) return;
    expect(candidate.dedupeKey).toBe(
      `tsunami:${item.id}:${status.grade}:${status.targetAreas.map((a) => a.areaName).join("|")}`,
    );
    expect(candidate.body.split("\n")[1]).toMatch(/^対象地域：/);
  });
});

describe("the demo records", () => {
  it.each(Object.entries(DEMO_TSUNAMI_BULLETINS))("with the %s bulletin", (_scenario, tsunami) => {
    const candidates = buildNotificationCandidates(
      DEMO_EARTHQUAKES,
      tsunami,
      DEMO_WORLD_EARTHQUAKES,
      defaultNotificationSettings(),
      homeAt(DEMO_EARTHQUAKES[0]),
    );
    expect(candidates.filter((c) => c.type === "tsunami")).toHaveLength(tsunami.isActive ? 1 : 0);
    // Demo overseas records are not USGS records: never announced.
    expect(candidates.some((c) => c.type === "world_earthquake")).toBe(false);
  });
});

// The built-in demo data set: one imagined morning, 2026-06-08 (Japan time).
// Feeds start from it, the world feed falls back to it, and dummy mode shows
// nothing else. Every record is frozen; a changed record is a new record.
// The source "manual_dummy" makes the alert controller take a baseline
// instead of announcing when live data replaces these records.

import type { EarthquakeEvent, MonitorStatus, Severity, TsunamiStatus, WorldEarthquake } from "../model/records";

export interface ReferenceMarker {
  id: string;
  type: "hypocenter" | "intensity" | "tsunami_area";
  latitude: number;
  longitude: number;
  label: string;
  severity: Severity;
  /** Id of the demo record the marker stands for. */
  payloadRefId: string;
}

export const TSUNAMI_DEMO_SCENARIOS = ["normal", "advisory", "warning", "major_warning", "cleared"] as const;
export type TsunamiDemoScenario = (typeof TSUNAMI_DEMO_SCENARIOS)[number];

function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const inner of Object.values(value)) deepFreeze(inner);
  }
  return value;
}

// ---------------------------------------------------------------------------
// Domestic earthquakes, newest first

interface DemoQuakeRow {
  id: string;
  eventId: string;
  occurredAt: string;
  announcedAt: string;
  updatedAt: string;
  name: string;
  latitude: number;
  longitude: number;
  region: string;
  magnitude: number;
  depthKm: number;
  maxIntensity: EarthquakeEvent["maxIntensity"];
  tsunamiPossibility: boolean;
  tsunamiStatus: EarthquakeEvent["tsunamiStatus"];
  headline: string;
  description: string;
}

function demoEarthquake(row: DemoQuakeRow): EarthquakeEvent {
  const { name, latitude, longitude, region, ...fields } = row;
  return { ...fields, source: "manual_dummy", hypocenter: { name, region, latitude, longitude }, isNew: true };
}

export const DEMO_EARTHQUAKES: readonly EarthquakeEvent[] = deepFreeze(
  (
    [
      {
        id: "eq-20260608-094913",
        eventId: "dummy-jma-001",
        occurredAt: "2026-06-08T09:49:13+09:00",
        announcedAt: "2026-06-08T09:49:22+09:00",
        updatedAt: "2026-06-08T09:51:23+09:00",
        name: "奄美大島北西沖",
        latitude: 28.6,
        longitude: 128.7,
        region: "鹿児島県",
        magnitude: 6,
        depthKm: 20,
        maxIntensity: "3",
        tsunamiPossibility: true,
        tsunamiStatus: "tsunami_advisory",
        headline: "津波注意報発表",
        description: "奄美群島・トカラ列島に津波注意報。海岸から離れてください。",
      },
      {
        id: "eq-20260608-093900",
        eventId: "dummy-jma-002",
        occurredAt: "2026-06-08T09:39:00+09:00",
        announcedAt: "2026-06-08T09:40:11+09:00",
        updatedAt: "2026-06-08T09:40:30+09:00",
        name: "トカラ列島近海",
        latitude: 29.5,
        longitude: 129.8,
        region: "鹿児島県",
        magnitude: 4.5,
        depthKm: 30,
        maxIntensity: "2",
        tsunamiPossibility: false,
        tsunamiStatus: "none",
        headline: "地震情報",
        description: "この地震による津波の心配はありません。",
      },
      {
        id: "eq-20260608-093200",
        eventId: "dummy-jma-003",
        occurredAt: "2026-06-08T09:32:00+09:00",
        announcedAt: "2026-06-08T09:33:05+09:00",
        updatedAt: "2026-06-08T09:33:18+09:00",
        name: "宮城県沖",
        latitude: 38.3,
        longitude: 142.2,
        region: "東北地方",
        magnitude: 3.7,
        depthKm: 60,
        maxIntensity: "1",
        tsunamiPossibility: false,
        tsunamiStatus: "none",
        headline: "地震情報",
        description: "最大震度1を観測しました。",
      },
      {
        id: "eq-20260608-092100",
        eventId: "dummy-jma-004",
        occurredAt: "2026-06-08T09:21:00+09:00",
        announcedAt: "2026-06-08T09:22:19+09:00",
        updatedAt: "2026-06-08T09:22:30+09:00",
        name: "千葉県東方沖",
        latitude: 35.7,
        longitude: 141.2,
        region: "関東地方",
        magnitude: 4.2,
        depthKm: 40,
        maxIntensity: "1",
        tsunamiPossibility: false,
        tsunamiStatus: "none",
        headline: "地震情報",
        description: "沿岸部への津波影響はありません。",
      },
      {
        id: "eq-20260608-091800",
        eventId: "dummy-jma-005",
        occurredAt: "2026-06-08T09:18:00+09:00",
        announcedAt: "2026-06-08T09:19:08+09:00",
        updatedAt: "2026-06-08T09:19:20+09:00",
        name: "浦河沖",
        latitude: 42.1,
        longitude: 142.8,
        region: "北海道",
        magnitude: 3.9,
        depthKm: 50,
        maxIntensity: "1",
        tsunamiPossibility: false,
        tsunamiStatus: "none",
        headline: "地震情報",
        description: "北海道地方で震度1を観測しました。",
      },
    ] satisfies DemoQuakeRow[]
  ).map(demoEarthquake),
);

// ---------------------------------------------------------------------------
// Tsunami bulletins, one per demo scenario

const AMAMI_TOKARA = "奄美群島・トカラ列島";

export const DEMO_TSUNAMI_BULLETINS: Readonly<Record<TsunamiDemoScenario, TsunamiStatus>> = deepFreeze({
  normal: {
    id: "tsunami-dummy-normal",
    source: "manual_dummy",
    announcedAt: "2026-06-08T09:51:23+09:00",
    updatedAt: "2026-06-08T09:51:23+09:00",
    grade: "none",
    isActive: false,
    headline: "津波注意報・警報は発表されていません",
    actionMessage: "現在、津波に関する有効な警報・注意報はありません",
    summaryText: "現在、津波注意報・津波警報・大津波警報は発表されていません。",
    targetAreas: [],
  },
  advisory: {
    id: "tsunami-20260608-0849",
    source: "manual_dummy",
    announcedAt: "2026-06-08T08:49:00+09:00",
    updatedAt: "2026-06-08T09:51:23+09:00",
    grade: "tsunami_advisory",
    isActive: true,
    headline: "津波注意報 発表中",
    actionMessage: "海岸から離れてください",
    summaryText: "津波注意報発表中。対象地域は奄美群島・トカラ列島です。海岸や河口付近から離れてください。",
    targetAreas: [
      {
        areaName: AMAMI_TOKARA,
        grade: "tsunami_advisory",
        firstWaveEta: "11:30頃",
        maxHeightMeter: 1,
        maxHeightText: "1m",
        arrivalPoint: "奄美市小湊",
        arrivalEta: "12:00頃",
      },
    ],
  },
  warning: {
    id: "tsunami-dummy-warning",
    source: "manual_dummy",
    announcedAt: "2026-06-08T10:12:00+09:00",
    updatedAt: "2026-06-08T10:12:20+09:00",
    grade: "tsunami_warning",
    isActive: true,
    headline: "津波警報 発表中",
    actionMessage: "ただちに高台や避難ビルなど安全な場所へ避難してください",
    summaryText: "宮城県・福島県に津波警報。沿岸部や河口付近から離れ、高台や避難ビルへ避難してください。",
    targetAreas: [
      {
        areaName: "宮城県",
        grade: "tsunami_warning",
        firstWaveEta: "10:40頃",
        maxHeightMeter: 3,
        maxHeightText: "3m",
        arrivalPoint: "石巻市鮎川",
        arrivalEta: "11:00頃",
      },
      {
        areaName: "福島県",
        grade: "tsunami_warning",
        firstWaveEta: "10:50頃",
        maxHeightMeter: 3,
        maxHeightText: "3m",
        arrivalPoint: "相馬",
        arrivalEta: "11:10頃",
      },
    ],
  },
  major_warning: {
    id: "tsunami-dummy-major-warning",
    source: "manual_dummy",
    announcedAt: "2026-06-08T10:20:00+09:00",
    updatedAt: "2026-06-08T10:20:20+09:00",
    grade: "major_tsunami_warning",
    isActive: true,
    headline: "大津波警報 発表中",
    actionMessage: "ただちに命を守る行動を取ってください",
    summaryText: "岩手県・宮城県に大津波警報。沿岸部ではただちに命を守る行動を取ってください。",
    targetAreas: [
      {
        areaName: "岩手県",
        grade: "major_tsunami_warning",
        firstWaveEta: "10:35頃",
        maxHeightMeter: 10,
        maxHeightText: "10m超",
        arrivalPoint: "宮古",
        arrivalEta: "ただちに到達と予想",
      },
      {
        areaName: "宮城県",
        grade: "major_tsunami_warning",
        firstWaveEta: "10:40頃",
        maxHeightMeter: 10,
        maxHeightText: "10m",
        arrivalPoint: "石巻市鮎川",
        arrivalEta: "10:50頃",
      },
    ],
  },
  cleared: {
    id: "tsunami-dummy-cleared",
    source: "manual_dummy",
    announcedAt: "2026-06-08T13:40:00+09:00",
    updatedAt: "2026-06-08T13:40:30+09:00",
    grade: "cleared",
    isActive: false,
    headline: "津波注意報・警報は解除されました",
    actionMessage: "最新の公式情報を確認してください",
    summaryText: "津波注意報・警報は解除されました。引き続き自治体等の公式情報を確認してください。",
    targetAreas: [
      {
        areaName: AMAMI_TOKARA,
        grade: "cleared",
        firstWaveEta: null,
        maxHeightMeter: null,
        maxHeightText: "解除",
        arrivalPoint: null,
        arrivalEta: null,
      },
    ],
  },
});

export function isTsunamiDemoScenario(name: unknown): name is TsunamiDemoScenario {
  return typeof name === "string" && (TSUNAMI_DEMO_SCENARIOS as readonly string[]).includes(name);
}

/** The demo bulletin of a scenario; null for a name that is not one of the five. */
export function demoTsunamiBulletin(scenario: string): TsunamiStatus | null {
  return isTsunamiDemoScenario(scenario) ? DEMO_TSUNAMI_BULLETINS[scenario] : null;
}

// ---------------------------------------------------------------------------
// Overseas earthquakes, newest first

export const DEMO_WORLD_EARTHQUAKES: readonly WorldEarthquake[] = deepFreeze(
  (
    [
      [
        "world-20260608-0815",
        "dummy-world-001",
        "2026-06-08T08:15:00+09:00",
        "2026-06-08T08:24:30+09:00",
        "Mindanao, Philippines",
        "Philippines",
        6,
        35,
        7.2,
        126.5,
      ],
      [
        "world-20260608-0741",
        "dummy-world-002",
        "2026-06-08T07:41:00+09:00",
        "2026-06-08T07:55:02+09:00",
        "Tonga Islands",
        "Tonga",
        5.6,
        10,
        -20.6,
        -175.1,
      ],
      [
        "world-20260608-0630",
        "dummy-world-003",
        "2026-06-08T06:30:00+09:00",
        "2026-06-08T06:40:16+09:00",
        "Alaska, USA",
        "United States",
        4.8,
        65,
        61.4,
        -150.2,
      ],
      [
        "world-20260608-0512",
        "dummy-world-004",
        "2026-06-08T05:12:00+09:00",
        "2026-06-08T05:20:21+09:00",
        "New Zealand",
        "New Zealand",
        4.5,
        30,
        -42.1,
        173.8,
      ],
      [
        "world-20260608-0422",
        "dummy-world-005",
        "2026-06-08T04:22:00+09:00",
        "2026-06-08T04:31:09+09:00",
        "Indonesia",
        "Indonesia",
        4.3,
        20,
        -7.6,
        111.7,
      ],
    ] as const
  ).map(
    ([
      id,
      eventId,
      occurredAt,
      updatedAt,
      place,
      countryOrRegion,
      magnitude,
      depthKm,
      latitude,
      longitude,
    ]): WorldEarthquake => ({
      id,
      source: "manual_dummy",
      eventId,
      occurredAt,
      place,
      countryOrRegion,
      magnitude,
      depthKm,
      latitude,
      longitude,
      updatedAt,
      officialUrl: null,
    }),
  ),
);

// ---------------------------------------------------------------------------
// Map placeholders while the earthquake list is empty

export const REFERENCE_MARKERS: readonly ReferenceMarker[] = deepFreeze<ReferenceMarker[]>([
  {
    id: "marker-amami",
    type: "hypocenter",
    latitude: 28.6,
    longitude: 128.7,
    label: "奄美大島北西沖",
    severity: "advisory",
    payloadRefId: "eq-20260608-094913",
  },
  {
    id: "marker-tokara",
    type: "intensity",
    latitude: 29.5,
    longitude: 129.8,
    label: "トカラ列島近海",
    severity: "info",
    payloadRefId: "eq-20260608-093900",
  },
  {
    id: "marker-miyagi",
    type: "intensity",
    latitude: 38.3,
    longitude: 142.2,
    label: "宮城県沖",
    severity: "none",
    payloadRefId: "eq-20260608-093200",
  },
  {
    id: "marker-chiba",
    type: "intensity",
    latitude: 35.7,
    longitude: 141.2,
    label: "千葉県東方沖",
    severity: "none",
    payloadRefId: "eq-20260608-092100",
  },
  {
    id: "marker-urakawa",
    type: "intensity",
    latitude: 42.1,
    longitude: 142.8,
    label: "浦河沖",
    severity: "none",
    payloadRefId: "eq-20260608-091800",
  },
  {
    id: "marker-tsunami-amami",
    type: "tsunami_area",
    latitude: 28.3,
    longitude: 129.3,
    label: "津波注意報対象地域",
    severity: "advisory",
    payloadRefId: "tsunami-20260608-0849",
  },
]);

// ---------------------------------------------------------------------------
// Monitoring status; the application root replaces all but startedAt and version

export const DEMO_MONITOR_STATUS: Readonly<MonitorStatus> = deepFreeze<MonitorStatus>({
  dataFetchStatus: "connected",
  serverConnectionStatus: "connected",
  lastFetchedAt: "2026-06-08T09:51:23+09:00",
  startedAt: "2026-06-08T08:30:12+09:00",
  version: "v0.2.0",
  message: "Phase 1: 固定ダミーデータ表示中",
});

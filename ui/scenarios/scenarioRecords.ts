// The ready-made records and service items of the built-in tests, and the
// lines they write that need nothing but those records. Instants come in as
// epoch milliseconds so that every step stamps its own moment.

import { buildEarthquakeCandidate, buildTsunamiCandidate } from "../alerting/alertRules";
import { explainSoundSelection } from "../alerting/notificationSound";
import type { NotificationHistoryEntry } from "../alerting/notificationHistory";
import type { ResolvedLocation } from "../geo/epicenter";
import {
  utcStamp,
  type EarthquakeEvent,
  type TsunamiGrade,
  type TsunamiStatus,
  type TsunamiTargetArea,
} from "../model/records";
import type { NotificationSettings } from "../settings/settings";

export type ScenarioLine = Record<string, unknown>;

export const TOHOKU_TEST_ID = "test-20110311-tohoku";
export const TOHOKU_BULLETIN_ID = "test-20110311-tsunami-major-warning";
export const YAMANASHI_FOLLOWUP_ID = "test-yamanashi-east-fujigoko-followup";
export const YAMANASHI_DICTIONARY_ID = "test-yamanashi-east-fujigoko-dictionary";
export const REALTIME_ROUTE_ID = "test-realtime-route-followup";
export const USERQUAKE_IDS = {
  detection: "test-p2p-userquake-561",
  evaluation: "test-p2p-userquake-9611",
  report: "test-p2p-userquake-551",
} as const;
export const USERQUAKE_STARTED_KEY = "test-p2p-userquake-started";
export const USERQUAKE_MARK = "p2p-userquake";

const JAPAN_OFFSET_MS = 9 * 3_600_000;
const pad2 = (value: number): string => String(value).padStart(2, "0");

/**
 * An instant as the service writes it: "2011/03/11 14:46:00". The service
 * writes Japan time and the normaliser reads Japan time, so the items are
 * written in Japan time whatever the computer's own zone is; otherwise a
 * machine outside Japan would receive them hours old and nothing would alert.
 */
export function serviceTime(epochMs: number): string {
  const d = new Date(epochMs + JAPAN_OFFSET_MS);
  const date = `${String(d.getUTCFullYear()).padStart(4, "0")}/${pad2(d.getUTCMonth() + 1)}/${pad2(d.getUTCDate())}`;
  return `${date} ${pad2(d.getUTCHours())}:${pad2(d.getUTCMinutes())}:${pad2(d.getUTCSeconds())}`;
}

// ---------------------------------------------------------------------------
// 3.11 reproduction

export function tohokuTestEarthquake(nowMs: number): EarthquakeEvent {
  const now = utcStamp(nowMs);
  return {
    id: TOHOKU_TEST_ID,
    eventId: TOHOKU_TEST_ID,
    kind: "test",
    source: "manual_dummy",
    occurredAt: now,
    waveOriginAt: now,
    announcedAt: now,
    updatedAt: now,
    displayOccurredAt: "2011-03-11T14:46:00+09:00",
    hypocenter: { name: "3.11再現テスト：三陸沖", latitude: 38.1033, longitude: 142.86, region: "テスト" },
    magnitude: 9,
    depthKm: 24,
    maxIntensity: "7",
    tsunamiPossibility: null,
    tsunamiStatus: "none",
    headline: "3.11再現テスト",
    description: "P波/S波と地図フォーカス確認用のテストデータです。津波再現は対象外です。",
    isNew: true,
  };
}

const TOHOKU_AREAS: readonly (readonly [TsunamiGrade, string, readonly (string | [string, string])[]])[] = [
  ["major_tsunami_warning", "大津波警報想定", ["岩手県", "宮城県", "福島県など太平洋沿岸"]],
  [
    "tsunami_warning",
    "津波警報想定",
    ["青森県太平洋側", "茨城県", "千葉県太平洋側", "北海道太平洋側東部", ["伊豆諸島方面", "伊豆諸島"]],
  ],
  [
    "tsunami_advisory",
    "津波注意報想定",
    [
      "北海道太平洋側西部",
      ["東京湾・相模湾周辺", "東京湾・相模湾"],
      "静岡県沿岸",
      "愛知県外海側",
      "三重県沿岸",
      "和歌山県沿岸",
      "徳島県沿岸",
      "高知県沿岸",
      "宮崎県沿岸",
      "鹿児島県沿岸",
      ["沖縄方面", "沖縄方面"],
    ],
  ],
];

export function tohokuTestBulletin(nowMs: number): TsunamiStatus {
  const targetAreas: TsunamiTargetArea[] = TOHOKU_AREAS.flatMap(([grade, maxHeightText, areas]) =>
    areas.map((area) => {
      const [areaName, point] = typeof area === "string" ? [area, null] : area;
      return {
        areaName,
        grade,
        firstWaveEta: "2011/03/11 14:49",
        maxHeightMeter: null,
        maxHeightText,
        arrivalPoint: point ?? "太平洋沿岸",
        arrivalEta: "テスト",
      };
    }),
  );
  return {
    id: TOHOKU_BULLETIN_ID,
    source: "manual_dummy",
    announcedAt: "2011-03-11T14:49:00+09:00",
    grade: "major_tsunami_warning",
    headline: "3.11再現テスト：大津波警報",
    actionMessage: "これはテスト表示です。実際の避難判断には使用しないでください。",
    summaryText: "2011年3月11日14時49分、津波警報・注意報が発表された想定の3.11再現テスト表示です。",
    isActive: true,
    updatedAt: utcStamp(nowMs),
    targetAreas,
  };
}

// ---------------------------------------------------------------------------
// Yamanashi records

function yamanashiRecord(id: string, occurredMs: number, issueMs: number): EarthquakeEvent {
  const issue = utcStamp(issueMs);
  return {
    id,
    eventId: id,
    trackingKey: id,
    kind: "test",
    source: "manual_dummy",
    occurredAt: utcStamp(occurredMs),
    waveOriginAt: utcStamp(occurredMs),
    announcedAt: issue,
    updatedAt: issue,
    hypocenter: { name: "震源調査中", latitude: -200, longitude: -200, region: "テスト" },
    magnitude: null,
    depthKm: null,
    maxIntensity: "5+",
    tsunamiPossibility: false,
    tsunamiStatus: "none",
    headline: "震源調査中テスト速報",
    description: "山梨県東部・富士五湖の2段階更新確認用テストデータです。",
    isNew: true,
  };
}

export function yamanashiInitial(t0Ms: number, issueMs: number): EarthquakeEvent {
  return yamanashiRecord(YAMANASHI_FOLLOWUP_ID, t0Ms, issueMs);
}

export function yamanashiFollowup(t0Ms: number, issueMs: number): EarthquakeEvent {
  return {
    ...yamanashiRecord(YAMANASHI_FOLLOWUP_ID, t0Ms, issueMs),
    hypocenter: { name: "山梨県東部・富士五湖", latitude: 35.6, longitude: 139, region: "テスト" },
    magnitude: 5.6,
    depthKm: 20,
    headline: "山梨県東部・富士五湖テスト続報",
  };
}

export function yamanashiWithoutCoordinates(nowMs: number): EarthquakeEvent {
  return {
    ...yamanashiRecord(YAMANASHI_DICTIONARY_ID, nowMs, nowMs),
    hypocenter: { name: "山梨県東部・富士五湖", latitude: null, longitude: null, region: "テスト" },
    magnitude: 4.8,
    depthKm: 20,
    maxIntensity: "4",
    headline: "山梨県東部・富士五湖テスト",
    description: "震源ズーム確認用のテストデータです。",
  };
}

/** Where the map would put an injected record, for the yamanashi lines. */
export function placementLine(event: EarthquakeEvent, placement: ResolvedLocation | null): ScenarioLine {
  return {
    eventId: event.eventId,
    trackingKey: event.trackingKey ?? null,
    place: event.hypocenter.name,
    inputLatitude: event.hypocenter.latitude,
    inputLongitude: event.hypocenter.longitude,
    zoomSource: placement?.source ?? "none",
    zoomLatitude: placement?.latitude ?? null,
    zoomLongitude: placement?.longitude ?? null,
    willZoom: placement !== null && !placement.isFallback,
  };
}

// ---------------------------------------------------------------------------
// Service items

export type ServiceItem = Record<string, unknown>;

/** The realtime route's EEW (code 556); the follow-up names the place and raises the forecast. */
export function realtimeRouteItem(step: "initial" | "followup", t0Ms: number, issueMs: number): ServiceItem {
  const at = serviceTime(issueMs);
  const followup = step === "followup";
  const scale = followup ? 50 : 30;
  return {
    id: REALTIME_ROUTE_ID,
    code: 556,
    time: at,
    test: true,
    cancelled: false,
    earthquake: {
      originTime: serviceTime(t0Ms),
      arrivalTime: at,
      condition: "",
      hypocenter: followup
        ? {
            name: "山梨県東部・富士五湖",
            reduceName: "山梨東部",
            latitude: 35.6,
            longitude: 139,
            depth: 20,
            magnitude: 5.6,
          }
        : { name: "震源調査中", reduceName: "調査中", latitude: -200, longitude: -200, depth: -1, magnitude: 3.1 },
    },
    issue: { source: "気象庁", time: at, eventId: REALTIME_ROUTE_ID, serial: followup ? "2" : "1" },
    areas: [
      {
        pref: "山梨県",
        name: "山梨県東部・富士五湖",
        scaleFrom: scale,
        scaleTo: scale,
        kindCode: "10",
        arrivalTime: at,
      },
    ],
  };
}

export function userquakeDetectionItem(t0Ms: number): ServiceItem {
  const t0 = serviceTime(t0Ms);
  return {
    id: USERQUAKE_IDS.detection,
    code: 561,
    area: 250,
    time: t0,
    created_at: t0,
    uid: "test-p2p-userquake-uid",
    hop: 1,
    ver: "20150406",
  };
}

export function userquakeEvaluationItem(t0Ms: number, issueMs: number): ServiceItem {
  const at = serviceTime(issueMs);
  return {
    id: USERQUAKE_IDS.evaluation,
    code: 9611,
    time: at,
    started_at: serviceTime(t0Ms),
    updated_at: at,
    count: 5,
    confidence: 0.98052,
    area_confidences: {
      "250": { count: 5, confidence: 0.85, display: "A" },
      "270": { count: 2, confidence: 0.35, display: "D" },
    },
    "user-agent": "startup-test",
    ver: "20260612",
  };
}

export function userquakeReportItem(t0Ms: number, issueMs: number): ServiceItem {
  const at = serviceTime(issueMs);
  return {
    id: USERQUAKE_IDS.report,
    code: 551,
    time: at,
    issue: { source: "気象庁", time: at, type: "ScaleAndDestination" },
    earthquake: {
      time: serviceTime(t0Ms),
      domesticTsunami: "None",
      hypocenter: { name: "東京湾", latitude: 35.6, longitude: 139.8, depth: 40, magnitude: 4.2 },
      maxScale: 20,
    },
    comments: { freeFormComment: "" },
  };
}

// ---------------------------------------------------------------------------
// Sound guards

/** The stored settings with every switch the guards look at turned on. */
export function forcedNotificationSettings(stored: NotificationSettings): NotificationSettings {
  return {
    ...stored,
    notificationsEnabled: true,
    notifyEarthquakeIntensity: true,
    notifyStrongEarthquake: true,
    notifyTsunami: true,
    notifyMajorTsunami: true,
    soundEnabled: true,
    tsunamiAlertSoundEnabled: true,
    earthquakeEarlyWarningSoundEnabled: true,
    characterVoiceEnabled: true,
    selectedNotificationSound: "tsunami_advisory",
  };
}

export function soundGuardBulletin(
  caseId: string,
  grade: TsunamiGrade,
  isActive: boolean,
  nowMs: number,
): TsunamiStatus {
  const now = utcStamp(nowMs);
  return {
    id: `test-tsunami-sound-${caseId}`,
    source: "manual_dummy",
    announcedAt: now,
    updatedAt: now,
    grade,
    headline: `津波音声選択テスト: ${grade}`,
    actionMessage: "音声選択確認用",
    summaryText: "音声選択確認用のテストデータです。",
    isActive,
    targetAreas:
      grade === "none"
        ? []
        : [
            {
              areaName: "テスト沿岸",
              grade,
              maxHeightText: "テスト",
              firstWaveEta: null,
              maxHeightMeter: null,
              arrivalPoint: null,
              arrivalEta: null,
            },
          ],
  };
}

const SOUND_GUARD_BULLETINS: readonly (readonly [string, string, TsunamiGrade, boolean, boolean])[] = [
  ["B", "津波の心配なし", "none", false, false],
  ["C", "若干の海面変動", "forecast", false, false],
  ["D", "津波注意報", "tsunami_advisory", true, true],
  ["E", "津波警報", "tsunami_warning", true, true],
  ["F", "大津波警報", "major_tsunami_warning", true, true],
  ["G", "解除済み", "cleared", false, false],
];

/** The eight lines of the sound-guard scenario, cases A to H in order. */
export function soundGuardLines(stored: NotificationSettings, nowMs: number): ScenarioLine[] {
  const settings = forcedNotificationSettings(stored);
  const line = (
    caseId: string,
    label: string,
    expectedDispatch: boolean,
    candidate: ReturnType<typeof buildTsunamiCandidate>,
    bulletin: TsunamiStatus | null,
  ): ScenarioLine => {
    const selection = candidate
      ? explainSoundSelection(candidate, settings, "character")
      : { selectedSound: "none", selectedCharacterVoice: null, reason: "no-candidate" };
    return {
      scenario: "tsunami-sound-guards",
      step: "sound-guard",
      caseId,
      label,
      expectedDispatch,
      candidateExists: candidate !== null,
      notificationKind: candidate?.type ?? null,
      eventId: candidate?.relatedEventId ?? null,
      source: candidate?.source ?? null,
      tsunamiLevel: candidate?.soundTarget.tsunamiGrade ?? bulletin?.grade ?? null,
      tsunamiIsActive: bulletin?.isActive ?? null,
      tsunamiIsCleared: bulletin?.grade === "cleared",
      ...selection,
    };
  };
  const inland = yamanashiFollowup(nowMs, nowMs);
  return [
    line("A", "内陸地震・津波なし", true, buildEarthquakeCandidate(inland, settings, null), null),
    ...SOUND_GUARD_BULLETINS.map(([caseId, label, grade, isActive, expected]) => {
      const bulletin = soundGuardBulletin(caseId, grade, isActive, nowMs);
      return line(caseId, label, expected, buildTsunamiCandidate(bulletin, settings), bulletin);
    }),
    {
      scenario: "tsunami-sound-guards",
      step: "sound-guard",
      caseId: "H",
      label: "初回履歴取得",
      expectedDispatch: false,
      candidateExists: true,
      notificationKind: "tsunami",
      eventId: "initial-history-tsunami",
      source: "p2p_quake",
      tsunamiLevel: "tsunami_advisory",
      tsunamiIsActive: true,
      tsunamiIsCleared: false,
      selectedSound: "none",
      selectedCharacterVoice: null,
      reason: "initial-history-baseline",
    },
  ];
}

// ---------------------------------------------------------------------------
// Summaries

/** History entries about an event: related to it, or deduplicated under a key naming it. */
export function countHistoryEntries(
  history: readonly NotificationHistoryEntry[],
  relatedIds: readonly string[],
  keyPart: string,
): number {
  return history.filter(
    (entry) =>
      (entry.relatedEventId !== null && relatedIds.includes(entry.relatedEventId)) || entry.dedupeKey.includes(keyPart),
  ).length;
}

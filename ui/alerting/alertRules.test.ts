import { describe, expect, it } from "vitest";
import { quake } from "../../tests/support/mapFixtures";
import { resolveEpicenter } from "../geo/epicenter";
import type { HomeLocation } from "../geo/home";
import { estimateVibration } from "../geo/vibration";
import type {
  EarthquakeEvent,
  IntensityLevel,
  TsunamiGrade,
  TsunamiStatus,
  TsunamiTargetArea,
  WorldEarthquake,
} from "../model/records";
import { defaultNotificationSettings, type NotificationSettings } from "../settings/settings";
import {
  buildEarthquakeCandidate,
  buildNotificationCandidates,
  buildTsunamiCandidate,
  buildUserquakeCandidate,
  buildVibrationCandidate,
  buildWorldEarthquakeCandidate,
} from "./alertRules";
import type { NotificationCandidate } from "./notificationCandidate";

// Local parts, so every text with a time holds in any clock zone.
const ORIGIN = new Date(2011, 2, 11, 14, 46).toISOString();
const ORIGIN_TEXT = "03/11 14:46";

const settings = (change: Partial<NotificationSettings> = {}): NotificationSettings => ({
  ...defaultNotificationSettings(),
  ...change,
});
const ALL_NOTIFY_OFF = settings({
  notificationsEnabled: false,
  notifyEarthquakeIntensity: false,
  notifyStrongEarthquake: false,
  notifyTsunami: false,
  notifyMajorTsunami: false,
  notifyWorldEarthquake: false,
  soundEnabled: false,
  vibrationAlertSoundEnabled: false,
  tsunamiAlertSoundEnabled: false,
  earthquakeEarlyWarningSoundEnabled: false,
  earthquakeSpeechEnabled: false,
  characterVoiceEnabled: false,
});

const report = (overrides: Partial<EarthquakeEvent> = {}): EarthquakeEvent =>
  quake({ occurredAt: ORIGIN, p2pCode: 551, alertKind: "normal_earthquake_information", ...overrides });

const eew = (overrides: Partial<EarthquakeEvent> = {}): EarthquakeEvent =>
  report({
    id: "eew-1",
    eventId: "20110311144640",
    trackingKey: `p2p:${ORIGIN}`,
    p2pCode: 556,
    alertKind: "earthquake_early_warning",
    eewSerial: "1",
    eewCancelled: false,
    ...overrides,
  });

const userquake = (overrides: Partial<EarthquakeEvent> = {}): EarthquakeEvent =>
  report({
    id: "uq-1",
    eventId: "uq-1",
    trackingKey: "p2p-userquake:T",
    p2pCode: 9611,
    alertKind: "p2p_userquake_evaluation",
    hypocenter: { name: "東京都", region: "東京都", latitude: 35.69, longitude: 139.69 },
    magnitude: null,
    depthKm: null,
    maxIntensity: "unknown",
    p2pUserquakeNotifiable: true,
    p2pUserquakeCount: 18,
    p2pUserquakeConfidence: 0.98052,
    ...overrides,
  });

/** A home `km` due north of the event's hypocentre (an exact great-circle distance). */
function homeNorthOf(event: EarthquakeEvent, km: number, id = "user-home"): HomeLocation {
  return {
    id,
    label: "自宅",
    address: null,
    latitude: (event.hypocenter.latitude as number) + ((km / 6371) * 180) / Math.PI,
    longitude: event.hypocenter.longitude as number,
  };
}

/** Straight above the epicentre at depth 80 km the level is round(M × 260). */
function shakingAtLevel(level: number): { event: EarthquakeEvent; home: HomeLocation } {
  const event = report({ magnitude: level / 260, depthKm: 80, maxIntensity: "1" });
  return { event, home: homeNorthOf(event, 0) };
}

const area = (areaName: string, grade: TsunamiGrade = "tsunami_warning"): TsunamiTargetArea => ({
  areaName,
  grade,
  firstWaveEta: null,
  maxHeightMeter: null,
  maxHeightText: "不明",
  arrivalPoint: null,
  arrivalEta: null,
});

const bulletin = (grade: TsunamiGrade, overrides: Partial<TsunamiStatus> = {}): TsunamiStatus => ({
  id: "ts-1",
  source: "p2p_quake",
  announcedAt: ORIGIN,
  grade,
  headline: "見出し",
  actionMessage: "行動",
  targetAreas: [area("岩手県", grade), area("宮城県", grade)],
  summaryText: "",
  isActive: grade === "tsunami_advisory" || grade === "tsunami_warning" || grade === "major_tsunami_warning",
  updatedAt: ORIGIN,
  ...overrides,
});

const world = (magnitude: number, overrides: Partial<WorldEarthquake> = {}): WorldEarthquake => ({
  id: `usgs-us${magnitude}`,
  source: "usgs",
  eventId: `us${magnitude}`,
  occurredAt: ORIGIN,
  place: "south of the Fiji Islands",
  countryOrRegion: null,
  magnitude,
  depthKm: 35,
  latitude: -20,
  longitude: 178,
  updatedAt: ORIGIN,
  officialUrl: null,
  ...overrides,
});

describe("the candidate kinds", () => {
  const vibration = shakingAtLevel(2500);
  const rows: [string, () => NotificationCandidate | null, Partial<NotificationCandidate>][] = [
    [
      "user-quake",
      () => buildEarthquakeCandidate(userquake(), settings(), null),
      {
        type: "earthquake",
        id: "notify-p2p-userquake-uq-1",
        dedupeKey: "p2p-userquake:p2p-userquake:T:東京都",
        severity: "warning",
        soundPolicy: "normal",
        speechText: "P2P地震感知速報。東京都付近で揺れの報告があります。画面を確認してください。",
        characterVoiceRegionName: "東京都",
        characterVoiceEarthquakeKind: "normal",
      },
    ],
    [
      "cancelled EEW",
      () =>
        buildEarthquakeCandidate(
          eew({ alertKind: "earthquake_early_warning_cancelled", eewCancelled: true, eewSerial: "3" }),
          settings(),
          null,
        ),
      {
        type: "earthquake",
        id: "notify-earthquake-cancelled-eew-1",
        dedupeKey: `earthquake-eew-cancelled:p2p:${ORIGIN}:3`,
        severity: "info",
        soundPolicy: "silent",
        speechText: null,
        characterVoiceRegionName: undefined,
        characterVoiceEarthquakeKind: undefined,
      },
    ],
    [
      "active EEW",
      () => buildEarthquakeCandidate(eew({ maxIntensity: "5-" }), settings(), null),
      {
        type: "earthquake",
        id: "notify-earthquake-eew-1",
        dedupeKey: "earthquake-eew:20110311144640",
        severity: "danger",
        soundPolicy: "earthquake_early_warning",
        speechText: "緊急地震速報。震源は宮城県沖。M4.2。最大震度5-。深さ40km。",
        characterVoiceRegionName: "宮城県沖",
        characterVoiceEarthquakeKind: "eew",
      },
    ],
    [
      "domestic report of intensity 4 or more",
      () => buildEarthquakeCandidate(report({ maxIntensity: "6+" }), settings(), null),
      {
        type: "earthquake",
        id: "notify-earthquake-eq-1",
        dedupeKey: `earthquake:jma-1:${ORIGIN}:宮城県沖:4.2:6+`,
        severity: "critical",
        soundPolicy: "earthquake_early_warning",
        speechText: "緊急地震情報。震源は宮城県沖。M4.2。最大震度6+。深さ40km。",
        characterVoiceEarthquakeKind: "strong",
      },
    ],
    [
      "other domestic report",
      () => buildEarthquakeCandidate(report({ maxIntensity: "3" }), settings(), null),
      {
        type: "earthquake",
        id: "notify-earthquake-eq-1",
        dedupeKey: `earthquake:jma-1:${ORIGIN}:宮城県沖:4.2:3`,
        severity: "warning",
        soundPolicy: "normal",
        speechText: null,
        characterVoiceEarthquakeKind: "normal",
      },
    ],
    [
      "tsunami bulletin",
      () => buildTsunamiCandidate(bulletin("major_tsunami_warning"), settings()),
      {
        type: "tsunami",
        id: "notify-tsunami-ts-1",
        dedupeKey: "tsunami:ts-1:major_tsunami_warning:岩手県|宮城県",
        severity: "critical",
        soundPolicy: "tsunami_forced",
        speechText: null,
        characterVoiceRegionName: undefined,
        characterVoiceEarthquakeKind: undefined,
      },
    ],
    [
      "overseas earthquake",
      () => buildWorldEarthquakeCandidate(world(7.4), settings()),
      {
        type: "world_earthquake",
        id: "notify-world-usgs-us7.4",
        dedupeKey: "world:usgs:us7.4",
        severity: "danger",
        soundPolicy: undefined,
        speechText: null,
        characterVoiceEarthquakeKind: undefined,
      },
    ],
    [
      "vibration at home",
      () => buildVibrationCandidate(vibration.event, settings(), vibration.home),
      {
        type: "vibration",
        id: "notify-vibration-eq-1",
        dedupeKey: `vibration:jma-1:${ORIGIN}:user-home:Huge`,
        severity: "critical",
        soundPolicy: "vibration_forced",
        speechText: null,
        characterVoiceEarthquakeKind: undefined,
      },
    ],
  ];

  it.each(rows)("%s", (_kind, build, expected) => {
    const candidate = build();
    expect(candidate).not.toBeNull();
    for (const [field, value] of Object.entries(expected)) {
      expect(candidate?.[field as keyof NotificationCandidate], field).toEqual(value);
    }
  });

  it("every kind names its source record and carries a matching sound target", () => {
    for (const [, build] of rows) {
      const candidate = build() as NotificationCandidate;
      expect(candidate.id).toMatch(/^notify-/);
      expect(candidate.id.endsWith(`-${candidate.relatedEventId}`)).toBe(true);
      expect(candidate.soundTarget.severity).toBe(candidate.severity);
      expect(candidate.title.length).toBeGreaterThan(0);
    }
  });
});

describe("the worked example", () => {
  it("a JMA report of intensity 4 off Fukushima, M4.3 at 60 km", () => {
    const event = report({
      id: "jma-fukushima",
      eventId: "jma-fukushima",
      trackingKey: `p2p:${ORIGIN}:福島県沖`,
      hypocenter: { name: "福島県沖", region: "気象庁", latitude: 37.7, longitude: 141.7 },
      magnitude: 4.3,
      depthKm: 60,
      maxIntensity: "4",
    });
    expect(buildEarthquakeCandidate(event, settings(), null)).toEqual({
      id: "notify-earthquake-jma-fukushima",
      dedupeKey: `earthquake:p2p:${ORIGIN}:福島県沖:${ORIGIN}:福島県沖:4.3:4`,
      type: "earthquake",
      severity: "warning",
      soundTarget: { severity: "warning", intensity: "4", tsunamiGrade: null },
      soundPolicy: "earthquake_early_warning",
      speechText: "緊急地震情報。震源は福島県沖。M4.3。最大震度4。深さ60km。",
      characterVoiceRegionName: "福島県沖",
      characterVoiceEarthquakeKind: "strong",
      title: "Tremora：国内地震",
      body: `福島県沖 M4.3 最大震度4\n${ORIGIN_TEXT} / 深さ60km`,
      occurredAt: ORIGIN,
      source: "p2p_quake",
      relatedEventId: "jma-fukushima",
    });
  });
});

describe("buildEarthquakeCandidate", () => {
  it.each<[IntensityLevel, string]>([
    ["unknown", "warning"],
    ["1", "warning"],
    ["4", "warning"],
    ["5-", "danger"],
    ["5+", "danger"],
    ["6-", "critical"],
    ["7", "critical"],
  ])("intensity %s has severity %s (never info)", (maxIntensity, severity) => {
    expect(buildEarthquakeCandidate(report({ maxIntensity, magnitude: 5 }), settings(), null)?.severity).toBe(severity);
  });

  it.each<[string, Partial<EarthquakeEvent>, boolean]>([
    ["intensity 1, M3.9", { maxIntensity: "1", magnitude: 3.9 }, false],
    ["intensity 2, M3.9", { maxIntensity: "2", magnitude: 3.9 }, true],
    ["intensity 1, M4.0", { maxIntensity: "1", magnitude: 4 }, true],
    ["intensity 1, no magnitude", { maxIntensity: "1", magnitude: null }, false],
    ["intensity unknown, M3.9", { maxIntensity: "unknown", magnitude: 3.9 }, false],
  ])("without a home, %s is significant: %s", (_name, change, expected) => {
    expect(buildEarthquakeCandidate(report(change), settings(), null) !== null).toBe(expected);
  });

  it("a small quake counts when the shaking estimated at home reaches 80 gal", () => {
    const event = report({ maxIntensity: "1", magnitude: 3.9, depthKm: 40 });
    const outcomes = new Map<number, boolean>();
    for (let km = 100; km <= 220; km += 0.5) {
      const home = homeNorthOf(event, km);
      const gal = estimateVibration(event, resolveEpicenter(event), home)?.estimatedGal ?? 0;
      const candidate = buildEarthquakeCandidate(event, settings(), home);
      expect(candidate !== null, `${km} km, ${gal} gal`).toBe(gal >= 80);
      if (candidate) expect(candidate).toMatchObject({ severity: "warning", soundPolicy: "normal", speechText: null });
      outcomes.set(gal, candidate !== null);
    }
    expect(outcomes.get(80)).toBe(true);
    expect(outcomes.get(79)).toBe(false);
  });

  it("an unknown intensity at M4.0: warning, normal, silent speech, key ending in :unknown", () => {
    const candidate = buildEarthquakeCandidate(report({ maxIntensity: "unknown", magnitude: 4 }), settings(), null);
    expect(candidate).toMatchObject({ severity: "warning", soundPolicy: "normal", speechText: null });
    expect(candidate?.dedupeKey).toBe(`earthquake:jma-1:${ORIGIN}:宮城県沖:4:unknown`);
    expect(candidate?.body).toBe(`宮城県沖 M4.0 最大不明\n${ORIGIN_TEXT} / 深さ40km`);
  });

  it("a report without figures keys them as unknown and shows ---", () => {
    const candidate = buildEarthquakeCandidate(
      report({ magnitude: null, depthKm: null, maxIntensity: "4", occurredAt: null, announcedAt: ORIGIN }),
      settings(),
      null,
    );
    expect(candidate).toMatchObject({
      dedupeKey: "earthquake:jma-1:time-unknown:宮城県沖:m-unknown:4",
      speechText: "緊急地震情報。震源は宮城県沖。---。最大震度4。深さ---。",
      body: `宮城県沖 --- 最大震度4\n${ORIGIN_TEXT} / 深さ---`,
      occurredAt: ORIGIN,
    });
  });

  it.each<[IntensityLevel, boolean, boolean, string | null]>([
    ["3", true, true, null],
    ["4", true, true, "earthquake_early_warning"],
    ["4", true, false, "earthquake_early_warning"],
    ["4", false, true, "earthquake_early_warning"],
    ["4", false, false, null],
  ])(
    "with earthquake notices off, intensity %s (EEW sound %s, speech %s) gives policy %s",
    (maxIntensity, earthquakeEarlyWarningSoundEnabled, earthquakeSpeechEnabled, policy) => {
      const candidate = buildEarthquakeCandidate(
        report({ maxIntensity }),
        settings({ notifyEarthquakeIntensity: false, earthquakeEarlyWarningSoundEnabled, earthquakeSpeechEnabled }),
        null,
      );
      expect(candidate?.soundPolicy ?? null).toBe(policy);
      if (candidate) expect(candidate.characterVoiceEarthquakeKind).toBe("strong");
    },
  );

  it.each<[string, Partial<NotificationSettings>, IntensityLevel, string | null]>([
    [
      "opted out, nothing urgent",
      { earthquakeSpeechEnabled: false, earthquakeEarlyWarningSoundEnabled: false },
      "5+",
      null,
    ],
    [
      "opted out, speech on",
      { earthquakeSpeechEnabled: true, earthquakeEarlyWarningSoundEnabled: false },
      "5+",
      "danger",
    ],
    [
      "opted out, EEW sound on",
      { earthquakeSpeechEnabled: false, earthquakeEarlyWarningSoundEnabled: true },
      "6-",
      "critical",
    ],
    [
      "threshold 6- above the quake",
      { strongEarthquakeThreshold: "6-", earthquakeSpeechEnabled: false, earthquakeEarlyWarningSoundEnabled: false },
      "5+",
      "danger",
    ],
  ])("strong quakes with notifyStrongEarthquake off: %s", (_name, change, maxIntensity, severity) => {
    const candidate = buildEarthquakeCandidate(
      report({ maxIntensity }),
      settings({ notifyStrongEarthquake: false, strongEarthquakeThreshold: "5-", ...change }),
      null,
    );
    expect(candidate?.severity ?? null).toBe(severity);
  });

  it("an active EEW keeps one key across serials and speaks as a warning", () => {
    const first = buildEarthquakeCandidate(eew({ maxIntensity: "3", eewSerial: "1" }), settings(), null);
    const later = buildEarthquakeCandidate(
      eew({ id: "eew-5", maxIntensity: "3", eewSerial: "5", magnitude: 5.1 }),
      settings(),
      null,
    );
    expect(first).toMatchObject({
      severity: "warning",
      soundPolicy: "earthquake_early_warning",
      characterVoiceEarthquakeKind: "eew",
      dedupeKey: "earthquake-eew:20110311144640",
    });
    expect(first?.speechText).toMatch(/^緊急地震速報。/);
    expect(later?.dedupeKey).toBe(first?.dedupeKey);
  });

  it("a report's key changes with its place, magnitude and intensity", () => {
    const keys = [
      report(),
      report({ hypocenter: { name: "福島県沖", region: null, latitude: 37.7, longitude: 141.7 } }),
      report({ magnitude: 4.5 }),
      report({ maxIntensity: "3" }),
    ].map((event) => buildEarthquakeCandidate(event, settings(), null)?.dedupeKey);
    expect(new Set(keys).size).toBe(4);
  });

  it.each<[TsunamiGrade, string]>([
    ["none", ""],
    ["unknown", "津波情報は不明です。"],
    ["forecast", "津波情報は津波予報です。"],
    ["tsunami_advisory", "津波情報は津波注意報です。"],
    ["tsunami_warning", "津波情報は津波警報です。"],
  ])("tsunami comment %s ends the speech with %o", (tsunamiStatus, ending) => {
    const speech = buildEarthquakeCandidate(
      report({ maxIntensity: "5-", tsunamiStatus }),
      settings(),
      null,
    )?.speechText;
    expect(speech).toBe(`緊急地震情報。震源は宮城県沖。M4.2。最大震度5-。深さ40km。${ending}`);
  });

  it("a cancelled EEW gives its quiet notice even with every switch off", () => {
    const cancelled = eew({
      alertKind: "earthquake_early_warning_cancelled",
      eewCancelled: true,
      eewSerial: null,
      hypocenter: { name: "震源地不明", region: "気象庁", latitude: null, longitude: null },
      occurredAt: null,
      announcedAt: ORIGIN,
    });
    expect(buildEarthquakeCandidate(cancelled, ALL_NOTIFY_OFF, null)).toEqual({
      id: "notify-earthquake-cancelled-eew-1",
      dedupeKey: `earthquake-eew-cancelled:p2p:${ORIGIN}:serial-unknown`,
      type: "earthquake",
      severity: "info",
      soundTarget: { severity: "info", intensity: null, tsunamiGrade: null },
      soundPolicy: "silent",
      speechText: null,
      title: "Tremora：緊急地震速報取消",
      body: `震源地不明 の緊急地震速報は取り消されました。\n${ORIGIN_TEXT}`,
      occurredAt: ORIGIN,
      source: "p2p_quake",
      relatedEventId: "eew-1",
    });
  });

  it("an EEW flagged cancelled counts as cancelled whatever its kind says", () => {
    expect(buildEarthquakeCandidate(eew({ eewCancelled: true }), settings(), null)?.soundPolicy).toBe("silent");
  });

  it("the place falls back to the region, then to 不明", () => {
    const regionOnly = report({ hypocenter: { name: " ", region: "東北地方", latitude: null, longitude: null } });
    const nothing = report({ hypocenter: { name: "", region: null, latitude: null, longitude: null } });
    expect(buildEarthquakeCandidate(regionOnly, settings(), null)?.characterVoiceRegionName).toBe("東北地方");
    expect(buildEarthquakeCandidate(nothing, settings(), null)?.body).toMatch(/^不明 M4\.2 /);
  });
});

describe("a peer record that a JMA report joined", () => {
  // As the merge leaves it: the peers' record, with the report's place, origin and strength.
  const fused = (jma: EarthquakeEvent) =>
    userquake({
      hypocenter: jma.hypocenter,
      magnitude: jma.magnitude,
      depthKm: jma.depthKm,
      maxIntensity: jma.maxIntensity,
      fusedJmaReport: jma,
    });

  it.each<[string, IntensityLevel, Partial<NotificationCandidate>]>([
    ["strong", "5+", { severity: "danger", soundPolicy: "earthquake_early_warning" }],
    ["weak", "2", { severity: "warning", soundPolicy: "normal" }],
  ])("a %s report is announced as the report, not as the peers' notice", (_name, intensity, expected) => {
    const record = fused(report({ id: "jma-1", maxIntensity: intensity, magnitude: 5.8 }));
    expect(buildEarthquakeCandidate(record, settings(), null)).toMatchObject({
      ...expected,
      type: "earthquake",
      title: "Tremora：国内地震",
      dedupeKey: expect.stringMatching(/^earthquake:p2p-userquake:T:/),
      soundTarget: { intensity },
      relatedEventId: "uq-1",
    });
  });
});

describe("buildUserquakeCandidate", () => {
  it("names the place, the count and the confidence", () => {
    const candidate = buildUserquakeCandidate(userquake(), settings());
    expect(candidate).toMatchObject({
      title: "Tremora：P2P地震感知 解析結果",
      body: `P2P地震感知速報。東京都付近で揺れの報告があります。画面を確認してください。\n${ORIGIN_TEXT} / 件数 18 / 信頼度 0.98052`,
      soundTarget: { severity: "warning", intensity: null, tsunamiGrade: null },
      occurredAt: ORIGIN,
    });
  });

  it.each(["P2P地震感知", "不明"])("a detection placed at %s speaks without a place", (name) => {
    const candidate = buildUserquakeCandidate(
      userquake({
        alertKind: "p2p_userquake_detected",
        p2pCode: 561,
        hypocenter: { name, region: "P2P地震情報", latitude: null, longitude: null },
        p2pUserquakeCount: null,
        p2pUserquakeConfidence: null,
      }),
      settings(),
    );
    expect(candidate).toMatchObject({
      title: "Tremora：P2P揺れ検知",
      speechText: "P2P地震感知速報。揺れの報告を検知しました。画面を確認してください。",
      body: `P2P地震感知速報。揺れの報告を検知しました。画面を確認してください。\n${ORIGIN_TEXT}`,
      characterVoiceRegionName: null,
      characterVoiceEarthquakeKind: "normal",
      dedupeKey: `p2p-userquake:p2p-userquake:T:${name}`,
    });
  });

  it.each<[string, Partial<EarthquakeEvent>, Partial<NotificationSettings>]>([
    ["below the service's threshold", { p2pUserquakeNotifiable: false }, {}],
    ["without a threshold decision", { p2pUserquakeNotifiable: undefined }, {}],
    ["with earthquake notices off", {}, { notifyEarthquakeIntensity: false }],
  ])("nothing %s", (_name, change, settingsChange) => {
    expect(buildEarthquakeCandidate(userquake(change), settings(settingsChange), null)).toBeNull();
  });

  it("keeps the detection's key when a JMA report joining it renames the place", () => {
    const detection = userquake({ p2pUserquakeAreaDisplay: "東京都" });
    const joined = userquake({
      p2pUserquakeAreaDisplay: "東京都",
      hypocenter: { name: "東京湾", region: "気象庁", latitude: 35.6, longitude: 139.8 },
      magnitude: 4.2,
      maxIntensity: "2",
    });
    const [before, after] = [detection, joined].map((event) => buildUserquakeCandidate(event, settings()));
    expect(after?.dedupeKey).toBe(before?.dedupeKey);
    // What is said follows the record.
    expect(after?.speechText).toContain("東京湾付近");
  });

  it("a user-quake is never an earthquake report, whatever its figures", () => {
    const strong = userquake({ maxIntensity: "7", magnitude: 8 });
    expect(buildEarthquakeCandidate(strong, settings({ notifyEarthquakeIntensity: false }), null)).toBeNull();
  });
});

describe("buildTsunamiCandidate", () => {
  it.each<[TsunamiGrade, Partial<NotificationSettings>, string | null]>([
    ["tsunami_advisory", {}, "warning"],
    ["tsunami_advisory", { notifyTsunami: false }, "warning"],
    ["tsunami_advisory", { notifyTsunami: false, tsunamiAlertSoundEnabled: false }, null],
    ["tsunami_advisory", { notifyMajorTsunami: false, tsunamiAlertSoundEnabled: false }, "warning"],
    ["tsunami_warning", { notifyTsunami: false, tsunamiAlertSoundEnabled: false }, "danger"],
    ["tsunami_warning", { notifyMajorTsunami: false, tsunamiAlertSoundEnabled: false }, null],
    ["major_tsunami_warning", { notifyMajorTsunami: false }, "critical"],
    ["major_tsunami_warning", { notifyMajorTsunami: false, tsunamiAlertSoundEnabled: false }, null],
    ["cleared", {}, null],
    ["none", {}, null],
    ["forecast", {}, null],
    ["unknown", {}, null],
  ])("grade %s with %o: severity %s", (grade, change, severity) => {
    expect(buildTsunamiCandidate(bulletin(grade), settings(change))?.severity ?? null).toBe(severity);
  });

  it("a bulletin not in force is never announced, whatever its grade", () => {
    expect(buildTsunamiCandidate(bulletin("tsunami_warning", { isActive: false }), settings())).toBeNull();
    expect(buildTsunamiCandidate(null, settings())).toBeNull();
  });

  it("summarises six coasts and keys them all", () => {
    const names = ["岩手県", "宮城県", "福島県", "茨城県", "千葉県九十九里・外房", "伊豆諸島"];
    const candidate = buildTsunamiCandidate(
      bulletin("tsunami_warning", { targetAreas: names.map((name) => area(name)) }),
      settings(),
    );
    expect(candidate).toMatchObject({
      title: "Tremora：津波情報",
      body: "津波警報・注意報が発表されています。詳細を確認してください。\n対象地域：岩手県・宮城県・福島県・茨城県 他2地域",
      dedupeKey: `tsunami:ts-1:tsunami_warning:${names.join("|")}`,
      soundTarget: { severity: "danger", intensity: null, tsunamiGrade: "tsunami_warning" },
      occurredAt: ORIGIN,
      source: "p2p_quake",
      relatedEventId: "ts-1",
    });
  });

  it("a later bulletin that raises a coast or adds one says what it raised", () => {
    const before = bulletin("tsunami_warning", {
      targetAreas: [area("福島県"), area("宮城県", "tsunami_advisory")],
    });
    const after = bulletin("tsunami_warning", {
      id: "ts-2",
      targetAreas: [area("福島県"), area("宮城県"), area("岩手県", "tsunami_advisory")],
    });
    expect(buildTsunamiCandidate(after, settings(), before)?.body).toBe(
      "津波警報・注意報が更新されました。宮城県 津波警報（津波注意報から引き上げ）、岩手県 津波注意報（追加）。詳細を確認してください。\n" +
        "対象地域：福島県・宮城県・岩手県",
    );
    // After no bulletin in force, it is the first one again.
    expect(buildTsunamiCandidate(after, settings(), bulletin("cleared", { isActive: false }))?.body).toMatch(
      /^津波警報・注意報が発表されています。/,
    );
  });

  it("a bulletin naming no coast keys its areas as none", () => {
    const candidate = buildTsunamiCandidate(
      bulletin("tsunami_advisory", { targetAreas: [area("対象地域なし", "tsunami_advisory")] }),
      settings(),
    );
    expect(candidate?.dedupeKey).toBe("tsunami:ts-1:tsunami_advisory:none");
  });
});

describe("buildWorldEarthquakeCandidate", () => {
  it.each<[number, number, string | null]>([
    [5.9, 6, null],
    [6, 4.5, "warning"],
    [6.9, 6, "warning"],
    [7, 6, "danger"],
    [8, 6, "critical"],
    [6.5, 7, null],
    [7, 7, "danger"],
  ])("M%s with threshold %s: severity %s", (magnitude, worldMagnitudeThreshold, severity) => {
    expect(
      buildWorldEarthquakeCandidate(world(magnitude), settings({ worldMagnitudeThreshold }))?.severity ?? null,
    ).toBe(severity);
  });

  it.each<[string, WorldEarthquake, Partial<NotificationSettings>]>([
    ["a demo record", world(7, { source: "manual_dummy" }), {}],
    ["a record without event id", world(7, { eventId: null }), {}],
    ["a record with an empty event id", world(7, { eventId: "" }), {}],
    ["with overseas notices off", world(7), { notifyWorldEarthquake: false }],
  ])("nothing for %s", (_name, record, change) => {
    expect(buildWorldEarthquakeCandidate(record, settings(change))).toBeNull();
  });

  it("shows magnitude, place, depth and the local origin time", () => {
    expect(buildWorldEarthquakeCandidate(world(7.25, { depthKm: null }), settings())).toMatchObject({
      title: "Tremora：海外地震",
      body: `M7.3 / south of the Fiji Islands / 深さ---\n発生時刻：${ORIGIN_TEXT}`,
      source: "usgs",
      soundTarget: { severity: "danger", intensity: null, tsunamiGrade: null },
    });
  });
});

describe("buildVibrationCandidate", () => {
  it.each<[number, string | null, string, string]>([
    [999, null, "", ""],
    [1000, "warning", "Moderate", "Forced Warning Alert"],
    [1999, "warning", "Moderate", "Forced Warning Alert"],
    [2000, "danger", "Large", "Forced Danger Alert"],
    [2500, "critical", "Huge", "Forced Critical Alert"],
    [3000, "critical", "Emergency", "Forced Critical Alert"],
  ])("level %s: severity %s, label %s, sound %s", (level, severity, label, soundLabel) => {
    const { event, home } = shakingAtLevel(level);
    const candidate = buildVibrationCandidate(event, settings(), home);
    expect(candidate?.severity ?? null).toBe(severity);
    if (!candidate) return;
    expect(candidate.soundTarget).toEqual({ severity, intensity: null, tsunamiGrade: null, vibrationLevel: level });
    expect(candidate.title).toBe(`Vibration Alert: ${label}`);
    expect(candidate.body).toBe(
      `Vibration Level: ${level} / ${label}. Estimated Gal: ${Math.round(level / 5)} gal. ` +
        `Distance from Home: 0 km. Home: 自宅. Sound: ${soundLabel}`,
    );
  });

  it("says the sound is off when the vibration sound is switched off, and still proposes the alert", () => {
    const { event, home } = shakingAtLevel(1200);
    const candidate = buildVibrationCandidate(event, ALL_NOTIFY_OFF, home);
    expect(candidate?.body).toMatch(/\. Sound: OFF$/);
    expect(candidate?.soundPolicy).toBe("vibration_forced");
  });

  it.each([
    [12.4, 12],
    [12.6, 13],
  ])("shows %s km from home as %s km", (km, shown) => {
    const event = report({ magnitude: 7, depthKm: 10 });
    expect(buildVibrationCandidate(event, settings(), homeNorthOf(event, km))?.body).toContain(
      `Distance from Home: ${shown} km.`,
    );
  });

  it.each<[string, EarthquakeEvent, boolean]>([
    ["a user-quake", userquake({ magnitude: 7, hypocenter: shakingAtLevel(3000).event.hypocenter }), true],
    [
      "a cancelled EEW",
      eew({ alertKind: "earthquake_early_warning_cancelled", eewCancelled: true, magnitude: 9 }),
      true,
    ],
    ["no home", shakingAtLevel(3000).event, false],
    ["no magnitude", report({ magnitude: null }), true],
  ])("nothing for %s", (_name, event, withHome) => {
    const home = withHome ? homeNorthOf(event, 0) : null;
    expect(buildVibrationCandidate(event, settings(), home)).toBeNull();
  });

  it("keys the home point and the level, so another home or a new level is a new alert", () => {
    const { event, home } = shakingAtLevel(2500);
    const key = (h: HomeLocation, e = event) => buildVibrationCandidate(e, settings(), h)?.dedupeKey;
    expect(key(home)).toBe(`vibration:jma-1:${ORIGIN}:user-home:Huge`);
    expect(key(homeNorthOf(event, 0, "home"))).toBe(`vibration:jma-1:${ORIGIN}:home:Huge`);
    expect(key(home, { ...event, magnitude: 3000 / 260 })).toBe(`vibration:jma-1:${ORIGIN}:user-home:Emergency`);
  });
});

describe("buildNotificationCandidates", () => {
  const strong = shakingAtLevel(3000);
  const strongQuake = { ...strong.event, maxIntensity: "6-" as const };

  it("tsunami, newest earthquake, its shaking at home, then the first M6 overseas", () => {
    const candidates = buildNotificationCandidates(
      [strongQuake, report({ id: "older", maxIntensity: "7" })],
      bulletin("tsunami_warning"),
      [world(5.9), world(6.4), world(8.1)],
      settings(),
      strong.home,
    );
    expect(candidates.map((c) => [c.type, c.relatedEventId])).toEqual([
      ["tsunami", "ts-1"],
      ["earthquake", "eq-1"],
      ["vibration", "eq-1"],
      ["world_earthquake", "usgs-us6.4"],
    ]);
  });

  it("looks only at the newest domestic record and the first M6 overseas record", () => {
    const candidates = buildNotificationCandidates(
      [report({ maxIntensity: "1", magnitude: 3 }), report({ id: "older", maxIntensity: "7" })],
      bulletin("none"),
      [world(6.4), world(7.1)],
      settings({ worldMagnitudeThreshold: 7 }),
      null,
    );
    expect(candidates).toEqual([]);
  });

  it("empty feeds give no candidates", () => {
    expect(buildNotificationCandidates([], null, [], settings(), null)).toEqual([]);
    expect(buildNotificationCandidates([], undefined, [], settings(), strong.home)).toEqual([]);
  });
});

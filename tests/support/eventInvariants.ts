// Checks that records keep the promises every reader relies on: value sets,
// instant forms, guarded numbers. Tests call the assert functions on whatever
// a producer (normaliser, merge, demo data, test scenario) hands out.

import {
  INTENSITY_LEVELS,
  isActiveTsunamiGrade,
  isUserquake,
  parseInstant,
  TSUNAMI_GRADES,
  type EarthquakeEvent,
  type IsoInstant,
  type TsunamiStatus,
  type WorldEarthquake,
} from "../../ui/model/records";
import {
  formatClockTime,
  formatDateMinute,
  formatDateTime,
  formatDepth,
  formatMagnitude,
  formatMonthDay,
  formatMonthDayTime,
  MISSING_TEXT,
} from "../../ui/model/format";
import { reportLabel } from "../../ui/model/labels";
import { EARTHQUAKE_LIST_CAP, PEER_RECORD_CAP } from "../../ui/feeds/mergeEvents";
import { MAX_EEW_AREAS, MAX_SERVICE_COMMENT_LENGTH, MAX_SERVICE_NAME_LENGTH } from "../../ui/feeds/p2pquakeNormalize";
import { MAX_TSUNAMI_AREAS, NO_TSUNAMI_ID } from "../../ui/feeds/tsunamiNormalize";

export interface EventInvariantOptions {
  /** The record has been through the merge, so `reportNumber` must be present. */
  merged?: boolean;
  /**
   * Instants must parse. Off only where the service's own text may hold an
   * impossible date (copied, not validated, by the normaliser).
   */
  parseableInstants?: boolean;
}

const JAPAN_INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3})?\+09:00$/;
const UTC_INSTANT = /^(\d{4}|[+-]\d{6})-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

const SOURCES = new Set(["p2p_quake", "manual_dummy"]);
const P2P_CODES = new Set([551, 554, 556, 561, 9611]);
const ALERT_KIND_CODES: Readonly<Record<string, readonly number[]>> = {
  normal_earthquake_information: [551],
  earthquake_early_warning: [556],
  earthquake_early_warning_cancelled: [556],
  earthquake_early_warning_detected: [554],
  p2p_userquake_detected: [561],
  p2p_userquake_evaluation: [9611],
};
// The normaliser never produces the grades that only bulletins carry.
const NORMALISED_TSUNAMI_GRADES = new Set(["none", "forecast", "unknown", "tsunami_advisory", "tsunami_warning"]);
const METRIC_FIELDS = [
  "externalDelayMs",
  "announceToReceiveDelayMs",
  "stateDelayMs",
  "detailDelayMs",
  "mapDelayMs",
  "notificationDelayMs",
] as const;

class Checker {
  readonly problems: string[] = [];
  constructor(private readonly options: EventInvariantOptions = {}) {}

  check(condition: boolean, problem: string): void {
    if (!condition) this.problems.push(problem);
  }

  text(value: unknown, field: string, { nullable = false, nonEmpty = false, maxLength = Infinity } = {}): void {
    if (nullable && value === null) return;
    this.check(
      typeof value === "string" && (!nonEmpty || value !== ""),
      `${field} must be ${nonEmpty ? "non-empty " : ""}text`,
    );
    if (typeof value === "string") {
      this.check(value.length <= maxLength, `${field} must be cut to ${maxLength} characters, has ${value.length}`);
    }
  }

  instant(value: unknown, field: string, { nullable = false } = {}): void {
    if (nullable && value === null) return;
    if (typeof value !== "string" || !(JAPAN_INSTANT.test(value) || UTC_INSTANT.test(value))) {
      this.problems.push(`${field} must be a "+09:00" or "Z" instant, got ${JSON.stringify(value)}`);
      return;
    }
    if (this.options.parseableInstants !== false) this.check(parseInstant(value) !== null, `${field} must parse`);
  }

  number(
    value: unknown,
    field: string,
    { nullable = false, min = -Infinity, max = Infinity, integer = false, plain = false } = {},
  ): void {
    if (nullable && value === null) return;
    const ok =
      typeof value === "number" &&
      Number.isFinite(value) &&
      value >= min &&
      value <= max &&
      (!integer || Number.isInteger(value));
    this.check(ok, `${field} must be a${integer ? "n integer" : " number"} in ${min}…${max}, got ${String(value)}`);
    // Figures shown as they are held must not print in exponent form.
    if (plain && ok) this.check(!String(value).includes("e"), `${field} must print plainly, got ${String(value)}`);
  }

  boolean(value: unknown, field: string, { nullable = false } = {}): void {
    if (nullable && value === null) return;
    this.check(typeof value === "boolean", `${field} must be a boolean`);
  }

  oneOf(value: unknown, allowed: Iterable<unknown>, field: string): void {
    this.check(new Set(allowed).has(value), `${field} must be one of the set, got ${JSON.stringify(value)}`);
  }

  optional(value: unknown, check: () => void): void {
    if (value !== undefined) check();
  }

  throwIfAny(what: string, subject: unknown): void {
    if (this.problems.length === 0) return;
    throw new Error(`${what} breaks its invariants:\n- ${this.problems.join("\n- ")}\n${safeJson(subject)}`);
  }
}

function safeJson(value: unknown): string {
  try {
    const json = JSON.stringify(value);
    return json.length > 2000 ? `${json.slice(0, 2000)}…` : json;
  } catch {
    return String(value);
  }
}

/** Problems with one EarthquakeEvent; empty when it keeps every invariant. */
export function eventInvariantViolations(event: EarthquakeEvent, options: EventInvariantOptions = {}): string[] {
  const c = new Checker(options);
  if (typeof event !== "object" || event === null) return ["record must be an object"];
  const fromService = event.source === "p2p_quake";
  // Texts from the service are cut to these lengths by the normaliser.
  const name = fromService ? MAX_SERVICE_NAME_LENGTH : Infinity;
  const comment = fromService ? MAX_SERVICE_COMMENT_LENGTH : Infinity;

  c.text(event.id, "id", { nonEmpty: true });
  c.oneOf(event.source, SOURCES, "source");
  c.optional(event.kind, () => c.oneOf(event.kind, ["test"], "kind"));
  c.text(event.eventId, "eventId", { nullable: true });
  c.optional(event.trackingKey, () => c.text(event.trackingKey, "trackingKey", { nonEmpty: true }));
  // The service's placeholder origin and an EEW cancellation give no origin.
  c.instant(event.occurredAt, "occurredAt", { nullable: true });
  c.optional(event.displayOccurredAt, () => c.instant(event.displayOccurredAt, "displayOccurredAt"));
  c.optional(event.waveOriginAt, () => c.instant(event.waveOriginAt, "waveOriginAt"));
  c.instant(event.announcedAt, "announcedAt", { nullable: true });
  c.instant(event.updatedAt, "updatedAt");

  const hypocenter = event.hypocenter;
  if (typeof hypocenter !== "object" || hypocenter === null) {
    c.problems.push("hypocenter must be an object");
  } else {
    c.text(hypocenter.name, "hypocenter.name", { nonEmpty: true, maxLength: name });
    c.text(hypocenter.region, "hypocenter.region", { nullable: true, maxLength: name });
    // Hand-built records may carry the service's -200 marker; normalised ones lie on the globe.
    const [latitudeRange, longitudeRange] = fromService ? [90, 180] : [Infinity, Infinity];
    c.number(hypocenter.latitude, "hypocenter.latitude", { nullable: true, min: -latitudeRange, max: latitudeRange });
    c.number(hypocenter.longitude, "hypocenter.longitude", {
      nullable: true,
      min: -longitudeRange,
      max: longitudeRange,
    });
  }

  // No earthquake is stronger than M10 or deeper than 1000 km.
  c.number(event.magnitude, "magnitude", { nullable: true, min: 0, max: fromService ? 10 : Infinity });
  c.number(event.depthKm, "depthKm", { nullable: true, min: 0, max: fromService ? 1000 : Infinity });
  c.oneOf(event.maxIntensity, INTENSITY_LEVELS, "maxIntensity");
  if (fromService) c.check(event.maxIntensity !== "0", "the normaliser never produces intensity 0");
  c.boolean(event.tsunamiPossibility, "tsunamiPossibility", { nullable: true });
  c.oneOf(event.tsunamiStatus, fromService ? NORMALISED_TSUNAMI_GRADES : TSUNAMI_GRADES, "tsunamiStatus");
  c.text(event.headline, "headline", { nonEmpty: true });
  // A peer record's built description holds its figures and a display grade besides.
  c.text(event.description, "description", { nullable: true, maxLength: comment + name });
  c.boolean(event.isNew, "isNew");

  const reportNumber = { min: 1, max: Number.MAX_SAFE_INTEGER, integer: true };
  if (options.merged) c.number(event.reportNumber, "reportNumber", reportNumber);
  else c.optional(event.reportNumber, () => c.number(event.reportNumber, "reportNumber", reportNumber));
  c.optional(event.isFinal, () => c.boolean(event.isFinal, "isFinal"));

  c.optional(event.p2pCode, () => c.oneOf(event.p2pCode, P2P_CODES, "p2pCode"));
  c.optional(event.alertKind, () => c.oneOf(event.alertKind, Object.keys(ALERT_KIND_CODES), "alertKind"));
  if (event.alertKind !== undefined && event.p2pCode !== undefined) {
    c.check(
      (ALERT_KIND_CODES[event.alertKind] ?? []).includes(event.p2pCode),
      `alertKind ${event.alertKind} does not come from code ${event.p2pCode}`,
    );
  }

  c.optional(event.eewSerial, () => c.text(event.eewSerial, "eewSerial", { nullable: true, maxLength: name }));
  c.optional(event.eewTest, () => c.boolean(event.eewTest, "eewTest"));
  c.optional(event.eewCancelled, () => c.boolean(event.eewCancelled, "eewCancelled"));
  if (event.eewCancelled === true) {
    c.check(event.isFinal === true, "a cancelled EEW is final");
    c.check(event.alertKind === "earthquake_early_warning_cancelled", "a cancelled EEW has the cancelled kind");
  }
  c.optional(event.eewAreas, () => {
    if (!Array.isArray(event.eewAreas)) {
      c.problems.push("eewAreas must be a list");
      return;
    }
    if (fromService) c.check(event.eewAreas.length <= MAX_EEW_AREAS, `eewAreas must hold ${MAX_EEW_AREAS} at most`);
    event.eewAreas.forEach((area, index) => {
      c.text(area?.pref, `eewAreas[${index}].pref`, { nonEmpty: true, maxLength: name });
      c.text(area?.name, `eewAreas[${index}].name`, { nonEmpty: true, maxLength: name });
      c.oneOf(area?.scaleFrom, INTENSITY_LEVELS, `eewAreas[${index}].scaleFrom`);
      c.oneOf(area?.scaleTo, INTENSITY_LEVELS, `eewAreas[${index}].scaleTo`);
      c.text(area?.kindCode, `eewAreas[${index}].kindCode`, { nullable: true, maxLength: name });
      c.text(area?.arrivalTime, `eewAreas[${index}].arrivalTime`, { nullable: true, maxLength: name });
    });
  });

  if (fromService && isUserquake(event)) {
    c.oneOf(event.p2pUserquakeKind, ["detected", "evaluation"], "p2pUserquakeKind");
    c.number(event.p2pUserquakeAreaCode, "p2pUserquakeAreaCode", { nullable: true, integer: true });
    c.text(event.p2pUserquakeAreaDisplay, "p2pUserquakeAreaDisplay", { nonEmpty: true });
    c.number(event.p2pUserquakeCount, "p2pUserquakeCount", { nullable: true, min: 0, integer: true, plain: true });
    c.number(event.p2pUserquakeConfidence, "p2pUserquakeConfidence", { nullable: true, min: 0, max: 1, plain: true });
    c.text(event.p2pUserquakeConfidenceDisplay, "p2pUserquakeConfidenceDisplay", { nullable: true, maxLength: name });
    c.instant(event.p2pUserquakeStartedAt, "p2pUserquakeStartedAt");
    c.instant(event.p2pUserquakeUpdatedAt, "p2pUserquakeUpdatedAt");
    c.boolean(event.p2pUserquakeNotifiable, "p2pUserquakeNotifiable");
  }
  c.optional(event.fusedJmaReport, () => {
    const report = event.fusedJmaReport as EarthquakeEvent;
    c.check(isUserquake(event), "only a user-quake is fused with a JMA report");
    c.check(
      report?.p2pCode === 551 && report.fusedJmaReport === undefined,
      "fusedJmaReport must be a plain JMA report",
    );
    for (const problem of eventInvariantViolations(report, { ...options, merged: false }))
      c.problems.push(`fusedJmaReport.${problem}`);
  });

  c.optional(event.feedDelivery, () => c.oneOf(event.feedDelivery, ["websocket", "history"], "feedDelivery"));
  c.optional(event.receivedAt, () => c.instant(event.receivedAt, "receivedAt"));
  c.optional(event.normalizedAt, () => c.instant(event.normalizedAt, "normalizedAt"));
  c.optional(event.stateUpdatedAt, () => c.instant(event.stateUpdatedAt, "stateUpdatedAt"));
  c.optional(event.realtimeMetrics, () => {
    for (const field of METRIC_FIELDS) {
      c.number(event.realtimeMetrics?.[field], `realtimeMetrics.${field}`, { nullable: true, min: 0, integer: true });
    }
  });
  return c.problems;
}

/** Throws with every problem listed when the record breaks an invariant. */
export function assertEventInvariants(event: EarthquakeEvent, options: EventInvariantOptions = {}): void {
  const c = new Checker(options);
  c.problems.push(...eventInvariantViolations(event, options));
  c.throwIfAny(`EarthquakeEvent ${JSON.stringify(event?.id)}`, event);
}

function listOrderMs(event: EarthquakeEvent): number | null {
  return parseInstant(event.announcedAt ?? event.updatedAt ?? event.occurredAt);
}

/** A peer detection or evaluation not tied to a JMA earthquake; these have their own room in the list. */
function isBarePeerRecord(event: EarthquakeEvent): boolean {
  return isUserquake(event) && event.fusedJmaReport === undefined;
}

/** Ids, and tracking keys where present, that more than one of the records carries. */
export function identityProblems(records: readonly EarthquakeEvent[]): string[] {
  const repeated = (values: (string | undefined)[]) => [
    ...new Set(values.filter((value, index) => value !== undefined && values.indexOf(value) !== index)),
  ];
  return [
    ...repeated(records.map((record) => record.id)).map((id) => `id ${JSON.stringify(id)} is not unique`),
    ...repeated(records.map((record) => record.trackingKey)).map(
      (key) => `trackingKey ${JSON.stringify(key)} is not unique`,
    ),
  ];
}

/** Problems with a published earthquake list (its records aside): caps, identities, order. */
export function earthquakeListViolations(list: readonly EarthquakeEvent[]): string[] {
  const c = new Checker();
  const peers = list.filter(isBarePeerRecord).length;
  c.check(
    list.length - peers <= EARTHQUAKE_LIST_CAP,
    `the list holds ${list.length - peers} records besides bare peer records`,
  );
  c.check(peers <= PEER_RECORD_CAP, `the list holds ${peers} bare peer records`);
  c.problems.push(...identityProblems(list));
  // Records without a readable instant may sit anywhere; the others are newest first.
  const readable = list.map(listOrderMs).filter((ms): ms is number => ms !== null);
  c.check(
    readable.every((ms, index) => index === 0 || readable[index - 1] >= ms),
    "the list must be ordered newest first",
  );
  return c.problems;
}

/** A published earthquake list: merged records within the caps, newest first. */
export function assertEarthquakeListInvariants(
  list: readonly EarthquakeEvent[],
  options: Omit<EventInvariantOptions, "merged"> = {},
): void {
  for (const event of list) assertEventInvariants(event, { ...options, merged: true });
  const c = new Checker();
  c.problems.push(...earthquakeListViolations(list));
  c.throwIfAny(
    "earthquake list",
    list.map((event) => event.id),
  );
}

/** Problems with one TsunamiStatus: grades from the set, `isActive` matching the grade. */
export function tsunamiStatusViolations(status: TsunamiStatus, options: EventInvariantOptions = {}): string[] {
  const c = new Checker(options);
  const name = status.source === "p2p_quake" ? MAX_SERVICE_NAME_LENGTH : Infinity;
  c.text(status.id, "id", { nonEmpty: true, maxLength: name });
  c.oneOf(status.source, SOURCES, "source");
  c.instant(status.announcedAt, "announcedAt");
  c.instant(status.updatedAt, "updatedAt");
  c.oneOf(status.grade, TSUNAMI_GRADES, "grade");
  c.check(status.isActive === isActiveTsunamiGrade(status.grade), "isActive must match the grade");
  c.text(status.headline, "headline", { nonEmpty: true });
  c.text(status.actionMessage, "actionMessage", { nonEmpty: true });
  c.text(status.summaryText, "summaryText", { nonEmpty: true });
  if (!Array.isArray(status.targetAreas)) {
    c.problems.push("targetAreas must be a list");
  } else {
    // A bulletin whose every area is graded "None" keeps its areas; the record saying none is in force has none.
    if (status.id === NO_TSUNAMI_ID) c.check(status.targetAreas.length === 0, "the no-bulletin record has no areas");
    c.check(status.targetAreas.length <= MAX_TSUNAMI_AREAS, `targetAreas must hold ${MAX_TSUNAMI_AREAS} at most`);
    status.targetAreas.forEach((area, index) => {
      c.text(area.areaName, `targetAreas[${index}].areaName`, { nonEmpty: true, maxLength: name });
      c.oneOf(area.grade, TSUNAMI_GRADES, `targetAreas[${index}].grade`);
      c.text(area.firstWaveEta, `targetAreas[${index}].firstWaveEta`, { nullable: true, maxLength: name });
      c.number(area.maxHeightMeter, `targetAreas[${index}].maxHeightMeter`, { nullable: true, min: 0 });
      c.text(area.maxHeightText, `targetAreas[${index}].maxHeightText`, { nonEmpty: true, maxLength: name });
      c.text(area.arrivalPoint, `targetAreas[${index}].arrivalPoint`, { nullable: true, maxLength: name });
      c.text(area.arrivalEta, `targetAreas[${index}].arrivalEta`, { nullable: true, maxLength: name });
    });
  }
  return c.problems;
}

/** Throws with every problem listed when the bulletin breaks an invariant. */
export function assertTsunamiStatusInvariants(status: TsunamiStatus, options: EventInvariantOptions = {}): void {
  const c = new Checker(options);
  c.problems.push(...tsunamiStatusViolations(status, options));
  c.throwIfAny(`TsunamiStatus ${JSON.stringify(status?.id)}`, status);
}

/** Problems with one WorldEarthquake: numbers finite and in range, coordinates on the globe. */
export function worldEarthquakeViolations(quake: WorldEarthquake, options: EventInvariantOptions = {}): string[] {
  const c = new Checker(options);
  // Feed texts are bounded, figures those an earthquake can have (depth above sea level is negative).
  const fromService = quake.source === "usgs";
  const text = fromService ? MAX_SERVICE_COMMENT_LENGTH : Infinity;
  const [magnitude, depth] = fromService ? [10, 1000] : [Infinity, Infinity];
  c.text(quake.id, "id", { nonEmpty: true, maxLength: text });
  c.oneOf(quake.source, ["usgs", "manual_dummy"], "source");
  c.text(quake.eventId, "eventId", { nullable: true, maxLength: text });
  c.instant(quake.occurredAt, "occurredAt");
  c.instant(quake.updatedAt, "updatedAt");
  c.text(quake.place, "place", { nonEmpty: true, maxLength: text });
  c.text(quake.countryOrRegion, "countryOrRegion", { nullable: true, maxLength: text });
  c.number(quake.magnitude, "magnitude", { max: magnitude });
  c.number(quake.depthKm, "depthKm", { nullable: true, integer: true, min: -depth, max: depth });
  c.number(quake.latitude, "latitude", { min: -90, max: 90 });
  c.number(quake.longitude, "longitude", { min: -180, max: 180 });
  c.text(quake.officialUrl, "officialUrl", { nullable: true, maxLength: text });
  return c.problems;
}

/** Throws with every problem listed when the earthquake breaks an invariant. */
export function assertWorldEarthquakeInvariants(quake: WorldEarthquake, options: EventInvariantOptions = {}): void {
  const c = new Checker(options);
  c.problems.push(...worldEarthquakeViolations(quake, options));
  c.throwIfAny(`WorldEarthquake ${JSON.stringify(quake?.id)}`, quake);
}

// ---------------------------------------------------------------------------
// What the screen shows of a record

const MONTH = "(0[1-9]|1[0-2])";
const DAY = "(0[1-9]|[12]\\d|3[01])";
const HOUR_MINUTE = "([01]\\d|2[0-3]):[0-5]\\d";
const SHOWN_DATE_FORMS: readonly [string, (instant: IsoInstant | null | undefined) => string, RegExp][] = [
  ["formatDateTime", formatDateTime, new RegExp(`^\\d{4}/${MONTH}/${DAY} ${HOUR_MINUTE}:[0-5]\\d$`)],
  ["formatDateMinute", formatDateMinute, new RegExp(`^\\d{4}/${MONTH}/${DAY} ${HOUR_MINUTE}$`)],
  ["formatMonthDayTime", formatMonthDayTime, new RegExp(`^${MONTH}/${DAY} ${HOUR_MINUTE}$`)],
  ["formatMonthDay", formatMonthDay, new RegExp(`^${MONTH}/${DAY}$`)],
  ["formatClockTime", formatClockTime, new RegExp(`^${HOUR_MINUTE}$`)],
];
const SHOWN_MAGNITUDE = /^M-?\d+\.\d$/;
const SHOWN_DEPTH = /^-?\d+(\.\d+)?km$/;
const SHOWN_REPORT = /^(第[一二三四五六七八九十]報|第\d+報|最終報)$/;

function shownProblems(c: Checker, shown: string, form: RegExp, what: string): void {
  c.check(shown === MISSING_TEXT || form.test(shown), `${what} shows ${JSON.stringify(shown)}`);
}

function shownInstantProblems(c: Checker, instants: Record<string, IsoInstant | null | undefined>): void {
  for (const [field, instant] of Object.entries(instants)) {
    for (const [name, format, form] of SHOWN_DATE_FORMS) shownProblems(c, format(instant), form, `${name}(${field})`);
  }
}

/**
 * Problems with what the screen shows of a record: every date well formed or
 * "---", every figure a plain number or "---".
 */
export function shownEventTextViolations(event: EarthquakeEvent): string[] {
  const c = new Checker();
  const { occurredAt, displayOccurredAt, announcedAt, updatedAt, receivedAt } = event;
  shownInstantProblems(c, { occurredAt, displayOccurredAt, announcedAt, updatedAt, receivedAt });
  shownProblems(c, formatMagnitude(event.magnitude), SHOWN_MAGNITUDE, "formatMagnitude");
  shownProblems(c, formatDepth(event.depthKm), SHOWN_DEPTH, "formatDepth");
  c.check(SHOWN_REPORT.test(reportLabel(event)), `reportLabel shows ${JSON.stringify(reportLabel(event))}`);
  return c.problems;
}

/** The same for a bulletin's dates. */
export function shownTsunamiTextViolations(status: TsunamiStatus): string[] {
  const c = new Checker();
  shownInstantProblems(c, { announcedAt: status.announcedAt, updatedAt: status.updatedAt });
  return c.problems;
}

/** The same for an overseas earthquake. */
export function shownWorldTextViolations(quake: WorldEarthquake): string[] {
  const c = new Checker();
  shownInstantProblems(c, { occurredAt: quake.occurredAt, updatedAt: quake.updatedAt });
  shownProblems(c, formatMagnitude(quake.magnitude), SHOWN_MAGNITUDE, "formatMagnitude");
  shownProblems(c, formatDepth(quake.depthKm), SHOWN_DEPTH, "formatDepth");
  return c.problems;
}

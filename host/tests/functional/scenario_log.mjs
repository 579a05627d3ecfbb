// Checks the test log one startup scenario wrote in the real application:
//   node scenario_log.mjs SCENARIO FILE
// Every line, in order: the format of the log, the kinds and key fields of the
// scenario's own lines, and the records forwarded from the page's hooks.
// Prints the summary line; exits 1 with the reason on the first fault.
import { readFileSync } from "node:fs";

const [scenario, file] = process.argv.slice(2);

function fail(message) {
  console.error(`FAIL: ${scenario}: ${message}`);
  process.exit(1);
}
function check(condition, message) {
  if (!condition) fail(message);
}
function same(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  check(a === e, `${what}: expected ${e}, got ${a}`);
}

// ---- the format: JSON Lines, LF only, loggedAt first, then scenario and step
const text = readFileSync(file, "utf8");
check(text.endsWith("\n"), "the log does not end with a line feed");
check(!text.includes("\r"), "the log holds a carriage return");
const lines = text
  .slice(0, -1)
  .split("\n")
  .map((line, index) => {
    let record;
    try {
      record = JSON.parse(line);
    } catch {
      fail(`line ${index + 1} is not JSON: ${line}`);
    }
    check(record !== null && typeof record === "object" && !Array.isArray(record), `line ${index + 1} is no object`);
    same(Object.keys(record).slice(0, 3), ["loggedAt", "scenario", "step"], `keys of line ${index + 1}`);
    check(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/.test(record.loggedAt), `loggedAt of line ${index + 1}`);
    same(record.scenario, scenario, `scenario of line ${index + 1}`);
    return record;
  });
const stamps = lines.map((line) => Date.parse(line.loggedAt));
check(
  stamps.every((stamp, i) => i === 0 || stamp >= stamps[i - 1]),
  "loggedAt goes backwards",
);

const steps = lines.map((line) => line.step);
const at = (step) => steps.indexOf(step);
const only = (step) => {
  const found = lines.filter((line) => line.step === step);
  same(found.length, 1, `number of "${step}" lines`);
  return found[0];
};
/** The scenario's own steps appear once each, in this order, and the last one ends the log. */
function ownSteps(expected) {
  const positions = expected.map((step) => (only(step), at(step)));
  check(
    positions.every((position, i) => i === 0 || position > positions[i - 1]),
    `own steps out of order: ${steps.join(" ")}`,
  );
  same(steps.at(-1), expected.at(-1), "last step");
}
/** A forwarded record keeps its own stage right after the step. */
function forwarded(line, stepIsStage) {
  same(Object.keys(line)[3], "stage", `key after step in ${line.step}`);
  if (stepIsStage) same(line.step, line.stage, "step of a forwarded realtime record");
}
const between = (from, to) => lines.slice(at(from) + 1, at(to));
const pick = (line, keys) => Object.fromEntries(keys.map((key) => [key, line[key]]));

// The road of one socket item through the feed and the controller.
const SOCKET_ROAD = [
  "p2pquake-ws-raw-code",
  "realtime-ws-received",
  "realtime-normalized",
  "realtime-state-reflected",
  "realtime-notification-evaluated",
];
function socketRoad(slice, judgmentStep, what) {
  const road = slice.filter((line) => SOCKET_ROAD.includes(line.step)).map((line) => line.step);
  same(road, SOCKET_ROAD, `socket road of ${what}`);
  for (const line of slice.filter((l) => SOCKET_ROAD.includes(l.step))) forwarded(line, true);
  const judgments = slice.filter((line) => line.step === judgmentStep);
  check(judgments.length >= 1, `no ${judgmentStep} for ${what}`);
  for (const line of judgments) forwarded(line, false);
  return judgments;
}

let summary;
switch (scenario) {
  case "tsunami-sound-guards": {
    same(steps, Array(8).fill("sound-guard"), "steps");
    const clip = (grade) => `${grade.replaceAll("_", "-")}.mp3`;
    // caseId, expectedDispatch, candidateExists, tsunamiLevel, tsunamiIsActive, tsunamiIsCleared, selectedSound, selectedCharacterVoice, reason
    const expected = [
      ["A", true, true, null, null, false, "earthquake-early-warning.mp3", "intensity4OrMore", "blocked-tsunami-preset-for-non-tsunami"],
      ["B", false, false, "none", false, false, "none", null, "no-candidate"],
      ["C", false, false, "forecast", false, false, "none", null, "no-candidate"],
      ["D", true, true, "tsunami_advisory", true, false, clip("tsunami_advisory"), "tsunamiAdvisory", "active-tsunami-alert"],
      ["E", true, true, "tsunami_warning", true, false, clip("tsunami_warning"), "tsunamiWarning", "active-tsunami-alert"],
      ["F", true, true, "major_tsunami_warning", true, false, clip("major_tsunami_warning"), "majorTsunamiWarning", "active-tsunami-alert"],
      ["G", false, false, "cleared", false, true, "none", null, "no-candidate"],
      ["H", false, true, "tsunami_advisory", true, false, "none", null, "initial-history-baseline"],
    ];
    const keys = [
      "caseId",
      "expectedDispatch",
      "candidateExists",
      "tsunamiLevel",
      "tsunamiIsActive",
      "tsunamiIsCleared",
      "selectedSound",
      "selectedCharacterVoice",
      "reason",
    ];
    lines.forEach((line, i) => {
      same(Object.keys(line), ["loggedAt", "scenario", "step", "caseId", "label", "expectedDispatch", "candidateExists", "notificationKind", "eventId", "source", ...keys.slice(3)], `keys of case ${i}`);
      same(keys.map((key) => line[key]), expected[i], `case ${expected[i][0]}`);
      // A dispatch is expected exactly where a candidate would sound.
      if (line.caseId !== "H") same(line.candidateExists, line.expectedDispatch, `case ${line.caseId} candidate`);
    });
    same(pick(lines[0], ["notificationKind", "eventId"]), { notificationKind: "earthquake", eventId: "test-yamanashi-east-fujigoko-followup" }, "case A");
    same(pick(lines[5], ["notificationKind", "eventId", "source"]), { notificationKind: "tsunami", eventId: "test-tsunami-sound-F", source: "manual_dummy" }, "case F");
    same(pick(lines[7], ["eventId", "source"]), { eventId: "initial-history-tsunami", source: "p2p_quake" }, "case H");
    summary = `${lines.length} cases`;
    break;
  }

  case "realtime-route": {
    ownSteps(["realtime-route-initial-injected", "realtime-route-followup-injected", "realtime-route-summary"]);
    const injected = ["eventId", "code", "serial", "maxScale", "magnitude"];
    same(pick(only("realtime-route-initial-injected"), injected), { eventId: "test-realtime-route-followup", code: 556, serial: "1", maxScale: 30, magnitude: 3.1 }, "initial item");
    same(pick(only("realtime-route-followup-injected"), injected), { eventId: "test-realtime-route-followup", code: 556, serial: "2", maxScale: 50, magnitude: 5.6 }, "follow-up item");
    const first = socketRoad(lines.slice(0, at("realtime-route-initial-injected")), "realtime-notification-judgment", "the initial item");
    same(first.map((line) => line.stage), ["dispatch"], "judgment of the initial item");
    only("realtime-notification-dispatched");
    const second = socketRoad(between("realtime-route-initial-injected", "realtime-route-followup-injected"), "realtime-notification-judgment", "the follow-up");
    check(second.every((line) => line.stage !== "dispatch"), "the follow-up was dispatched again");
    // The screen showed the marker earthquake: its detail and map reflections.
    for (const stage of ["realtime-detail-reflected", "realtime-map-reflected"]) {
      const reflected = lines.filter((line) => line.step === stage);
      check(reflected.length >= 1, `no ${stage} line`);
      for (const line of reflected) {
        forwarded(line, true);
        same(line.eventId, "test-realtime-route-followup", `${stage} event`);
        same(line.feedDelivery, "websocket", `${stage} delivery`);
      }
    }
    summary = only("realtime-route-summary");
    same(Object.keys(summary).slice(3), ["stage", "notificationJudgmentDispatchCount", "notificationCount", "doubleNotification"], "summary keys");
    same(pick(summary, ["stage", "notificationJudgmentDispatchCount", "notificationCount", "doubleNotification"]), { stage: "realtime-route-summary", notificationJudgmentDispatchCount: 1, notificationCount: 1, doubleNotification: false }, "summary");
    break;
  }

  case "p2p-userquake-route": {
    ownSteps(["p2p-userquake-561-injected", "p2p-userquake-9611-injected", "p2p-userquake-551-injected", "p2p-userquake-summary"]);
    same(pick(only("p2p-userquake-561-injected"), ["code", "area"]), { code: 561, area: 250 }, "561 line");
    same(pick(only("p2p-userquake-9611-injected"), ["code", "count", "confidence"]), { code: 9611, count: 5, confidence: 0.98052 }, "9611 line");
    same(pick(only("p2p-userquake-551-injected"), ["code", "mergedWithinMs"]), { code: 551, mergedWithinMs: 300000 }, "551 line");
    // A single peer detection is not announced; the evaluation over the threshold is.
    const detection = socketRoad(lines.slice(0, at("p2p-userquake-561-injected")), "p2p-userquake-notification-judgment", "the 561 item");
    same(detection.map((line) => [line.code, line.stage]), [[561, "no-dispatch"]], "judgment of the 561 item");
    const evaluation = socketRoad(between("p2p-userquake-561-injected", "p2p-userquake-9611-injected"), "p2p-userquake-notification-judgment", "the 9611 item");
    same(evaluation.map((line) => [line.code, line.stage]), [[9611, "dispatch"]], "judgment of the 9611 item");
    check(
      lines.filter((line) => line.step === "p2p-userquake-notification-judgment").every((line) => line.code !== 551),
      "a judgment about the JMA report itself was forwarded",
    );
    const raw551 = between("p2p-userquake-9611-injected", "p2p-userquake-551-injected").filter((line) => line.step === "p2pquake-ws-raw-code");
    same(raw551.map((line) => line.code), [551], "raw line of the 551 item");
    summary = only("p2p-userquake-summary");
    same(Object.keys(summary).slice(3), ["stage", "notificationJudgmentDispatchCount", "notificationCount", "doubleNotification", "reportNotificationCount", "testStartedKey"], "summary keys");
    // The JMA report joining the announced evaluation brings no second peer notice; it is announced as a report.
    same(pick(summary, ["stage", "notificationJudgmentDispatchCount", "notificationCount", "doubleNotification", "reportNotificationCount", "testStartedKey"]), { stage: "p2p-userquake-summary", notificationJudgmentDispatchCount: 2, notificationCount: 1, doubleNotification: false, reportNotificationCount: 1, testStartedKey: "test-p2p-userquake-started" }, "summary");
    break;
  }

  case "yamanashi-followup": {
    ownSteps(["initial-unknown", "followup-hypocenter", "dictionary-fallback", "notification-summary"]);
    const placement = ["eventId", "trackingKey", "place", "inputLatitude", "inputLongitude", "zoomSource", "willZoom"];
    const followupId = "test-yamanashi-east-fujigoko-followup";
    const dictionaryId = "test-yamanashi-east-fujigoko-dictionary";
    same(pick(only("initial-unknown"), [...placement, "zoomLatitude"]), { eventId: followupId, trackingKey: followupId, place: "震源調査中", inputLatitude: -200, inputLongitude: -200, zoomSource: "none", willZoom: false, zoomLatitude: null }, "initial placement");
    same(pick(only("followup-hypocenter"), [...placement, "zoomLatitude", "zoomLongitude"]), { eventId: followupId, trackingKey: followupId, place: "山梨県東部・富士五湖", inputLatitude: 35.6, inputLongitude: 139, zoomSource: "hypocenter", willZoom: true, zoomLatitude: 35.6, zoomLongitude: 139 }, "follow-up placement");
    same(pick(only("dictionary-fallback"), placement), { eventId: dictionaryId, trackingKey: dictionaryId, place: "山梨県東部・富士五湖", inputLatitude: null, inputLongitude: null, zoomSource: "epicenterDictionary", willZoom: true }, "dictionary placement");
    const judgments = lines.filter((line) => line.step === "notification-judgment");
    for (const line of judgments) forwarded(line, false);
    same(
      judgments.map((line) => line.trackingKey),
      [followupId, followupId, dictionaryId],
      "judgments forwarded, one per step",
    );
    same(judgments.map((line) => line.stage), ["dispatch", "dispatch", "dispatch"], "judgment stages");
    summary = only("notification-summary");
    same(Object.keys(summary).slice(3), ["followupNotificationCount", "dictionaryNotificationCount", "followupDoubleNotification"], "summary keys");
    // The summary waits for the announcements still playing, so the counts are whole. The
    // follow-up is announced twice by design: first for its intensity with the place still
    // under investigation, then again when the place is named (two reports, two notices).
    same(pick(summary, ["followupNotificationCount", "dictionaryNotificationCount", "followupDoubleNotification"]), { followupNotificationCount: 2, dictionaryNotificationCount: 1, followupDoubleNotification: true }, "summary");
    break;
  }

  default:
    fail("no such scenario");
}

console.log(`${scenario}: ${lines.length} lines ok; ${typeof summary === "string" ? summary : JSON.stringify(summary)}`);

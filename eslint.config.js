// Dependency rules that hold the page's seams: product code never reaches into
// test support, pure modules (records, wording, normalisers, merge, rules,
// geo) touch neither React, the DOM, the network nor the host, the shared
// vocabulary in ui/model depends on nothing above it, and the arrows between
// the log, the feeds and alerting, and the built-in scenarios point one way:
// ui/logging (what the program writes about itself) sits on the model alone,
// ui/scenarios sits above the feeds and alerting, and nothing below reaches up.
import tseslint from "typescript-eslint";

const TEST_FILES = ["ui/**/*.test.ts", "ui/**/*.test.tsx"];

const PURE_MODULES = [
  "ui/model/**/*.ts",
  "ui/geo/**/*.ts",
  "ui/feeds/p2pquakeNormalize.ts",
  "ui/feeds/p2pAreaCodes.ts",
  "ui/feeds/mergeEvents.ts",
  "ui/feeds/feedStatus.ts",
  "ui/feeds/feedSchedule.ts",
  "ui/feeds/tsunamiNormalize.ts",
  "ui/feeds/tsunamiFeedStatus.ts",
  "ui/feeds/worldNormalize.ts",
  "ui/feeds/worldFeedStatus.ts",
  "ui/screens/autoSelection.ts",
  "ui/screens/magnitudeFlash.ts",
  "ui/screens/shownData.ts",
  "ui/screens/tickerHolds.ts",
  "ui/screens/tsunamiDisplay.ts",
  "ui/screens/tsunamiAlertRules.ts",
  "ui/screens/worldDisplay.ts",
  "ui/screens/systemStatusRows.ts",
  "ui/map/coastLines.ts",
  "ui/map/markerFreshness.ts",
  "ui/map/worldLand.ts",
  "ui/map/coastlinePack.ts",
  "ui/alerting/notificationCandidate.ts",
  "ui/alerting/alertTexts.ts",
  "ui/alerting/alertRules.ts",
  "ui/alerting/playbackResult.ts",
  "ui/alerting/tonePatterns.ts",
  "ui/alerting/beepWav.ts",
  "ui/alerting/soundRules.ts",
  "ui/alerting/dedupeStore.ts",
  "ui/alerting/notificationHistory.ts",
  "ui/alerting/notificationSound.ts",
  "ui/alerting/alertJudgment.ts",
  "ui/alerting/regionVoices.ts",
  "ui/scenarios/scenarioRecords.ts",
];

const testSupport = {
  patterns: [
    { group: ["**/tests/**", "**/testing/**"], message: "Product code must not use test support." },
    {
      group: ["vitest", "@testing-library/*", "fast-check", "playwright-core", "jsdom", "ws", "node:*"],
      message: "Product code runs in the web view: no test libraries or Node modules.",
    },
  ],
};

const impure = [
  { group: ["react", "react/*", "react-dom", "react-dom/*"], message: "Pure modules do not use React." },
  { group: ["leaflet", "react-leaflet"], message: "Pure modules do not use the map engine." },
  {
    group: ["**/bridge/*", "**/logging/testLog", "**/scenarios/*", "**/screens/*", "**/map/*", "**/components/*"],
    message: "Pure modules do not reach the host, the built-in scenarios or views.",
  },
];

const aboveModel = [
  {
    group: ["../geo/*", "../feeds/*", "../settings/*", "../demo/*", "../alerting/*"],
    message: "ui/model is the shared vocabulary and depends on nothing above it.",
  },
];

// The log is written to from everywhere, so it takes plain values and reaches
// nothing but the model and the host's channel (the test log goes through it).
const aboveLogging = [
  {
    group: ["react", "react/*", "react-dom", "react-dom/*", "leaflet", "react-leaflet"],
    message: "The log draws nothing.",
  },
  {
    group: ["../*/**", "!../model/**", "!../bridge/host"],
    message:
      "ui/logging takes plain values: it imports only the model and the host bridge, never the feeds, alerting or anything above.",
  },
];

// The built-in scenarios and the 3.11 reproduction drive the feeds and alerting
// from above; nothing below them (nor the log) may call back up into them.
const intoScenarios = [
  { group: ["**/scenarios/*"], message: "The built-in scenarios sit above the feeds, alerting and the log." },
];
const BELOW_SCENARIOS = [
  "ui/model/**/*.ts",
  "ui/geo/**/*.ts",
  "ui/bridge/**/*.ts",
  "ui/settings/**/*.ts",
  "ui/feeds/**/*.ts",
  "ui/alerting/**/*.ts",
  "ui/logging/**/*.ts",
  "ui/map/**/*.{ts,tsx}",
  "ui/components/**/*.{ts,tsx}",
  "ui/demo/**/*.ts",
];

const effectGlobals = ["fetch", "WebSocket", "XMLHttpRequest", "document", "window", "localStorage", "navigator"].map(
  (name) => ({ name, message: "Pure modules do no network, DOM or storage work." }),
);

export default [
  { ignores: ["build/**", "node_modules/**"] },
  {
    files: ["ui/**/*.ts", "ui/**/*.tsx"],
    languageOptions: { parser: tseslint.parser, ecmaVersion: "latest", sourceType: "module" },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: { "no-restricted-imports": ["error", testSupport] },
  },
  {
    files: PURE_MODULES,
    ignores: TEST_FILES,
    rules: {
      "no-restricted-imports": ["error", { patterns: [...testSupport.patterns, ...impure] }],
      "no-restricted-globals": ["error", ...effectGlobals],
    },
  },
  {
    files: ["ui/model/**/*.ts"],
    ignores: TEST_FILES,
    rules: {
      "no-restricted-imports": ["error", { patterns: [...testSupport.patterns, ...impure, ...aboveModel] }],
    },
  },
  {
    files: BELOW_SCENARIOS,
    ignores: [...TEST_FILES, ...PURE_MODULES],
    rules: { "no-restricted-imports": ["error", { patterns: [...testSupport.patterns, ...intoScenarios] }] },
  },
  {
    files: ["ui/logging/**/*.ts"],
    ignores: TEST_FILES,
    rules: {
      "no-restricted-imports": ["error", { patterns: [...testSupport.patterns, ...aboveLogging, ...intoScenarios] }],
    },
  },
  // Tests may use anything.
  { files: TEST_FILES, rules: { "no-restricted-imports": "off" } },
];

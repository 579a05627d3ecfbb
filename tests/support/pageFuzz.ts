// Mutated real service data and one pass of it through the page's pure
// functions: the P2PQuake and tsunami normalisers, the merge, the settings
// reader, the USGS parser and the alert rules, with the record invariants and
// the shown texts checked after each step. The unit property test runs a few
// hundred cases with a fixed seed; bench/page-fuzz.mjs runs a million items.
import fc from "fast-check";
import { readdirSync } from "node:fs";
import { buildNotificationCandidates } from "../../ui/alerting/alertRules";
import type { NotificationCandidate } from "../../ui/alerting/notificationCandidate";
import { mergeEarthquakeLists } from "../../ui/feeds/mergeEvents";
import { normalizeP2PQuakeItems, topAreaConfidence, type P2PQuakeItem } from "../../ui/feeds/p2pquakeNormalize";
import { normalizeTsunamiItems } from "../../ui/feeds/tsunamiNormalize";
import { parseUsgsFeed } from "../../ui/feeds/worldNormalize";
import type { EarthquakeEvent, FeedDelivery, TsunamiStatus, WorldEarthquake } from "../../ui/model/records";
import { defaultSettings, normalizeSettings } from "../../ui/settings/settings";
import { fixturePath, listJsonFixtures, readJsonFixture } from "../fixtures/fixtures.mjs";
import {
  earthquakeListViolations,
  eventInvariantViolations,
  identityProblems,
  shownEventTextViolations,
  shownTsunamiTextViolations,
  shownWorldTextViolations,
  tsunamiStatusViolations,
  worldEarthquakeViolations,
} from "./eventInvariants";

type Loose = Record<string, unknown>;

// ---------------------------------------------------------------------------
// Seeds: the recorded items, and shapes the recordings lack

const recorded: P2PQuakeItem[] = listJsonFixtures("p2pquake").flatMap((name) =>
  readJsonFixture<P2PQuakeItem[]>("p2pquake", name),
);

const synthetic: P2PQuakeItem[] = [
  { code: 556, cancelled: true, issue: { serial: "9", eventId: "e" }, earthquake: { originTime: "2024/1/2 3:04" } },
  {
    code: 9611,
    area: 250,
    count: 3,
    confidence: 0.7,
    area_confidences: { "250": { count: 3, confidence: 0.7, display: "A" } },
  },
  { code: 554 },
];

/** Every recorded item, grouped by code so that one code is as likely as another. */
const seedGroups: P2PQuakeItem[][] = [...new Set([...recorded, ...synthetic].map((item) => item.code))].map((code) =>
  [...recorded, ...synthetic].filter((item) => item.code === code),
);

const usgsFeatures: Loose[] = readdirSync(fixturePath("usgs"))
  .filter((name) => name.endsWith(".geojson"))
  .flatMap((name) => readJsonFixture<{ features: Loose[] }>("usgs", name).features);

/** Every path a value uses (list elements beyond the third add nothing). */
function collectPaths(value: unknown, prefix: string[] = [], into: string[][] = []): string[][] {
  if (typeof value !== "object" || value === null) return into;
  const entries = Array.isArray(value)
    ? value.slice(0, 3).map((v, i) => [String(i), v] as const)
    : Object.entries(value);
  for (const [key, inner] of entries) {
    const path = [...prefix, key];
    into.push(path);
    collectPaths(inner, path, into);
  }
  return into;
}

// Fields the recordings never carry, and places an attacker would pick.
const EXTRA_ITEM_PATHS = [
  ["timestamp", "register"],
  ["comments", "freeFormComment"],
  ["earthquake", "hypocenter", "reduceName"],
  ["earthquake", "condition"],
  ["issue", "serial"],
  ["test"],
  ["area"],
  ["started_at"],
  ["updated_at"],
  ["area_confidences", "250"],
  ["area_confidences", "901", "count"],
  ["areas", "0", "maxHeight", "value"],
  ["areas", "0", "firstHeight", "condition"],
];

const pathCache = new WeakMap<object, string[][]>();
function pathsOf(seed: object, extra: string[][]): string[][] {
  let paths = pathCache.get(seed);
  if (!paths) {
    paths = [...collectPaths(seed), ...extra];
    pathCache.set(seed, paths);
  }
  return paths;
}

// ---------------------------------------------------------------------------
// Values and mutations

const DELETE = Symbol("delete");
const HUGE_TEXT = "震".repeat(100_000) + " \t\n".repeat(1_000);

function nested(depth: number): unknown {
  let value: unknown = { name: "深い" };
  for (let i = 0; i < depth; i += 1) value = i % 2 === 0 ? [value] : { hypocenter: value };
  return value;
}

const serviceDate = fc
  .tuple(
    fc.integer({ min: 0, max: 9999 }),
    fc.integer({ min: 0, max: 99 }),
    fc.integer({ min: 0, max: 99 }),
    fc.integer({ min: 0, max: 99 }),
    fc.integer({ min: 0, max: 99 }),
    fc.integer({ min: 0, max: 99 }),
    fc.option(fc.integer({ min: 0, max: 9999 })),
  )
  .map(
    ([y, mo, d, h, mi, s, ms]) =>
      `${String(y).padStart(4, "0")}/${mo}/${d} ${h}:${mi}:${s}${ms === null ? "" : `.${ms}`}`,
  );

/** Type swaps, nulls, huge, negative and tiny numbers, number-like and long texts, deep nesting. */
export const weirdValue: fc.Arbitrary<unknown> = fc.oneof(
  fc.constant(DELETE),
  fc.constant(null),
  fc.boolean(),
  fc.constantFrom(-1, -200, 0, -0, 10, 45, 46, 99, 900, 901, 250, 1e308, -1e308, 2e307, 1e21, 1e-7, 5e-324),
  fc.constantFrom(Number.MAX_SAFE_INTEGER, 2 ** 31, 0.5, 1.5, 91, -90.5, 180.5, NaN, Infinity, -Infinity),
  fc.double(),
  fc.integer(),
  fc.string(),
  fc.constantFrom("", " ", "\u3000", "2024/13/45 99:99", "2024-02-30T00:00:00Z", "2024-01-01T00:00:00+14:00"),
  fc.constantFrom("+275760-09-13T00:00:00.000Z", "-000001-01-01T00:00:00Z", "0000/01/01 00:00", "Foreign"),
  fc.constantFrom("None", "Watch", "Warning", "MajorWarning", "Checking", "震源調査中", "toString", "__proto__"),
  fc.constantFrom("0", "-3", "2.5", "1e3", "1e21", "NaN", "-NaN", "Infinity", "0x10", " 7 ", "999", "1000"),
  fc.constant(HUGE_TEXT),
  fc.constant("𩸽".repeat(5_000)),
  serviceDate,
  fc.constantFrom(551, 552, 554, 555, 556, 561, 9611),
  fc.constant({ hypocenter: null, issue: { type: null }, earthquake: [null] }),
  fc.constant([null, [null], { scaleTo: null }]),
  fc.constant(Array.from({ length: 5_000 }, (_, i) => ({ scaleFrom: (i % 8) * 10, scaleTo: 99, name: `域${i}` }))),
  fc.constant(Object.fromEntries(Array.from({ length: 3_000 }, (_, i) => [String(i), { count: i % 7 }]))),
  fc.constantFrom(nested(50), nested(500)),
  fc.constant(JSON.parse('{"__proto__": {"code": 551, "count": 99}, "constructor": {"prototype": {"x": 1}}}')),
  fc.array(fc.anything({ maxDepth: 2 }), { maxLength: 3 }),
  fc.dictionary(fc.string({ maxLength: 4 }), fc.anything({ maxDepth: 1 }), { maxKeys: 3 }),
);

type Mutation = (target: Loose) => void;

/** Sets an own property, even for "__proto__", as JSON.parse makes it. */
function define(node: Loose, key: string, value: unknown): void {
  if (key === "__proto__")
    Object.defineProperty(node, key, { value, enumerable: true, writable: true, configurable: true });
  else node[key] = value;
}

/**
 * The object holding the last key of a path. Objects on the way are copied,
 * as the seeds and the odd values above are shared between cases, or made
 * when missing; so a mutation never writes to anything but its own copies.
 */
function parentOf(target: Loose, path: string[]): Loose {
  let node = target;
  for (const key of path.slice(0, -1)) {
    const next = Object.prototype.hasOwnProperty.call(node, key) ? node[key] : undefined;
    const copy = typeof next !== "object" || next === null ? {} : Array.isArray(next) ? [...next] : { ...next };
    define(node, key, copy);
    node = copy as Loose;
  }
  return node;
}

function setValue(path: string[], value: unknown): Mutation {
  return (target) => {
    const node = parentOf(target, path);
    const last = path[path.length - 1];
    // JSON gives a list elements only, never named keys.
    if (Array.isArray(node) && !/^\d+$/.test(last)) return;
    if (value === DELETE) delete node[last];
    else define(node, last, value);
  };
}

/** Duplicates or reorders the elements of the list at a path, when there is one. */
function rearrange(path: string[], how: "duplicate" | "reverse" | "rotate"): Mutation {
  return (target) => {
    const node = parentOf(target, path);
    const last = path[path.length - 1];
    const list = node[last];
    if (!Array.isArray(list)) return;
    if (how === "duplicate") node[last] = [...list, ...list];
    else if (how === "reverse") node[last] = [...list].reverse();
    else node[last] = [...list.slice(1), ...list.slice(0, 1)];
  };
}

function mutation(paths: string[][]): fc.Arbitrary<Mutation> {
  const path = fc.constantFrom(...paths);
  return fc.oneof(
    { weight: 8, arbitrary: fc.tuple(path, weirdValue).map(([p, value]) => setValue(p, value)) },
    {
      weight: 1,
      arbitrary: fc
        .tuple(path, fc.constantFrom("duplicate" as const, "reverse" as const, "rotate" as const))
        .map(([p, how]) => rearrange(p, how)),
    },
    {
      weight: 1,
      arbitrary: fc
        .tuple(path, fc.constantFrom("__proto__", "constructor", "toString", "hasOwnProperty"), weirdValue)
        .map(([p, key, value]) => setValue([...p.slice(0, -1), key], value)),
    },
  );
}

function mutated(seed: fc.Arbitrary<Loose>, extraPaths: string[][]): fc.Arbitrary<Loose> {
  return seed.chain((item) =>
    fc.array(mutation(pathsOf(item, extraPaths)), { minLength: 1, maxLength: 6 }).map((mutations) => {
      // Shallow: each mutation copies the objects on its own path.
      const copy = { ...item };
      for (const apply of mutations) apply(copy);
      return copy;
    }),
  );
}

const itemSeed = fc.constantFrom(...seedGroups).chain((group) => fc.constantFrom(...group)) as fc.Arbitrary<Loose>;

/** A real item, mostly mutated, sometimes as recorded, sometimes a bare odd value. */
export const serviceItem: fc.Arbitrary<unknown> = fc.oneof(
  { weight: 12, arbitrary: mutated(itemSeed, EXTRA_ITEM_PATHS) },
  { weight: 1, arbitrary: itemSeed },
  { weight: 1, arbitrary: weirdValue },
);

/** What one history page or socket frame may hold: items, sometimes repeated or reordered. */
export const itemBatch: fc.Arbitrary<unknown[]> = fc
  .tuple(fc.array(serviceItem, { minLength: 1, maxLength: 6 }), fc.constantFrom("as sent", "repeated", "reversed"))
  .map(([items, how]) =>
    how === "repeated" ? [...items, ...items] : how === "reversed" ? [...items].reverse() : items,
  );

const usgsFeed: fc.Arbitrary<unknown> = fc
  .array(
    fc.oneof(
      { weight: 6, arbitrary: mutated(fc.constantFrom(...usgsFeatures), []) },
      { weight: 1, arbitrary: fc.constantFrom(...usgsFeatures) },
    ),
    { maxLength: 4 },
  )
  .map((features) => ({ type: "FeatureCollection", features }));

const storedSettings: fc.Arbitrary<unknown> = mutated(
  fc.constant({
    ...defaultSettings(),
    display: {
      ...defaultSettings().display,
      homeLocation: { id: "user-home", label: "自宅", address: null, latitude: 35.68, longitude: 139.77 },
    },
  } as unknown as Loose),
  [],
);

export interface FuzzDelivery {
  items: unknown[];
  feedDelivery: FeedDelivery;
  /** The same page again, as a refill brings it. */
  repeat: boolean;
}

export interface FuzzCase {
  deliveries: FuzzDelivery[];
  now: number;
  settings: unknown;
  usgs: unknown;
}

export const fuzzCase: fc.Arbitrary<FuzzCase> = fc.record({
  deliveries: fc.array(
    fc.record({
      items: itemBatch,
      feedDelivery: fc.constantFrom<FeedDelivery>("history", "websocket"),
      repeat: fc.boolean(),
    }),
    { minLength: 1, maxLength: 5 },
  ),
  now: fc.integer({ min: 0, max: 4_102_444_800_000 }),
  settings: storedSettings,
  usgs: usgsFeed,
});

// ---------------------------------------------------------------------------
// One pass and its checks

export const FUZZ_STEPS = ["p2pquake", "tsunami", "merge", "settings", "usgs", "alert rules"] as const;
export type FuzzStep = (typeof FUZZ_STEPS)[number];

export interface FuzzProblem {
  step: FuzzStep;
  kind: "exception" | "violation";
  text: string;
}

/** What a pass did, for the printed counts. */
export interface FuzzTally {
  items: number;
  records: number;
  listRecords: number;
  tsunamiBulletins: number;
  worldRecords: number;
  candidates: number;
}

// The service's impossible dates are copied by design (and then shown as "---"),
// so only the instant form is required of the records.
const FUZZ_INVARIANTS = { parseableInstants: false };

/** The value with everything in it frozen, so a step that writes to its input throws. */
export function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    Object.values(value).forEach(deepFreeze);
  }
  return value;
}

const SEVERITIES = new Set(["info", "warning", "danger", "critical"]);
const KINDS = new Set(["earthquake", "tsunami", "world_earthquake", "vibration"]);
// What only code can write: a number gone wrong or a value printed whole.
const CODE_MADE_NONSENSE =
  /\[object |M(?:NaN|-?Infinity)|(?:NaN|Infinity)km|\d[eE][+-]?\d+(?:km|報)|第(?:NaN|Infinity)/;
const LONGEST_CANDIDATE_TEXT = 5_000;

function candidateViolations(candidate: NotificationCandidate): string[] {
  const problems: string[] = [];
  const check = (ok: boolean, problem: string) => {
    if (!ok) problems.push(`candidate ${candidate.id}: ${problem}`);
  };
  check(typeof candidate.id === "string" && candidate.id !== "", "id must be non-empty text");
  check(typeof candidate.dedupeKey === "string" && candidate.dedupeKey !== "", "dedupeKey must be non-empty text");
  check(KINDS.has(candidate.type), `type ${candidate.type}`);
  check(SEVERITIES.has(candidate.severity), `severity ${candidate.severity}`);
  check(typeof candidate.occurredAt === "string", "occurredAt must be text");
  const level = candidate.soundTarget?.vibrationLevel;
  check(level === undefined || (level >= 0 && level <= 5000), `vibration level ${level}`);
  for (const [field, text] of Object.entries({
    title: candidate.title,
    body: candidate.body,
    speechText: candidate.speechText ?? "",
  })) {
    check(typeof text === "string", `${field} must be text`);
    if (typeof text !== "string") continue;
    check(text.length <= LONGEST_CANDIDATE_TEXT, `${field} has ${text.length} characters`);
    check(!CODE_MADE_NONSENSE.test(text), `${field} shows ${JSON.stringify(text.match(CODE_MADE_NONSENSE)?.[0])}`);
  }
  return problems;
}

function stamped(records: readonly EarthquakeEvent[], feedDelivery: FeedDelivery, now: number): EarthquakeEvent[] {
  const receivedAt = new Date(now).toISOString();
  return records.map((record) => ({ ...record, feedDelivery, receivedAt, normalizedAt: receivedAt }));
}

/**
 * Runs one case through every step and returns what went wrong, each problem
 * under its step. A step that throws ends the steps that need its result.
 */
export function runFuzzCase(fuzz: FuzzCase, tally?: FuzzTally): FuzzProblem[] {
  const problems: FuzzProblem[] = [];
  const violations = (step: FuzzStep, texts: string[]) =>
    problems.push(...texts.map((text) => ({ step, kind: "violation" as const, text })));
  const attempt = <T>(step: FuzzStep, run: () => T): T | undefined => {
    try {
      return run();
    } catch (error) {
      problems.push({
        step,
        kind: "exception",
        text: error instanceof Error ? (error.stack ?? error.message) : String(error),
      });
      return undefined;
    }
  };

  const settings = attempt("settings", () => normalizeSettings(fuzz.settings));
  const home = settings?.display.homeLocation;
  if (home) {
    const onGlobe = Math.abs(home.latitude) <= 90 && Math.abs(home.longitude) <= 180;
    if (!onGlobe) violations("settings", [`home point off the globe: ${home.latitude}, ${home.longitude}`]);
  }

  const world: WorldEarthquake[] = attempt("usgs", () => deepFreeze(parseUsgsFeed(deepFreeze(fuzz.usgs)))) ?? [];
  for (const quake of world) {
    violations("usgs", worldEarthquakeViolations(quake, FUZZ_INVARIANTS));
    violations("usgs", shownWorldTextViolations(quake));
  }

  let list: readonly EarthquakeEvent[] = [];
  // A record the merge leaves as it was is the same object, checked once.
  const checked = new WeakSet<EarthquakeEvent>();
  let tsunami: TsunamiStatus | undefined;
  for (const { items, feedDelivery, repeat } of fuzz.deliveries) {
    deepFreeze(items);
    const records = attempt("p2pquake", () => {
      const normalised = normalizeP2PQuakeItems(items as P2PQuakeItem[], fuzz.now);
      for (const item of items) topAreaConfidence(item as P2PQuakeItem);
      return normalised;
    });
    if (records) {
      for (const record of records) {
        violations("p2pquake", eventInvariantViolations(record, FUZZ_INVARIANTS));
        violations("p2pquake", shownEventTextViolations(record));
      }
      violations("p2pquake", identityProblems(records));
      if (records.length > items.length)
        violations("p2pquake", [`${records.length} records from ${items.length} items`]);
    }

    const bulletin = attempt("tsunami", () => normalizeTsunamiItems(items, fuzz.now));
    if (bulletin) {
      tsunami = bulletin;
      violations("tsunami", tsunamiStatusViolations(bulletin, FUZZ_INVARIANTS));
      violations("tsunami", shownTsunamiTextViolations(bulletin));
    }

    if (records) {
      const incoming = deepFreeze(stamped(records, feedDelivery, fuzz.now));
      const merged = attempt("merge", () => {
        let next = deepFreeze(mergeEarthquakeLists(list, incoming));
        if (repeat) next = deepFreeze(mergeEarthquakeLists(next, incoming));
        return next;
      });
      if (merged) {
        list = merged;
        for (const record of list) {
          if (checked.has(record)) continue;
          checked.add(record);
          violations("merge", eventInvariantViolations(record, { ...FUZZ_INVARIANTS, merged: true }));
          violations("merge", shownEventTextViolations(record));
        }
        violations("merge", earthquakeListViolations(list));
      }
    }

    if (settings) {
      const candidates = attempt("alert rules", () =>
        buildNotificationCandidates(list, tsunami, world, settings.notifications, home),
      );
      // An overseas candidate shows the USGS texts as parsed: what is wrong there is the parser's.
      for (const candidate of candidates ?? []) {
        violations(candidate.type === "world_earthquake" ? "usgs" : "alert rules", candidateViolations(candidate));
      }
      if (tally) tally.candidates += candidates?.length ?? 0;
    }

    if (tally) {
      tally.items += items.length;
      tally.records += records?.length ?? 0;
      tally.tsunamiBulletins += bulletin ? 1 : 0;
    }
  }
  if (tally) {
    tally.listRecords += list.length;
    tally.worldRecords += world.length;
  }
  return problems;
}

/** `count` cases drawn from one seed, for runs outside a test (a seed gives the same cases every time). */
export function sampleFuzzCases(seed: number, count: number): FuzzCase[] {
  return fc.sample(fuzzCase, { seed, numRuns: count });
}

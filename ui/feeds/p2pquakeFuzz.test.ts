// Robustness: real items with wrong types, missing fields, huge strings and
// nested nulls must never make the normaliser or the merge throw, and what
// comes out must still keep the record invariants.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import type { EarthquakeEvent } from "../model/records";
import { DEMO_EARTHQUAKES } from "../demo/demoData";
import { assertEarthquakeListInvariants, assertEventInvariants } from "../../tests/support/eventInvariants";
import { listJsonFixtures, readJsonFixture } from "../../tests/fixtures/fixtures.mjs";
import { mergeEarthquakeLists } from "./mergeEvents";
import { normalizeP2PQuakeItems, topAreaConfidence, type P2PQuakeItem } from "./p2pquakeNormalize";

const recorded: P2PQuakeItem[] = listJsonFixtures("p2pquake").flatMap((name) =>
  readJsonFixture<P2PQuakeItem[]>("p2pquake", name),
);

// Shapes the recordings lack: a cancelled EEW, a 9611 with a detection's area, a bare 554.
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

// One code is as likely as another, however many items of it were recorded.
const seedGroups: P2PQuakeItem[][] = [...new Set([...recorded, ...synthetic].map((item) => item.code))].map((code) =>
  [...recorded, ...synthetic].filter((item) => item.code === code),
);

// Every path a seed uses (list elements beyond the third add nothing).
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
// Fields the recordings never carry.
const extraPaths = [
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
];

const DELETE = Symbol("delete");
const huge = "震".repeat(100_000) + " \t\n".repeat(1_000);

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

const weirdValue: fc.Arbitrary<unknown> = fc.oneof(
  fc.constant(DELETE),
  fc.constant(null),
  fc.boolean(),
  fc.constantFrom(
    -1,
    -200,
    0,
    -0,
    10,
    45,
    46,
    99,
    900,
    901,
    250,
    1e308,
    -1e308,
    Number.MAX_SAFE_INTEGER,
    0.5,
    NaN,
    Infinity,
  ),
  fc.double(),
  fc.integer(),
  fc.string(),
  fc.constantFrom(
    "",
    " ",
    "\u3000",
    "2024/13/45 99:99",
    "2024-02-30T00:00:00Z",
    "2024-01-01T00:00:00+14:00",
    "Foreign",
  ),
  fc.constantFrom("None", "Watch", "Warning", "Checking", "震源調査中", "toString", "__proto__"),
  fc.constantFrom("0", "-3", "2.5", "1e3", "Infinity", "0x10", " 7 "),
  fc.constant(huge),
  serviceDate,
  fc.constantFrom(551, 552, 554, 555, 556, 561, 9611),
  fc.constant({ hypocenter: null, issue: { type: null }, earthquake: [null] }),
  fc.constant([null, [null], { scaleTo: null }]),
  fc.constant(Array.from({ length: 5_000 }, (_, i) => ({ scaleFrom: (i % 8) * 10, scaleTo: 99 }))),
  fc.array(fc.anything({ maxDepth: 2 }), { maxLength: 3 }),
  fc.dictionary(fc.string({ maxLength: 4 }), fc.anything({ maxDepth: 1 }), { maxKeys: 3 }),
);

function setPath(target: Record<string, unknown>, path: string[], value: unknown): void {
  let node = target;
  for (const key of path.slice(0, -1)) {
    const next = node[key];
    if (typeof next !== "object" || next === null) node[key] = {};
    node = node[key] as Record<string, unknown>;
  }
  const last = path[path.length - 1];
  if (value === DELETE) delete node[last];
  else node[last] = value;
}

const seed = fc.constantFrom(...seedGroups).chain((group) => fc.constantFrom(...group));

const mutatedItem: fc.Arbitrary<unknown> = fc.oneof(
  {
    weight: 12,
    arbitrary: seed.chain((item) =>
      fc
        .array(fc.tuple(fc.constantFrom(...collectPaths(item), ...extraPaths), weirdValue), {
          minLength: 1,
          maxLength: 6,
        })
        .map((mutations) => {
          const copy = structuredClone(item) as Record<string, unknown>;
          for (const [path, value] of mutations) setPath(copy, path, value);
          return copy;
        }),
    ),
  },
  { weight: 1, arbitrary: seed },
  { weight: 1, arbitrary: weirdValue },
);

const batch = fc.array(mutatedItem, { minLength: 1, maxLength: 6 });
const clock = fc.integer({ min: 0, max: 4_102_444_800_000 });

// The service's impossible dates are copied by design, so only the instant form is required here.
const FUZZ_INVARIANTS = { parseableInstants: false };

function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    Object.values(value).forEach(deepFreeze);
  }
  return value;
}

describe("normalising mutated service items", () => {
  it("never throws and keeps every invariant", () => {
    fc.assert(
      fc.property(batch, clock, (items, now) => {
        const records = normalizeP2PQuakeItems(items as P2PQuakeItem[], now);
        records.forEach((record) => assertEventInvariants(record, FUZZ_INVARIANTS));
        expect(records.length).toBeLessThanOrEqual(items.length);
        expect(new Set(records.map((r) => r.trackingKey)).size).toBe(records.length);
        for (const item of items) topAreaConfidence(item as P2PQuakeItem);
      }),
      { numRuns: 1500 },
    );
  });
});

describe("merging records from mutated items", () => {
  it("never throws, never writes to its inputs and keeps the list invariants", () => {
    const delivery = fc.record({
      items: batch,
      feedDelivery: fc.constantFrom("history" as const, "websocket" as const),
      repeat: fc.boolean(),
    });
    fc.assert(
      fc.property(fc.array(delivery, { minLength: 1, maxLength: 6 }), clock, (deliveries, now) => {
        let list: readonly EarthquakeEvent[] = DEMO_EARTHQUAKES;
        for (const { items, feedDelivery, repeat } of deliveries) {
          const incoming = deepFreeze(
            normalizeP2PQuakeItems(items as P2PQuakeItem[], now).map((record) => ({
              ...record,
              feedDelivery,
              receivedAt: new Date(now).toISOString(),
            })),
          );
          list = deepFreeze(mergeEarthquakeLists(list, incoming));
          if (repeat) list = deepFreeze(mergeEarthquakeLists(list, incoming));
          assertEarthquakeListInvariants(list, FUZZ_INVARIANTS);
        }
      }),
      { numRuns: 300 },
    );
  });
});

// Robustness: real items with wrong types, missing fields, huge strings and
// nested nulls must never make the normalisers, the merge or the alert rules
// throw, and what comes out must still keep the record invariants. A fixed
// seed keeps the suite repeatable; bench/page-fuzz.mjs runs the same cases by
// the million.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import type { EarthquakeEvent } from "../model/records";
import { DEMO_EARTHQUAKES } from "../demo/demoData";
import {
  assertEarthquakeListInvariants,
  assertEventInvariants,
  identityProblems,
} from "../../tests/support/eventInvariants";
import { deepFreeze, fuzzCase, itemBatch, runFuzzCase } from "../../tests/support/pageFuzz";
import { mergeEarthquakeLists } from "./mergeEvents";
import { normalizeP2PQuakeItems, topAreaConfidence, type P2PQuakeItem } from "./p2pquakeNormalize";

const SEED = 20261215;
// Hundreds of cases each: generous on a loaded machine, still seconds on an idle one.
const TIMEOUT_MS = 60_000;
const clock = fc.integer({ min: 0, max: 4_102_444_800_000 });

// The service's impossible dates are copied by design, so only the instant form is required here.
const FUZZ_INVARIANTS = { parseableInstants: false };

describe("normalising mutated service items", () => {
  it(
    "never throws and keeps every invariant",
    () => {
      fc.assert(
        fc.property(itemBatch, clock, (items, now) => {
          const records = normalizeP2PQuakeItems(items as P2PQuakeItem[], now);
          records.forEach((record) => assertEventInvariants(record, FUZZ_INVARIANTS));
          expect(records.length).toBeLessThanOrEqual(items.length);
          expect(identityProblems(records)).toEqual([]);
          for (const item of items) topAreaConfidence(item as P2PQuakeItem);
        }),
        { numRuns: 1500, seed: SEED },
      );
    },
    TIMEOUT_MS,
  );
});

describe("merging records from mutated items", () => {
  it(
    "never throws, never writes to its inputs and keeps the list invariants",
    () => {
      const delivery = fc.record({
        items: itemBatch,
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
        { numRuns: 300, seed: SEED },
      );
    },
    TIMEOUT_MS,
  );
});

describe("one pass through every pure step", () => {
  it(
    "raises nothing and breaks no invariant from the normalisers to the alert rules and the shown texts",
    () => {
      fc.assert(
        fc.property(fuzzCase, (fuzz) => {
          const problems = runFuzzCase(fuzz);
          expect(problems).toEqual([]);
        }),
        { numRuns: 200, seed: SEED },
      );
    },
    TIMEOUT_MS,
  );
});

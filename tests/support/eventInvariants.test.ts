import { describe, expect, it } from "vitest";
import type { EarthquakeEvent } from "../../ui/model/records";
import { DEMO_EARTHQUAKES } from "../../ui/demo/demoData";
import { MAX_SERVICE_NAME_LENGTH } from "../../ui/feeds/p2pquakeNormalize";
import { assertEarthquakeListInvariants, assertEventInvariants, eventInvariantViolations } from "./eventInvariants";

const valid: EarthquakeEvent = {
  ...DEMO_EARTHQUAKES[1],
  source: "p2p_quake",
  trackingKey: "p2p:2026-06-08T09:39:00+09:00",
  reportNumber: 1,
  p2pCode: 551,
  alertKind: "normal_earthquake_information",
  receivedAt: "2026-06-08T00:40:12.345Z",
};

describe("event invariants", () => {
  it("accept a valid record", () => {
    expect(eventInvariantViolations(valid, { merged: true })).toEqual([]);
  });

  it.each<[string, Partial<EarthquakeEvent>, RegExp]>([
    ["an intensity outside the set", { maxIntensity: "8" as never }, /maxIntensity/],
    ["intensity 0 from the service", { maxIntensity: "0" }, /intensity 0/],
    ["a grade only bulletins carry", { tsunamiStatus: "major_tsunami_warning" }, /tsunamiStatus/],
    ["an instant in local time without offset", { occurredAt: "2026-06-08T09:39:00" }, /occurredAt/],
    ["an impossible Japan-time instant", { updatedAt: "2026-13-45T99:99:00+09:00" }, /updatedAt must parse/],
    ["a UTC stamp without milliseconds", { receivedAt: "2026-06-08T00:40:12Z" }, /receivedAt/],
    ["a negative magnitude", { magnitude: -1 }, /magnitude/],
    ["a latitude off the globe", { hypocenter: { ...valid.hypocenter, latitude: 91 } }, /latitude/],
    [
      "a peer confidence above 1",
      { p2pCode: 9611, alertKind: "p2p_userquake_evaluation", p2pUserquakeConfidence: 1.5 },
      /p2pUserquakeConfidence must be a number in 0…1, got 1.5/,
    ],
    ["the -200 marker from the service", { hypocenter: { ...valid.hypocenter, latitude: -200 } }, /latitude|-200/],
    ["report number 0", { reportNumber: 0 }, /reportNumber/],
    ["a kind that does not fit the code", { alertKind: "earthquake_early_warning" }, /does not come from code/],
    [
      "a JMA report fused into a record that is not a user-quake",
      { fusedJmaReport: { ...valid } },
      /only a user-quake/,
    ],
    [
      "a cancelled EEW that is not final",
      { p2pCode: 556, alertKind: "earthquake_early_warning_cancelled", eewCancelled: true, isFinal: false },
      /final/,
    ],
  ])("reject %s", (_, change, problem) => {
    expect(() => assertEventInvariants({ ...valid, ...change }, { merged: true })).toThrow(problem);
  });

  it("can tolerate impossible service dates but never malformed instants", () => {
    const copied = { ...valid, updatedAt: "2026-13-45T99:99:00+09:00" };
    expect(eventInvariantViolations(copied, { parseableInstants: false })).toEqual([]);
    expect(eventInvariantViolations({ ...valid, updatedAt: "soon" }, { parseableInstants: false })).not.toEqual([]);
  });

  it("require a report number after the merge only", () => {
    const { reportNumber: _, ...unnumbered } = valid;
    expect(eventInvariantViolations(unnumbered)).toEqual([]);
    expect(eventInvariantViolations(unnumbered, { merged: true })).not.toEqual([]);
  });

  it("require a merged list to be newest first", () => {
    const numbered = DEMO_EARTHQUAKES.map((event) => ({ ...event, reportNumber: 1 }));
    expect(() => assertEarthquakeListInvariants(numbered)).not.toThrow();
    expect(() => assertEarthquakeListInvariants([...numbered].reverse())).toThrow(/newest first/);
  });

  it("require every id and tracking key of a list to be its own", () => {
    const [a, b] = DEMO_EARTHQUAKES.map((event) => ({ ...event, reportNumber: 1, trackingKey: event.id }));
    expect(() => assertEarthquakeListInvariants([a, b])).not.toThrow();
    expect(() => assertEarthquakeListInvariants([a, { ...b, id: a.id }])).toThrow(/id .* is not unique/);
    expect(() => assertEarthquakeListInvariants([a, { ...b, trackingKey: a.id }])).toThrow(
      /trackingKey .* is not unique/,
    );
  });

  it("reject service texts longer than the normaliser keeps", () => {
    const long = "震".repeat(MAX_SERVICE_NAME_LENGTH + 1);
    expect(eventInvariantViolations({ ...valid, hypocenter: { ...valid.hypocenter, name: long } })).toEqual([
      `hypocenter.name must be cut to ${MAX_SERVICE_NAME_LENGTH} characters, has ${MAX_SERVICE_NAME_LENGTH + 1}`,
    ]);
    expect(
      eventInvariantViolations({ ...valid, source: "manual_dummy", hypocenter: { ...valid.hypocenter, name: long } }),
    ).toEqual([]);
  });
});

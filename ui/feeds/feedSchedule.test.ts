import { describe, expect, it } from "vitest";
import { loadP2PQuakeFixture } from "../../tests/fakes/p2pquakeServer.mjs";
import { firstReports, quakeAt, serviceTime } from "../../tests/support/feedHarness";
import { hasReadEnough, RequestBudget } from "./feedSchedule";
import { normalizeP2PQuakeItems, type P2PQuakeItem } from "./p2pquakeNormalize";

const [detection] = loadP2PQuakeFixture("p2pquake-561-userquake-20201203-areas275-225.json") as P2PQuakeItem[];
const records = (items: readonly P2PQuakeItem[]) => items.flatMap((item) => normalizeP2PQuakeItems([item]));
/** Bare peer detections felt after every listed earthquake. */
const peerDetections = (count: number) =>
  records(
    Array.from({ length: count }, (_, n) => ({
      ...detection,
      id: `peer-${n}`,
      time: serviceTime(quakeAt(100 + n).originMs),
    })),
  );

describe("how far a refill reads back", () => {
  // A full first page: earthquakes 20..39.
  const page = firstReports(20, 39);

  it.each([
    { what: "30 listed reports, all newer", list: () => records(firstReports(40, 69)), enough: true },
    { what: "26 listed reports", list: () => records(firstReports(44, 69)), enough: false },
    // Peer detections have their own room in the list: they leave space for older reports.
    {
      what: "26 listed reports and 5 peer detections",
      list: () => [...peerDetections(5), ...records(firstReports(44, 69))],
      enough: false,
    },
    {
      what: "30 listed reports, the oldest from before the page",
      list: () => records([...firstReports(40, 59), ...firstReports(0, 9)]),
      enough: false,
    },
  ])("with $what: $enough", ({ list, enough }) => {
    expect(hasReadEnough({ page, index: 0, knownIds: new Set(), list: list() })).toBe(enough);
  });
});

describe("request budget", () => {
  it("allows at most its limit in any rolling window; room comes back as the window slides", () => {
    const budget = new RequestBudget(3, 60_000);
    expect([0, 10, 20, 30, 59_999].map((at) => budget.take(at))).toEqual([true, true, true, false, false]);
    // The request at 0 has left the window; refused attempts never counted.
    expect([60_000, 60_005, 60_010].map((at) => budget.take(at))).toEqual([true, false, true]);
  });
});

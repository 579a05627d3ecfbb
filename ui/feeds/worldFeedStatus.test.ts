import { describe, expect, it } from "vitest";
import type { WorldFetchState } from "./worldFeedStatus";
import { worldSourceLabel } from "./worldFeedStatus";

// Local times, so the day boundary is the reader's in every time zone.
const at = (day: number, hour: number, minute: number) => new Date(2023, 9, day, hour, minute).toISOString();
const NOW = new Date(2023, 9, 12, 8, 30).getTime();

describe("worldSourceLabel", () => {
  it.each<[string, Pick<WorldFetchState, "dataMode" | "sourceKind" | "lastSuccessfulFetchedAt">, string]>([
    ["dummy mode", { dataMode: "dummy", sourceKind: "dummy", lastSuccessfulFetchedAt: null }, "Dummy mode"],
    [
      "before any answer",
      { dataMode: "live", sourceKind: "live", lastSuccessfulFetchedAt: null },
      "Source: USGS (nothing fetched yet)",
    ],
    [
      "failing from the start",
      { dataMode: "live", sourceKind: "fallback", lastSuccessfulFetchedAt: null },
      "Source: USGS (nothing fetched yet)",
    ],
    [
      "the latest answer",
      { dataMode: "live", sourceKind: "live", lastSuccessfulFetchedAt: at(12, 8, 25) },
      "Source: USGS Real-time GeoJSON",
    ],
    [
      "the last list, fetched today",
      { dataMode: "live", sourceKind: "fallback", lastSuccessfulFetchedAt: at(12, 0, 5) },
      "Source: USGS (last fetched 00:05)",
    ],
    [
      "the last list, fetched yesterday",
      { dataMode: "live", sourceKind: "fallback", lastSuccessfulFetchedAt: at(11, 23, 55) },
      "Source: USGS (last fetched 10/11 23:55)",
    ],
  ])("%s", (_, state, label) => {
    expect(worldSourceLabel(state, NOW)).toBe(label);
  });
});

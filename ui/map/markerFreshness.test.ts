import { describe, expect, it } from "vitest";
import { freshUntilMs, MARKER_FRESH_MS } from "./markerFreshness";

const NOW = Date.parse("2026-06-08T00:49:13.000Z");

describe("freshUntilMs", () => {
  it.each([
    ["updated just now", "2026-06-08T00:49:13.000Z", NOW + MARKER_FRESH_MS],
    ["updated a minute ago", "2026-06-08T00:48:13.000Z", NOW - 60_000 + MARKER_FRESH_MS],
    ["updated exactly the span ago", new Date(NOW - MARKER_FRESH_MS).toISOString(), null],
    ["updated an hour ago", "2026-06-07T23:49:13.000Z", null],
    ["stamped ahead of this clock: counts from now", "2026-06-08T03:00:00.000Z", NOW + MARKER_FRESH_MS],
    ["no stamp", null, null],
    ["unreadable stamp", "yesterday", null],
  ])("%s", (_label, updatedAt, until) => {
    expect(freshUntilMs(updatedAt, NOW)).toBe(until);
  });
});

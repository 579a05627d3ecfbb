import { afterEach, describe, expect, it, vi } from "vitest";
import type { ResolvedLocation } from "../geo/epicenter";
import { HostCommand } from "../bridge/host";
import type { EarthquakeEvent } from "../model/records";
import { DEMO_EARTHQUAKES } from "../demo/demoData";
import { resolvedPoint } from "../../tests/support/mapFixtures";
import {
  buildRealtimeMetricsRecord,
  detailReflectionSignature,
  mapReflectionSignature,
  reportRealtimeMetrics,
} from "./realtimeMetrics";
import { consoleRecords } from "../../tests/support/consoleRecords";

const NOW = Date.parse("2026-06-08T00:49:30.500Z");

const socketEvent: EarthquakeEvent = {
  ...DEMO_EARTHQUAKES[0],
  source: "p2p_quake",
  eventId: "ev-1",
  trackingKey: "p2p:2026-06-08T09:49:13+09:00",
  feedDelivery: "websocket",
  occurredAt: "2026-06-08T09:49:13+09:00",
  announcedAt: "2026-06-08T09:49:22+09:00",
  receivedAt: "2026-06-08T00:49:30.000Z",
  stateUpdatedAt: "2026-06-08T00:49:30.020Z",
};

const placement = resolvedPoint(28.6, 128.7, { label: "奄美大島北西沖" });

describe("realtime metrics record", () => {
  it("detail stage: event fields, delays from receipt, no map fields", () => {
    const record = buildRealtimeMetricsRecord("realtime-detail-reflected", socketEvent, placement, NOW);
    expect(Object.keys(record)).toEqual([
      "stage",
      "eventId",
      "trackingKey",
      "hypocenterName",
      "magnitude",
      "maxIntensity",
      "feedDelivery",
      "occurredAt",
      "announcedAt",
      "updatedAt",
      "receivedAt",
      "stateUpdatedAt",
      "detailUpdatedAt",
      "mapUpdatedAt",
      "externalDelayMs",
      "announceToReceiveDelayMs",
      "stateDelayMs",
      "detailDelayMs",
      "mapDelayMs",
    ]);
    expect(record).toMatchObject({
      stage: "realtime-detail-reflected",
      hypocenterName: "奄美大島北西沖",
      detailUpdatedAt: "2026-06-08T00:49:30.500Z",
      mapUpdatedAt: null,
      externalDelayMs: 17_000,
      announceToReceiveDelayMs: 8_000,
      stateDelayMs: 20,
      detailDelayMs: 500,
      mapDelayMs: null,
    });
  });

  it.each<[string, ResolvedLocation | null, object]>([
    [
      "with a point",
      placement,
      { hasCoordinates: true, coordinateSource: "hypocenter", latitude: 28.6, longitude: 128.7 },
    ],
    ["without placement", null, { hasCoordinates: false, coordinateSource: "none", latitude: null, longitude: null }],
    [
      "with a fallback point",
      { ...placement, isFallback: true, source: "fallback" },
      { hasCoordinates: false, coordinateSource: "fallback", latitude: 28.6, longitude: 128.7 },
    ],
  ])("map stage %s", (_name, point, expected) => {
    const record = buildRealtimeMetricsRecord("realtime-map-reflected", socketEvent, point, NOW);
    expect(record).toMatchObject({
      detailUpdatedAt: null,
      mapUpdatedAt: "2026-06-08T00:49:30.500Z",
      detailDelayMs: null,
      mapDelayMs: 500,
      ...expected,
    });
  });

  it("gives null for missing instants and 0 for a receipt before the origin", () => {
    const record = buildRealtimeMetricsRecord(
      "realtime-detail-reflected",
      { ...socketEvent, receivedAt: undefined, stateUpdatedAt: undefined, trackingKey: undefined },
      null,
      NOW,
    );
    expect(record).toMatchObject({
      receivedAt: null,
      stateUpdatedAt: null,
      trackingKey: null,
      externalDelayMs: null,
      detailDelayMs: null,
    });
    const early = buildRealtimeMetricsRecord(
      "realtime-detail-reflected",
      { ...socketEvent, receivedAt: "2026-06-08T00:00:00.000Z" },
      null,
      NOW,
    );
    expect(early.externalDelayMs).toBe(0);
  });
});

describe("reportRealtimeMetrics", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it.each<[string, Partial<EarthquakeEvent>, number]>([
    ["an ordinary event goes to the console only", {}, 0],
    ["the marker event id also goes to the test log", { eventId: "test-realtime-route-followup" }, 1],
    ["so does the marker tracking key", { trackingKey: "test-realtime-route-followup" }, 1],
  ])("%s", async (_name, change, logLines) => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const invoke = vi.fn(async () => null);
    vi.stubGlobal("window", { __TREMORA_HOST__: { invoke } });
    const event = { ...socketEvent, ...change };
    const record = buildRealtimeMetricsRecord("realtime-detail-reflected", event, null, NOW);
    reportRealtimeMetrics(record, event);

    expect(consoleRecords(info)).toEqual([["[realtime]", JSON.parse(JSON.stringify(record))]]);
    expect(invoke).toHaveBeenCalledTimes(logLines);
    if (logLines) {
      const [command, args] = invoke.mock.calls[0] as unknown as [string, { line: string }];
      expect(command).toBe(HostCommand.appendTestLog);
      const line = JSON.parse(args.line);
      expect(Object.keys(line).slice(0, 4)).toEqual(["loggedAt", "scenario", "step", "stage"]);
      expect(line).toMatchObject({
        scenario: "realtime-route",
        step: "realtime-detail-reflected",
        eventId: event.eventId,
      });
    }
  });
});

describe("reflection signatures", () => {
  it.each<[string, Partial<EarthquakeEvent>, boolean]>([
    ["a new report number", { reportNumber: 2 }, true],
    ["a new list update", { stateUpdatedAt: "2026-06-08T00:50:00.000Z" }, true],
    ["a new updatedAt", { updatedAt: "2026-06-08T09:52:00+09:00" }, true],
    ["another id", { id: "other" }, true],
    ["an unrelated field", { headline: "別の見出し", isNew: false }, false],
  ])("detail changes with %s: %s", (_name, change, changes) => {
    expect(detailReflectionSignature({ ...socketEvent, ...change }) !== detailReflectionSignature(socketEvent)).toBe(
      changes,
    );
  });

  it("map also changes when only the point moves", () => {
    const moved = { ...placement, latitude: 28.7 };
    expect(mapReflectionSignature(socketEvent, moved)).not.toBe(mapReflectionSignature(socketEvent, placement));
    expect(mapReflectionSignature(socketEvent, { ...placement })).toBe(mapReflectionSignature(socketEvent, placement));
  });
});

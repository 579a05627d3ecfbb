import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TsunamiStatus, TsunamiTargetArea, WorldEarthquake } from "../model/records";
import { DEMO_TSUNAMI_BULLETINS, DEMO_WORLD_EARTHQUAKES } from "../demo/demoData";
import {
  CLEARED_TSUNAMI_HOLD_MS,
  clearedTsunamiNotice,
  ClearedTsunamiNotice,
  isClearedTsunamiNotice,
  OVERSEAS_NOTICE_HOLD_MS,
  OverseasNotice,
} from "./tickerHolds";

const { advisory, warning, normal } = DEMO_TSUNAMI_BULLETINS;
const area = (areaName: string): TsunamiTargetArea => ({ ...DEMO_TSUNAMI_BULLETINS.cleared.targetAreas[0], areaName });
const cleared = (names: string[], id = "cleared-1"): TsunamiStatus => ({
  ...DEMO_TSUNAMI_BULLETINS.cleared,
  id,
  targetAreas: names.map(area),
});

describe("isClearedTsunamiNotice", () => {
  it.each<[string, TsunamiStatus | null, TsunamiStatus, boolean]>([
    ["a warning cleared for a named coast", warning, cleared(["宮城県"]), true],
    [
      "an inactive record with an active grade counts as in force",
      { ...advisory, isActive: false },
      cleared(["奄美"]),
      true,
    ],
    ["nothing was in force", normal, cleared(["宮城県"]), false],
    ["no previous record", null, cleared(["宮城県"]), false],
    ["only placeholder names", warning, cleared(["対象地域なし", " 不明 ", "対象地域不明", "  "]), false],
    ["one real name among placeholders", warning, cleared(["対象地域なし", "福島県"]), true],
    // The service's cancellations carry no areas: the coasts of the bulletin they end count.
    ["no areas after a bulletin that named its coasts", warning, cleared([]), true],
    ["no areas after a bulletin without real names", { ...warning, targetAreas: [area("不明")] }, cleared([]), false],
    ["not cleared", warning, { ...warning, id: "w2" }, false],
  ])("%s → %s", (_name, previous, next, expected) => {
    expect(isClearedTsunamiNotice(previous, next)).toBe(expected);
  });
});

describe("clearedTsunamiNotice", () => {
  it("names the coasts of the ended bulletin when the cancellation lists none", () => {
    const notice = clearedTsunamiNotice(warning, cleared([]));
    expect(notice?.id).toBe("cleared-1");
    expect(notice?.targetAreas.map((target) => [target.areaName, target.grade, target.maxHeightText])).toEqual([
      ["宮城県", "cleared", "解除"],
      ["福島県", "cleared", "解除"],
    ]);
    const named = cleared(["宮城県"]);
    expect(clearedTsunamiNotice(warning, named)).toBe(named);
  });
});

describe("ticker holds", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("ends a cleared notice 60 s after the clearance while polls keep re-publishing it", () => {
    const shown: (string | null)[] = [];
    const notice = new ClearedTsunamiNotice((value) => shown.push(value?.id ?? null));
    notice.published(warning);
    notice.published(cleared(["宮城県"]));
    expect(shown).toEqual(["cleared-1"]);

    // The service answers with the same cancellation at every 30 s poll.
    vi.advanceTimersByTime(30_000);
    notice.published(cleared(["宮城県"]));
    vi.advanceTimersByTime(CLEARED_TSUNAMI_HOLD_MS - 30_001);
    expect(shown).toEqual(["cleared-1"]);
    vi.advanceTimersByTime(1);
    expect(shown).toEqual(["cleared-1", null]);
    notice.published(cleared(["宮城県"]));
    vi.advanceTimersByTime(CLEARED_TSUNAMI_HOLD_MS);
    expect(shown).toEqual(["cleared-1", null]);
    notice.dispose();
  });

  it("ends a cleared notice after 60 s when publications stop", () => {
    const shown: (string | null)[] = [];
    const notice = new ClearedTsunamiNotice((value) => shown.push(value?.id ?? null));
    notice.published(advisory);
    notice.published(cleared(["奄美群島・トカラ列島"]));
    vi.advanceTimersByTime(CLEARED_TSUNAMI_HOLD_MS - 1);
    expect(shown).toEqual(["cleared-1"]);
    vi.advanceTimersByTime(1);
    expect(shown).toEqual(["cleared-1", null]);
  });

  it("holds an overseas event for 120 s; a newer one is never cut short by the older timer", () => {
    const shown: (string | null)[] = [];
    const notice = new OverseasNotice<WorldEarthquake>((value) => shown.push(value?.id ?? null));
    const [first, second] = DEMO_WORLD_EARTHQUAKES;
    notice.changed(first);
    vi.advanceTimersByTime(100_000);
    notice.changed(second);
    vi.advanceTimersByTime(OVERSEAS_NOTICE_HOLD_MS - 1);
    expect(shown).toEqual([first.id, second.id]);
    vi.advanceTimersByTime(1);
    expect(shown).toEqual([first.id, second.id, null]);
  });

  it("keeps the overseas notice when the latest event changes to null", () => {
    const shown: (string | null)[] = [];
    const notice = new OverseasNotice<WorldEarthquake>((value) => shown.push(value?.id ?? null));
    notice.changed(DEMO_WORLD_EARTHQUAKES[0]);
    notice.changed(null);
    vi.advanceTimersByTime(OVERSEAS_NOTICE_HOLD_MS * 2);
    expect(shown).toEqual([DEMO_WORLD_EARTHQUAKES[0].id]);
    notice.dispose();
    expect(vi.getTimerCount()).toBe(0);
  });
});

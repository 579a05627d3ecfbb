import { describe, expect, it } from "vitest";
import type { TsunamiStatus } from "../model/records";
import { DEMO_TSUNAMI_BULLETINS } from "../demo/demoData";
import { isTsunamiAlertActive } from "./shownData";
import {
  INITIAL_TSUNAMI_POPUP_MEMORY,
  tsunamiPopupKey,
  tsunamiPopupSeverity,
  tsunamiPopupStep,
  type TsunamiPopupMemory,
} from "./tsunamiAlertRules";

const advisory = DEMO_TSUNAMI_BULLETINS.advisory;
const warning = DEMO_TSUNAMI_BULLETINS.warning;
const live = (change: Partial<TsunamiStatus>): TsunamiStatus => ({
  ...advisory,
  id: "tsunami-live-1",
  source: "p2p_quake",
  ...change,
});

const [firstArea] = advisory.targetAreas;
const raised = live({
  id: "tsunami-live-2",
  grade: "tsunami_warning",
  targetAreas: [{ ...firstArea, grade: "tsunami_warning" }, ...advisory.targetAreas.slice(1)],
});
const added = live({
  id: "tsunami-live-3",
  targetAreas: [...advisory.targetAreas, { ...firstArea, areaName: "伊豆諸島" }],
});

/** Runs the check over successive bulletins, the alert flag derived as the root derives it. */
function opens(...bulletins: (TsunamiStatus | null)[]): boolean[] {
  let memory: TsunamiPopupMemory = INITIAL_TSUNAMI_POPUP_MEMORY;
  return bulletins.map((bulletin) => {
    const step = tsunamiPopupStep(memory, bulletin, isTsunamiAlertActive(bulletin));
    memory = step.memory;
    return step.open;
  });
}

describe("tsunami popup", () => {
  it.each<[string, (TsunamiStatus | null)[], boolean[]]>([
    ["the bulletin present at start is the baseline", [advisory, advisory], [false, false]],
    ["no bulletin at all never opens", [null, null], [false, false]],
    ["a new advisory opens once", [null, live({}), live({})], [false, true, false]],
    [
      "a changed headline alone does not open again",
      [null, live({}), live({ headline: "津波注意報 継続中" })],
      [false, true, false],
    ],
    [
      "a re-issue with the same grades on the same coasts does not open again",
      [null, live({}), live({ id: "tsunami-live-2", announcedAt: "2026-06-08T10:05:00+09:00" })],
      [false, true, false],
    ],
    ["a higher grade opens again", [null, live({}), raised], [false, true, true]],
    ["a coast added opens again", [null, live({}), added], [false, true, true]],
    ["the first live poll after the demo is a baseline too", [advisory, live({}), raised], [false, false, true]],
    ["an inactive record never opens", [null, live({ isActive: false })], [false, false]],
    ["an active flag on a quiet grade never opens", [null, live({ grade: "forecast" })], [false, false]],
    [
      "going back to a handled bulletin does not reopen",
      [null, live({}), DEMO_TSUNAMI_BULLETINS.normal, live({})],
      [false, true, false, false],
    ],
  ])("%s", (_name, bulletins, expected) => {
    expect(opens(...bulletins)).toEqual(expected);
  });

  it("waits for the feed's first read: the bulletin in force then is the baseline", () => {
    const step = (memory: TsunamiPopupMemory, bulletin: TsunamiStatus, ready: boolean) =>
      tsunamiPopupStep(memory, bulletin, isTsunamiAlertActive(bulletin), ready);
    const placeholder = step(INITIAL_TSUNAMI_POPUP_MEMORY, DEMO_TSUNAMI_BULLETINS.normal, false);
    const firstRead = step(placeholder.memory, live({}), true);
    expect([placeholder.open, firstRead.open, step(firstRead.memory, raised, true).open]).toEqual([false, false, true]);
  });

  it("records the opening with the bulletin's texts and a grade severity", () => {
    const first = tsunamiPopupStep(INITIAL_TSUNAMI_POPUP_MEMORY, null, false);
    const step = tsunamiPopupStep(first.memory, warning, true);
    expect(step.historyEntry).toEqual({
      title: "津波詳細ポップアップ自動表示",
      body: "津波警報 発表中 / ただちに高台や避難ビルなど安全な場所へ避難してください",
      severity: "danger",
    });
  });

  it.each([
    ["major_tsunami_warning", "critical"],
    ["tsunami_warning", "danger"],
    ["tsunami_advisory", "warning"],
  ] as const)("severity of %s is %s", (grade, severity) => {
    expect(tsunamiPopupSeverity(grade)).toBe(severity);
  });

  it("keys a bulletin by id, grade and announcement time", () => {
    expect(tsunamiPopupKey(advisory)).toBe("tsunami-20260608-0849:tsunami_advisory:2026-06-08T08:49:00+09:00");
  });
});

// The tsunami detail window opens by itself once per bulletin that asks the
// user to act anew (a coast warned higher, or added), as the alarm does. The
// baseline is the bulletin of the feed's first read, and again the first one
// after the feed switches its source, so a bulletin already in force at start
// does not pop up.

import type { Severity, TsunamiStatus } from "../model/records";
import { tsunamiEscalation } from "../model/tsunamiChanges";

export const TSUNAMI_POPUP_HISTORY_TITLE = "津波詳細ポップアップ自動表示";

export interface TsunamiPopupMemory {
  initialised: boolean;
  handledKeys: ReadonlySet<string>;
  /** The bulletin of the previous check. */
  previous: TsunamiStatus | null;
}

export const INITIAL_TSUNAMI_POPUP_MEMORY: TsunamiPopupMemory = Object.freeze({
  initialised: false,
  handledKeys: new Set<string>(),
  previous: null,
});

/** A new announcement time counts as a new bulletin; a changed headline alone does not. */
export function tsunamiPopupKey(tsunami: Pick<TsunamiStatus, "id" | "grade" | "announcedAt">): string {
  return [tsunami.id, tsunami.grade, tsunami.announcedAt].join(":");
}

export function tsunamiPopupSeverity(grade: TsunamiStatus["grade"]): Severity {
  if (grade === "major_tsunami_warning") return "critical";
  if (grade === "tsunami_warning") return "danger";
  return "warning";
}

export interface SystemHistoryEntry {
  title: string;
  body: string;
  severity: Severity;
}

export interface TsunamiPopupStep {
  memory: TsunamiPopupMemory;
  /** Open the detail window and record `historyEntry`. */
  open: boolean;
  historyEntry: SystemHistoryEntry | null;
}

/** `ready`: the feed has read the service (or shows its demo); before that its record is only a placeholder. */
export function tsunamiPopupStep(
  memory: TsunamiPopupMemory,
  tsunami: TsunamiStatus | null,
  alertActive: boolean,
  ready = true,
): TsunamiPopupStep {
  if (!ready) return { memory, open: false, historyEntry: null };
  const key = alertActive && tsunami ? tsunamiPopupKey(tsunami) : null;
  const switched = memory.previous !== null && tsunami !== null && memory.previous.source !== tsunami.source;
  if (!memory.initialised || switched) {
    const handledKeys = key === null ? memory.handledKeys : new Set(memory.handledKeys).add(key);
    return { memory: { initialised: true, handledKeys, previous: tsunami }, open: false, historyEntry: null };
  }
  const escalated = tsunamiEscalation(memory.previous, tsunami) !== null;
  const next = { ...memory, previous: tsunami };
  if (key === null || !tsunami || !escalated || memory.handledKeys.has(key)) {
    return { memory: next, open: false, historyEntry: null };
  }
  return {
    memory: { initialised: true, handledKeys: new Set(memory.handledKeys).add(key), previous: tsunami },
    open: true,
    historyEntry: {
      title: TSUNAMI_POPUP_HISTORY_TITLE,
      body: `${tsunami.headline} / ${tsunami.actionMessage}`,
      severity: tsunamiPopupSeverity(tsunami.grade),
    },
  };
}

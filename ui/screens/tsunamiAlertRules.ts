// The tsunami detail window opens by itself once per new bulletin in force.
// The baseline is the bulletin present at the first check, so a bulletin
// already shown at start does not pop up.

import type { Severity, TsunamiStatus } from "../model/records";

export const TSUNAMI_POPUP_HISTORY_TITLE = "津波詳細ポップアップ自動表示";

export interface TsunamiPopupMemory {
  initialised: boolean;
  handledKeys: ReadonlySet<string>;
}

export const INITIAL_TSUNAMI_POPUP_MEMORY: TsunamiPopupMemory = Object.freeze({
  initialised: false,
  handledKeys: new Set<string>(),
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

export function tsunamiPopupStep(
  memory: TsunamiPopupMemory,
  tsunami: TsunamiStatus | null,
  alertActive: boolean,
): TsunamiPopupStep {
  const key = alertActive && tsunami ? tsunamiPopupKey(tsunami) : null;
  if (!memory.initialised) {
    const handledKeys = key === null ? memory.handledKeys : new Set(memory.handledKeys).add(key);
    return { memory: { initialised: true, handledKeys }, open: false, historyEntry: null };
  }
  if (key === null || !tsunami || memory.handledKeys.has(key)) return { memory, open: false, historyEntry: null };
  return {
    memory: { initialised: true, handledKeys: new Set(memory.handledKeys).add(key) },
    open: true,
    historyEntry: {
      title: TSUNAMI_POPUP_HISTORY_TITLE,
      body: `${tsunami.headline} / ${tsunami.actionMessage}`,
      severity: tsunamiPopupSeverity(tsunami.grade),
    },
  };
}

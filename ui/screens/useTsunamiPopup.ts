import { useCallback, useEffect, useRef, useState } from "react";
import type { TsunamiStatus } from "../model/records";
import { INITIAL_TSUNAMI_POPUP_MEMORY, tsunamiPopupStep, type SystemHistoryEntry } from "./tsunamiAlertRules";

export type RecordSystemHistory = (title: string, body: string, severity: SystemHistoryEntry["severity"]) => void;

export interface TsunamiPopup {
  open: boolean;
  /** How many bulletins have asked the user to act anew since the page started. */
  arrivals: number;
  show: () => void;
  close: () => void;
}

/**
 * Opens the tsunami detail window once for each bulletin that raises a coast
 * or adds one, and notes the opening in the notification history. It stays
 * open until closed. `ready`: the feed has read the service at least once.
 */
export function useTsunamiPopup(
  feedTsunami: TsunamiStatus | null,
  alertActive: boolean,
  recordSystemHistory: RecordSystemHistory | null,
  ready = true,
): TsunamiPopup {
  const memory = useRef(INITIAL_TSUNAMI_POPUP_MEMORY);
  const record = useRef(recordSystemHistory);
  record.current = recordSystemHistory;
  const [open, setOpen] = useState(false);
  const [arrivals, setArrivals] = useState(0);

  const { id, grade, announcedAt, headline, actionMessage, targetAreas } = feedTsunami ?? {};
  useEffect(
    function checkTsunamiPopup() {
      const step = tsunamiPopupStep(memory.current, feedTsunami, alertActive, ready);
      memory.current = step.memory;
      if (!step.open) return;
      setOpen(true);
      setArrivals((count) => count + 1);
      if (step.historyEntry)
        record.current?.(step.historyEntry.title, step.historyEntry.body, step.historyEntry.severity);
    },
    // The whole record is read, but only these fields decide whether the check runs.
    [alertActive, ready, id, grade, announcedAt, headline, actionMessage, targetAreas],
  );

  // The user may open it again after closing it, for whatever bulletin is shown.
  const show = useCallback(() => setOpen(true), []);
  const close = useCallback(() => setOpen(false), []);
  return { open, arrivals, show, close };
}

import { useCallback, useState } from "react";
import type { EarthquakeEvent } from "../model/records";
import { autoSelect, INITIAL_SELECTION, selectByUser } from "./autoSelection";

/**
 * The selected earthquake id. Auto-selection is applied while rendering, so
 * a new top record is never drawn with the old selection first.
 */
export function useAutoSelection(shown: readonly EarthquakeEvent[]): {
  selectedId: string | null;
  select: (id: string | null) => void;
} {
  const [state, setState] = useState(INITIAL_SELECTION);
  const next = autoSelect(shown, state);
  if (next !== state) setState(next);
  const select = useCallback((id: string | null) => setState((current) => selectByUser(current, id)), []);
  return { selectedId: next.selectedId, select };
}

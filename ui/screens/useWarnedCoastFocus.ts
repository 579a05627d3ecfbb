import { useCallback, useState } from "react";

interface CoastFocusState {
  /** The bulletin arrival this state belongs to. */
  arrivals: number;
  /** The newest earthquake when that bulletin arrived. */
  topId: string | null;
  released: boolean;
}

const NO_FOCUS: CoastFocusState = { arrivals: 0, topId: null, released: true };

/**
 * Whether the map should frame the warned coasts: from the arrival of a new
 * bulletin (`arrivals` counts them) until the user picks an earthquake
 * (`release`) or a newer earthquake takes the top of the list.
 */
export function useWarnedCoastFocus(arrivals: number, topId: string | null): { active: boolean; release: () => void } {
  const [state, setState] = useState(NO_FOCUS);
  let current = state;
  // Applied while rendering, so the map never draws the arrival with the old focus first.
  if (arrivals !== state.arrivals) current = { arrivals, topId, released: false };
  else if (!state.released && state.topId !== topId) current = { ...state, released: true };
  if (current !== state) setState(current);
  const release = useCallback(() => setState((shown) => (shown.released ? shown : { ...shown, released: true })), []);
  return { active: !current.released, release };
}

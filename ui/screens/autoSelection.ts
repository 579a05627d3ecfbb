// Which earthquake is selected: a record that arrives at the top of the list
// always takes the selection; a row the user picked keeps it until the next
// new top record, or until it leaves the list.

export interface SelectionState {
  selectedId: string | null;
  /** Id of the top record at the last auto-selection. */
  topId: string | null;
}

export const INITIAL_SELECTION: SelectionState = Object.freeze({ selectedId: null, topId: null });

/** The next state; the same object when nothing changes, so callers can compare by identity. */
export function autoSelect(shown: readonly { id: string }[], state: SelectionState): SelectionState {
  if (shown.length === 0) {
    return state.selectedId === null && state.topId === null ? state : INITIAL_SELECTION;
  }
  const topId = shown[0].id;
  const selectionGone = state.selectedId === null || !shown.some((event) => event.id === state.selectedId);
  if (state.topId !== topId || selectionGone) return { selectedId: topId, topId };
  return state;
}

/**
 * The user's pick; the remembered top stays, so only a new top record moves the selection.
 * Null gives the choice back to the auto-selection (the top record).
 */
export function selectByUser(state: SelectionState, id: string | null): SelectionState {
  return state.selectedId === id ? state : { ...state, selectedId: id };
}

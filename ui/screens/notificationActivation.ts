// What an activated desktop notification shows: the earthquake it announced
// when that is still in the list, the tsunami bulletin in force when it was
// that one's; anything else (an overseas event, a report gone from the list)
// only brings the window up, which the host has already done.

export type ActivationTarget = { kind: "earthquake"; id: string } | { kind: "tsunami" } | { kind: "none" };

export function activationTarget(
  eventId: string | null,
  earthquakes: readonly { id: string }[],
  tsunamiId: string | null,
): ActivationTarget {
  if (eventId === null) return { kind: "none" };
  if (earthquakes.some((event) => event.id === eventId)) return { kind: "earthquake", id: eventId };
  if (tsunamiId !== null && tsunamiId === eventId) return { kind: "tsunami" };
  return { kind: "none" };
}

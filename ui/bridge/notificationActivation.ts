// The host tells the page when the user activates one of its desktop
// notifications (after bringing the window to the front): page_host.js
// dispatches this event on window with detail {eventId}, the id the page sent
// with the notification, or null.

export const NOTIFICATION_ACTIVATED_EVENT = "tremora:notification-activated";

/** The activated notification's event id; null when it named none or the detail is malformed. */
export function activatedEventId(detail: unknown): string | null {
  if (detail === null || typeof detail !== "object") return null;
  const eventId = (detail as { eventId?: unknown }).eventId;
  return typeof eventId === "string" && eventId !== "" ? eventId : null;
}

/** Calls `listener` for every activation; returns the function that stops listening. */
export function onNotificationActivated(
  listener: (eventId: string | null) => void,
  target: EventTarget | undefined = globalThis.window,
): () => void {
  if (!target) return () => {};
  const handle = (event: Event) => listener(activatedEventId((event as CustomEvent<unknown>).detail));
  target.addEventListener(NOTIFICATION_ACTIVATED_EVENT, handle);
  return function stopListening() {
    target.removeEventListener(NOTIFICATION_ACTIVATED_EVENT, handle);
  };
}

// The page side of the panel's status item. The page decides what it says
// and shows (`updateStatusItem`); the host draws it, hides the window on
// close while a status item host is present, and hands back the menu's mute
// entries and the first hides as "tremora:<name>" events on window.

import { HostCommand, invokeHost } from "./host";

export const STATUS_ITEM_ACTION_EVENT = "tremora:status-item-action";
export const WINDOW_HIDDEN_EVENT = "tremora:window-hidden";

export type StatusItemIcon = "normal" | "offline" | "alert";
export type StatusItemAction = "mute" | "unmute";

export interface StatusItemView {
  /** The tooltip's title and text. */
  title: string;
  body: string;
  icon: StatusItemIcon;
  /** The menu then offers to resume instead of to mute. */
  muted: boolean;
  /** Closing the window hides it while a status item host is present. */
  hideOnClose: boolean;
}

/** Hands the host the item's new look; rejects when there is no host. */
export function updateStatusItem(view: StatusItemView): Promise<unknown> {
  return invokeHost(HostCommand.statusItemUpdate, { ...view });
}

/** The menu entry chosen; null when the detail is malformed. */
export function statusItemAction(detail: unknown): StatusItemAction | null {
  if (detail === null || typeof detail !== "object") return null;
  const action = (detail as { action?: unknown }).action;
  return action === "mute" || action === "unmute" ? action : null;
}

function listen(name: string, handle: (event: Event) => void, target: EventTarget | undefined): () => void {
  if (!target) return () => {};
  target.addEventListener(name, handle);
  return function stopListening() {
    target.removeEventListener(name, handle);
  };
}

/** Calls `listener` with every mute or unmute chosen from the item's menu. */
export function onStatusItemAction(
  listener: (action: StatusItemAction) => void,
  target: EventTarget | undefined = globalThis.window,
): () => void {
  return listen(
    STATUS_ITEM_ACTION_EVENT,
    (event) => {
      const action = statusItemAction((event as CustomEvent<unknown>).detail);
      if (action) listener(action);
    },
    target,
  );
}

/** Calls `listener` each time closing the window hid it. */
export function onWindowHidden(listener: () => void, target: EventTarget | undefined = globalThis.window): () => void {
  return listen(WINDOW_HIDDEN_EVENT, () => listener(), target);
}

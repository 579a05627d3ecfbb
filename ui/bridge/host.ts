// Page side of the command bridge. The native host defines `__TREMORA_HOST__`
// at document start; browser tests define a stand-in with the same shape.
// Every caller must tolerate its absence (a plain browser has no host).

export interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __TREMORA_HOST__?: HostBridge;
  }
}

/** Operation names the host allows; anything else is refused by the host. */
export const HostCommand = {
  appendTestLog: "append_test_log",
  startupTestScenario: "startup_test_scenario",
  windowSetSize: "window_set_size",
  windowSetMinSize: "window_set_min_size",
  notificationPermissionQuery: "notification_permission_query",
  notificationRequestPermission: "notification_request_permission",
  notificationNotify: "notification_notify",
  openUrl: "open_url",
  speechSynthesize: "speech_synthesize",
  statusItemUpdate: "status_item_update",
} as const;

export function hostBridge(): HostBridge | null {
  const bridge = globalThis.window?.__TREMORA_HOST__;
  return bridge && typeof bridge.invoke === "function" ? bridge : null;
}

export function hasHostBridge(): boolean {
  return hostBridge() !== null;
}

export class HostUnavailableError extends Error {
  constructor() {
    super("host bridge is not available");
    this.name = "HostUnavailableError";
  }
}

/** Calls a host command; rejects when the host is absent or refuses. */
export function invokeHost(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject(new HostUnavailableError());
  try {
    return Promise.resolve(bridge.invoke(command, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Logical-pixel window sizing of the page's own window. */
export function setWindowSize(width: number, height: number): Promise<unknown> {
  return invokeHost(HostCommand.windowSetSize, { width, height });
}

export function setWindowMinSize(width: number, height: number): Promise<unknown> {
  return invokeHost(HostCommand.windowSetMinSize, { width, height });
}

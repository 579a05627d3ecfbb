// The right-hand assist column: its stored collapse flag, the window sizes
// that go with each state, and the shell's state classes.

import { setWindowMinSize, setWindowSize } from "../bridge/host";
import type { CharacterStyle, DisplayMode } from "../settings/settings";
import { pageStorage, type KeyValueStorage } from "../settings/store";
import { writeDiagnostic } from "../logging/diagnosticLog";

export const COLLAPSE_STORAGE_KEY = "tremora.ui.rightAssistPanelCollapsed";

interface WindowSize {
  width: number;
  height: number;
}

export interface AssistWindowSizes {
  minimum: WindowSize;
  size: WindowSize;
}

export const EXPANDED_WINDOW: Readonly<AssistWindowSizes> = Object.freeze({
  minimum: { width: 1280, height: 800 },
  size: { width: 1480, height: 920 },
});

export const COLLAPSED_WINDOW: Readonly<AssistWindowSizes> = Object.freeze({
  minimum: { width: 720, height: 760 },
  size: { width: 760, height: 920 },
});

export function assistWindowSizes(collapsed: boolean): Readonly<AssistWindowSizes> {
  return collapsed ? COLLAPSED_WINDOW : EXPANDED_WINDOW;
}

/** Only the exact text "true" collapses; anything else, or a storage failure, starts shown. */
export function readCollapsedFlag(storage: KeyValueStorage | null = pageStorage()): boolean {
  try {
    return storage?.getItem(COLLAPSE_STORAGE_KEY) === "true";
  } catch {
    return false;
  }
}

export function storeCollapsedFlag(collapsed: boolean, storage: KeyValueStorage | null = pageStorage()): void {
  try {
    storage?.setItem(COLLAPSE_STORAGE_KEY, collapsed ? "true" : "false");
  } catch {
    // The layout still switches; it just starts shown next time.
  }
}

export interface WindowSizeHost {
  setMinSize(width: number, height: number): Promise<unknown>;
  setSize(width: number, height: number): Promise<unknown>;
}

const pageHost: WindowSizeHost = { setMinSize: setWindowMinSize, setSize: setWindowSize };

/**
 * Sends the window sizes of each collapse change to the host, one call at a
 * time: the minimum goes first so that the new size is accepted, and a later
 * change waits for the calls of an earlier one, so the window always ends in
 * the last state asked for.
 */
export class AssistWindowSizer {
  private queue: Promise<void> = Promise.resolve();

  constructor(private readonly host: WindowSizeHost = pageHost) {}

  apply(collapsed: boolean): Promise<void> {
    const { minimum, size } = assistWindowSizes(collapsed);
    this.queue = this.queue
      .then(() => this.call(() => this.host.setMinSize(minimum.width, minimum.height)))
      .then(() => this.call(() => this.host.setSize(size.width, size.height)));
    return this.queue;
  }

  private async call(operation: () => Promise<unknown>): Promise<void> {
    try {
      await operation();
    } catch (error) {
      writeDiagnostic("warn", "[layout]", { message: "failed to update assist panel window size", error });
    }
  }
}

export interface ShellState {
  displayMode: DisplayMode;
  characterStyle: CharacterStyle;
  assistCollapsed: boolean;
  magnitudeFlashing: boolean;
}

/** The state classes every panel's style rules key on. */
export function shellClassName(state: ShellState): string {
  return [
    "app-shell",
    ...(state.displayMode === "character" ? ["app-shell--character", "character-mode"] : ["app-shell--normal"]),
    `character-style-${state.characterStyle}`,
    state.assistCollapsed ? "is-assist-collapsed-shell" : "",
    state.magnitudeFlashing ? "is-magnitude-alert-flashing" : "",
  ]
    .filter(Boolean)
    .join(" ");
}

import { describe, expect, it, vi } from "vitest";
import { STATUS_ITEM_ACTION_EVENT, onStatusItemAction, statusItemAction } from "./statusItem";

describe("the status item's menu events", () => {
  it.each<[unknown, string | null]>([
    [{ action: "mute" }, "mute"],
    [{ action: "unmute" }, "unmute"],
    [{ action: "quit" }, null],
    [{}, null],
    [null, null],
    ["mute", null],
  ])("detail %j reads as %s", (detail, action) => {
    expect(statusItemAction(detail)).toBe(action);
  });

  it("hands the listener well-formed actions until it stops listening", () => {
    const target = new EventTarget();
    const listener = vi.fn();
    const stop = onStatusItemAction(listener, target);
    target.dispatchEvent(new CustomEvent(STATUS_ITEM_ACTION_EVENT, { detail: { action: "mute" } }));
    target.dispatchEvent(new CustomEvent(STATUS_ITEM_ACTION_EVENT, { detail: { action: "bogus" } }));
    stop();
    target.dispatchEvent(new CustomEvent(STATUS_ITEM_ACTION_EVENT, { detail: { action: "unmute" } }));
    expect(listener.mock.calls).toEqual([["mute"]]);
  });
});

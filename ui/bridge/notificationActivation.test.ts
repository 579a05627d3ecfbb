import { describe, expect, it, vi } from "vitest";
import { activatedEventId, NOTIFICATION_ACTIVATED_EVENT, onNotificationActivated } from "./notificationActivation";

describe("activatedEventId", () => {
  it.each<[string, unknown, string | null]>([
    ["an id", { eventId: "quake-1" }, "quake-1"],
    ["null", { eventId: null }, null],
    ["empty", { eventId: "" }, null],
    ["not text", { eventId: 7 }, null],
    ["no detail", null, null],
    ["a bare string", "quake-1", null],
  ])("%s", (_, detail, expected) => {
    expect(activatedEventId(detail)).toBe(expected);
  });
});

describe("onNotificationActivated", () => {
  it("hears each activation until stopped", () => {
    const target = new EventTarget();
    const heard = vi.fn();
    const stop = onNotificationActivated(heard, target);
    target.dispatchEvent(new CustomEvent(NOTIFICATION_ACTIVATED_EVENT, { detail: { eventId: "quake-1" } }));
    target.dispatchEvent(new CustomEvent(NOTIFICATION_ACTIVATED_EVENT, { detail: { eventId: null } }));
    stop();
    target.dispatchEvent(new CustomEvent(NOTIFICATION_ACTIVATED_EVENT, { detail: { eventId: "quake-2" } }));
    expect(heard.mock.calls).toEqual([["quake-1"], [null]]);
  });
});

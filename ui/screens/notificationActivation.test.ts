import { describe, expect, it } from "vitest";
import { activationTarget, type ActivationTarget } from "./notificationActivation";

describe("activationTarget", () => {
  const listed = [{ id: "quake-new" }, { id: "quake-old" }];
  it.each<[string, string | null, string | null, ActivationTarget]>([
    ["a listed earthquake, not the top one", "quake-old", "tsunami-1", { kind: "earthquake", id: "quake-old" }],
    ["the tsunami bulletin in force", "tsunami-1", "tsunami-1", { kind: "tsunami" }],
    ["an earthquake gone from the list", "quake-gone", "tsunami-1", { kind: "none" }],
    ["a bulletin replaced since", "tsunami-0", "tsunami-1", { kind: "none" }],
    ["no bulletin at all", "tsunami-1", null, { kind: "none" }],
    ["a notification that named no event", null, null, { kind: "none" }],
  ])("%s", (_, eventId, tsunamiId, expected) => {
    expect(activationTarget(eventId, listed, tsunamiId)).toEqual(expected);
  });
});

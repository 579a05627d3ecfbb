import { describe, expect, it } from "vitest";
import type { Severity } from "../model/records";
import { isMuted, MUTE_DURATION_MS, muteWithholds } from "./alertMute";

const NOW = Date.parse("2026-06-08T00:00:00Z");

describe("the mute", () => {
  // Tsunami warnings and shaking of 5- and above come as "danger"/"critical": they must never wait.
  it.each<[Severity, boolean]>([
    ["none", true],
    ["info", true],
    ["advisory", true],
    ["warning", true],
    ["danger", false],
    ["critical", false],
    ["emergency", false],
  ])("while on, withholds %s: %s", (severity, withheld) => {
    expect(muteWithholds(severity, NOW + MUTE_DURATION_MS, NOW)).toBe(withheld);
  });

  it.each<[string, number | null, boolean]>([
    ["no mute", null, false],
    ["one that ends later", NOW + 1, true],
    ["one ending now", NOW, false],
    ["one that ended", NOW - 1, false],
  ])("%s: muted %s", (_, until, muted) => {
    expect(isMuted(until, NOW)).toBe(muted);
    expect(muteWithholds("info", until, NOW)).toBe(muted);
  });
});

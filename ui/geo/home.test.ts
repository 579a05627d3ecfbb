import { describe, expect, it } from "vitest";
import { buildHomeLocation } from "./home";

describe("buildHomeLocation", () => {
  it("trims the texts and names a blank label Home", () => {
    expect(buildHomeLocation("   ", "", " 35.681236 ", "139.767125")).toEqual({
      id: "user-home",
      label: "Home",
      address: null,
      latitude: 35.681236,
      longitude: 139.767125,
    });
    expect(buildHomeLocation(" 自宅 ", " 東京都千代田区 ", "-0.5", "1e2")).toEqual({
      id: "user-home",
      label: "自宅",
      address: "東京都千代田区",
      latitude: -0.5,
      longitude: 100,
    });
  });

  it.each([
    ["90", "180", true],
    ["-90", "-180", true],
    ["+35.5", "139.", true],
    ["90.000001", "139", false],
    ["35", "180.5", false],
    ["", "139", false],
    ["35", "   ", false],
    ["東京", "139", false],
    ["35.6abc", "139", false],
    ["0x10", "139", false],
    ["Infinity", "139", false],
    ["35 139", "139", false],
  ])("latitude %j, longitude %j accepted: %s", (latitude, longitude, accepted) => {
    expect(buildHomeLocation("", "", latitude, longitude) !== null).toBe(accepted);
  });
});

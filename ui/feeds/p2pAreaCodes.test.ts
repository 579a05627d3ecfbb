import { describe, expect, it } from "vitest";
import { P2PAreaCodeTable, findP2PAreaCode } from "./p2pAreaCodes";

describe("area-code table", () => {
  it("holds 140 distinct codes, only the special ones without a prefecture or point", () => {
    expect(P2PAreaCodeTable).toHaveLength(140);
    expect(new Set(P2PAreaCodeTable.map((row) => row.code)).size).toBe(140);
    const special = P2PAreaCodeTable.filter((row) => row.prefecture === "");
    expect(special.map((row) => [row.code, row.name, row.latitude, row.longitude])).toEqual([
      [900, "地域未設定", null, null],
      [901, "地域不明", null, null],
      [905, "日本以外", null, null],
    ]);
  });

  it("puts every other point inside Japan, latitude first", () => {
    for (const row of P2PAreaCodeTable.filter((r) => r.prefecture !== "")) {
      expect(row.latitude, row.name).toBeGreaterThan(24);
      expect(row.latitude, row.name).toBeLessThan(46);
      expect(row.longitude, row.name).toBeGreaterThan(122);
      expect(row.longitude, row.name).toBeLessThan(146);
    }
  });

  it("looks codes up exactly", () => {
    expect(findP2PAreaCode(250)).toEqual({
      code: 250,
      name: "東京",
      prefecture: "東京",
      latitude: 35.699,
      longitude: 139.502,
    });
    expect(findP2PAreaCode(710)?.name).toBe("沖縄大東島");
    expect(findP2PAreaCode(251)).toBeNull();
    expect(findP2PAreaCode(null)).toBeNull();
  });
});

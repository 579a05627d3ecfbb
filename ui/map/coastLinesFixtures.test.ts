// Recorded tsunami bulletins, through the feed's normaliser, onto the map's coast lines.
import { describe, expect, it } from "vitest";
import { readJsonFixture } from "../../tests/fixtures/fixtures.mjs";
import { normalizeTsunamiItems } from "../feeds/tsunamiNormalize";
import { tsunamiCoastLines } from "./coastLines";

const items = readJsonFixture<{ id: string }[]>("p2pquake", "p2pquake-552-tsunami-4items.json");
const NOW_MS = Date.parse("2026-06-08T00:00:00Z");

describe("recorded 552 bulletins on the map", () => {
  it.each([
    [
      // 2016-11-22 Fukushima: 千葉県内房 finds the Chiba coast through its prefecture name.
      "5d615d7cb94edb2ab8d60a0e",
      "fukushima:tsunami_warning aomori-pacific:tsunami_advisory iwate:tsunami_advisory miyagi:tsunami_advisory " +
        "ibaraki:tsunami_advisory chiba-pacific:tsunami_advisory izu-islands:tsunami_advisory",
    ],
    ["5d090bbe02add629bb6fbd3a", ""], // cancelled
    ["65342a3be076e89cc7e462e5", "izu-islands:tsunami_advisory"],
    // 小笠原諸島 has no drawn coast of its own; the other areas still draw.
    ["65342d2be076e89cc7e462fe", "izu-islands:tsunami_advisory kochi:tsunami_advisory"],
  ])("%s draws %j", (id, expected) => {
    const item = items.find((candidate) => candidate.id === id);
    const lines = tsunamiCoastLines(normalizeTsunamiItems([item], NOW_MS), null, false);
    expect(lines.map((line) => `${line.id}:${line.grade}`).join(" ")).toBe(expected);
  });
});

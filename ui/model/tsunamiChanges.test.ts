import { describe, expect, it } from "vitest";
import { tsunamiArea, tsunamiBulletin } from "../../tests/support/mapFixtures";
import type { TsunamiGrade, TsunamiStatus } from "./records";
import { tsunamiEscalation } from "./tsunamiChanges";

const bulletin = (grade: TsunamiGrade, coasts: [string, TsunamiGrade][]): TsunamiStatus =>
  tsunamiBulletin(
    grade,
    coasts.map(([name, areaGrade]) => tsunamiArea(name, areaGrade)),
    { id: `ts-${coasts.length}` },
  );

const warning = bulletin("tsunami_warning", [
  ["福島県", "tsunami_warning"],
  ["宮城県", "tsunami_advisory"],
]);

describe("tsunamiEscalation", () => {
  it.each<[string, TsunamiStatus | null, TsunamiStatus, string[] | null]>([
    [
      "the first bulletin raises every coast",
      null,
      warning,
      ["福島県:none>tsunami_warning", "宮城県:none>tsunami_advisory"],
    ],
    ["the same grades on the same coasts raise nothing", warning, { ...warning, id: "re-issued" }, null],
    [
      "a lowered coast beside an added one: only the added",
      warning,
      bulletin("tsunami_advisory", [
        ["福島県", "tsunami_advisory"],
        ["宮城県", "tsunami_advisory"],
        ["岩手県", "tsunami_advisory"],
      ]),
      ["岩手県:none>tsunami_advisory"],
    ],
    [
      "a coast only lowered raises nothing",
      warning,
      bulletin("tsunami_advisory", [["福島県", "tsunami_advisory"]]),
      null,
    ],
    ["a bulletin not in force raises nothing", null, bulletin("cleared", [["福島県", "cleared"]]), null],
    [
      "after a cleared bulletin the same coasts are raised again",
      bulletin("cleared", [["福島県", "cleared"]]),
      bulletin("tsunami_advisory", [["福島県", "tsunami_advisory"]]),
      ["福島県:none>tsunami_advisory"],
    ],
  ])("%s", (_name, previous, current, expected) => {
    const changes = tsunamiEscalation(previous, current)?.changes ?? null;
    expect(changes?.map(({ areaName, from, to }) => `${areaName}:${from}>${to}`) ?? null).toEqual(expected);
  });
});

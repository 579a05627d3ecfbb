import { describe, expect, it } from "vitest";
import { autoSelect, INITIAL_SELECTION, selectByUser, type SelectionState } from "./autoSelection";

const list = (...ids: string[]) => ids.map((id) => ({ id }));

describe("autoSelect", () => {
  it.each<[string, string[], SelectionState, SelectionState]>([
    ["empty list clears the selection and the remembered top", [], { selectedId: "a", topId: "a" }, INITIAL_SELECTION],
    ["first list selects its top", ["a", "b"], INITIAL_SELECTION, { selectedId: "a", topId: "a" }],
    [
      "a new top record takes the user's pick",
      ["n", "a", "b", "c"],
      { selectedId: "c", topId: "a" },
      { selectedId: "n", topId: "n" },
    ],
    [
      "a pick that left the list goes back to the top",
      ["a", "b"],
      { selectedId: "c", topId: "a" },
      { selectedId: "a", topId: "a" },
    ],
  ])("%s", (_name, ids, state, expected) => {
    expect(autoSelect(list(...ids), state)).toEqual(expected);
  });

  it("keeps the user's pick (same object) while the top record stays", () => {
    const picked = selectByUser(autoSelect(list("a", "b", "c"), INITIAL_SELECTION), "c");
    expect(picked).toEqual({ selectedId: "c", topId: "a" });
    // An unrelated update below the top: b changed, d arrived at the end.
    expect(autoSelect(list("a", "b2", "c", "d"), picked)).toBe(picked);
  });

  it("returns the same object when nothing changes, so a render-time update settles", () => {
    const state = autoSelect(list("a"), INITIAL_SELECTION);
    expect(autoSelect(list("a"), state)).toBe(state);
    expect(autoSelect([], INITIAL_SELECTION)).toBe(INITIAL_SELECTION);
    expect(selectByUser(state, "a")).toBe(state);
  });
});

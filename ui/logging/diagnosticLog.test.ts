import { afterEach, describe, expect, it, vi } from "vitest";
import { diagnosticLine, writeDiagnostic } from "./diagnosticLog";

afterEach(() => vi.restoreAllMocks());

const cyclic: Record<string, unknown> = { stage: "x" };
cyclic.self = cyclic;

describe("diagnostic records", () => {
  it.each([
    [
      "a flat record",
      { stage: "delivered", eventId: "a", count: 2, gone: null },
      { stage: "delivered", eventId: "a", count: 2, gone: null },
    ],
    ["text with line breaks stays on its line", { message: "一行目\n二行目\r\n" }, { message: "一行目\n二行目\r\n" }],
    [
      "nested records and lists",
      { latest: { place: "石川県能登地方", clips: ["a", "b"] } },
      { latest: { place: "石川県能登地方", clips: ["a", "b"] } },
    ],
    ["an error keeps its text", { error: new TypeError("failed to fetch") }, { error: "TypeError: failed to fetch" }],
    ["undefined fields are left out", { a: undefined, b: 1 }, { b: 1 }],
    ["a bigint is written as text", { size: 10n }, { size: "10" }],
  ])("%s: the tag, then one line of JSON", (_, record, written) => {
    const line = diagnosticLine("[notification]", record);
    expect(line).not.toMatch(/[\n\r]/);
    expect(line.startsWith("[notification] {")).toBe(true);
    expect(JSON.parse(line.slice("[notification] ".length))).toEqual(written);
  });

  it("writes a record it cannot serialise as a line saying so, without throwing", () => {
    const line = diagnosticLine("[realtime]", cyclic);
    expect(line).not.toMatch(/\n/);
    expect(JSON.parse(line.slice("[realtime] ".length))).toEqual({
      unserialisable: expect.stringMatching(/circular/i),
    });
  });

  it("writes one string at the record's level", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    writeDiagnostic("warn", "[geocoding]", { message: "Nominatim returned 503" });
    expect(warn.mock.calls).toEqual([['[geocoding] {"message":"Nominatim returned 503"}']]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readStartupTestScenario, testLogLine, writeTestLogRecord } from "./testLog";
import { consoleRecords } from "../../tests/support/consoleRecords";

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

function installHost(invoke: Invoke | null) {
  const window = invoke ? { __TREMORA_HOST__: { invoke } } : {};
  vi.stubGlobal("window", window);
}

describe("test-log wrappers", () => {
  beforeEach(() => vi.spyOn(console, "warn").mockImplementation(() => {}));
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("puts loggedAt first, keeps nulls and drops absent fields", () => {
    const line = testLogLine(
      { scenario: "s", step: "x", value: null, missing: undefined },
      Date.UTC(2026, 0, 2, 3, 4, 5, 6),
    );
    expect(line).toBe('{"loggedAt":"2026-01-02T03:04:05.006Z","scenario":"s","step":"x","value":null}');
    expect(line).not.toContain("\n");
  });

  it("sends the line through append_test_log", async () => {
    const invoke = vi.fn<Invoke>().mockResolvedValue(null);
    installHost(invoke);
    writeTestLogRecord({ scenario: "realtime-route", step: "a" });
    expect(invoke).toHaveBeenCalledWith("append_test_log", {
      line: expect.stringMatching(/^\{"loggedAt":"[^"]+Z","scenario"/),
    });
  });

  it("warns when the host rejects or is absent", async () => {
    installHost(() => Promise.reject(new Error("Is a directory (os error 21)")));
    writeTestLogRecord({ step: "a" });
    installHost(null);
    writeTestLogRecord({ step: "b" });
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalledTimes(2));
    expect(consoleRecords(vi.mocked(console.warn)).map(([tag, { message }]) => `${tag} ${String(message)}`)).toEqual([
      "[startup-test] failed to write test log",
      "[startup-test] failed to write test log",
    ]);
  });

  it("reads the scenario, or null without a host or on rejection", async () => {
    installHost(async (command) => (command === "startup_test_scenario" ? "realtime-route" : null));
    expect(await readStartupTestScenario()).toBe("realtime-route");
    installHost(() => Promise.reject(new Error("boom")));
    expect(await readStartupTestScenario()).toBeNull();
    installHost(null);
    expect(await readStartupTestScenario()).toBeNull();
  });
});

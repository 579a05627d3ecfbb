import { HostCommand, invokeHost } from "../bridge/host";
import { utcStamp } from "../model/records";
import { writeDiagnostic } from "./diagnosticLog";

/** The startup scenario named by the host's environment, or null (no host, rejection). */
export async function readStartupTestScenario(): Promise<string | null> {
  try {
    const value = await invokeHost(HostCommand.startupTestScenario);
    return typeof value === "string" ? value : null;
  } catch {
    return null;
  }
}

/** Builds one JSON Lines line: `loggedAt` first, then the record's own keys in order. */
export function testLogLine(record: Record<string, unknown>, now: number = Date.now()): string {
  // JSON.stringify drops undefined fields and keeps nulls, as the log wants.
  return JSON.stringify({ loggedAt: utcStamp(now), ...record });
}

/** Fire-and-forget append to the test log; never throws, only warns. */
export function writeTestLogRecord(record: Record<string, unknown>): void {
  let line: string;
  try {
    line = testLogLine(record);
  } catch (error) {
    writeDiagnostic("warn", "[startup-test]", { message: "failed to write test log", error });
    return;
  }
  invokeHost(HostCommand.appendTestLog, { line }).catch((error: unknown) => {
    writeDiagnostic("warn", "[startup-test]", { message: "failed to write test log", error });
  });
}

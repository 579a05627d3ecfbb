// The realtime records: the tagged diagnostic lines of the earthquake path,
// and the optional observer hook that tests install on the global object.
// Callers build the records; this sink knows nothing of feeds or alerts.

import { writeDiagnostic, type DiagnosticLevel, type DiagnosticRecord } from "./diagnosticLog";

export type RealtimeLogRecord = Record<string, unknown>;
export type RealtimeLogHook = (record: RealtimeLogRecord) => void;

declare global {
  // Installed and replaced by test scenarios; absent in normal use.
  var __TREMORA_REALTIME_LOG__: RealtimeLogHook | undefined;
}

export const REALTIME_TAG = "[realtime]";
export const RAW_CODE_TAG = "[p2pquake-ws-raw-code]";
export const EARTHQUAKE_FEED_TAG = "[earthquake-feed]";

/** Passes a record to the observer hook when one is installed. */
export function passToRealtimeLogHook(record: RealtimeLogRecord): void {
  const hook = globalThis.__TREMORA_REALTIME_LOG__;
  if (typeof hook !== "function") return;
  try {
    hook(record);
  } catch (error) {
    // An observer must never cost the item it observes.
    writeDiagnostic("warn", REALTIME_TAG, { stage: "hook-failed", error });
  }
}

/** Writes a record under the realtime tag and hands it to the hook. */
export function writeRealtimeRecord(record: RealtimeLogRecord): void {
  writeDiagnostic("info", REALTIME_TAG, record);
  passToRealtimeLogHook(record);
}

/** Writes a raw-code record and hands it to the hook. */
export function writeRawCodeRecord(record: RealtimeLogRecord): void {
  writeDiagnostic("info", RAW_CODE_TAG, record);
  passToRealtimeLogHook(record);
}

/** "[earthquake-feed]" record; diagnostic log only, never the hook. */
export function writeEarthquakeFeedRecord(level: DiagnosticLevel, record: DiagnosticRecord): void {
  writeDiagnostic(level, EARTHQUAKE_FEED_TAG, record);
}

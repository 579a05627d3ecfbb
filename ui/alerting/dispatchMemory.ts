// The dispatched keys that must outlive the page: a page reloaded after a
// crash, or the application restarted, would otherwise announce again the next
// serial of an EEW it has just announced. Only keys still inside their
// freshness limit are worth keeping: past it the controller would not announce
// the event anyway. Whatever the store holds is read tolerantly; a stored value
// this version cannot read counts as nothing remembered.

import { pageStorage, type KeyValueStorage } from "../settings/store";
import { DOMESTIC_FRESHNESS_MS, WORLD_FRESHNESS_MS } from "./alertJudgment";
import type { NotificationKind } from "./notificationCandidate";
import { writeDiagnostic } from "../logging/diagnosticLog";

export const DISPATCHED_STORAGE_KEY = "tremora:dispatched";
const VERSION = 1;
// Far more than an hour of a storm dispatches; the oldest go first.
export const DISPATCHED_KEPT = 500;

/** How long a dispatched key of this kind can still matter. */
export function dispatchedKeyLifetimeMs(kind: NotificationKind): number {
  return kind === "earthquake" || kind === "vibration" ? DOMESTIC_FRESHNESS_MS : WORLD_FRESHNESS_MS;
}

interface StoredKey {
  key: string;
  /** Forgotten after this instant (ms). */
  until: number;
}

function readStored(text: string | null, nowMs: number): StoredKey[] {
  if (text === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (typeof value !== "object" || value === null) return [];
  const { version, keys } = value as { version?: unknown; keys?: unknown };
  if (version !== VERSION || !Array.isArray(keys)) return [];
  const kept: StoredKey[] = [];
  for (const entry of keys) {
    if (!Array.isArray(entry)) continue;
    const [key, until] = entry as unknown[];
    if (typeof key !== "string" || key === "" || typeof until !== "number" || !Number.isFinite(until)) continue;
    if (until > nowMs) kept.push({ key, until });
  }
  return kept.slice(-DISPATCHED_KEPT);
}

export class DispatchMemory {
  private readonly storage: KeyValueStorage | null;
  private entries: StoredKey[] = [];

  /** Defaults to the page's localStorage; null keeps nothing across pages. */
  constructor(storage?: KeyValueStorage | null) {
    this.storage = storage === undefined ? pageStorage() : storage;
  }

  /** The keys a previous page dispatched that still matter now. */
  load(nowMs: number): string[] {
    try {
      this.entries = readStored(this.storage?.getItem(DISPATCHED_STORAGE_KEY) ?? null, nowMs);
    } catch {
      // A store that refuses access remembers nothing; announcing still works.
      this.entries = [];
    }
    return this.entries.map((entry) => entry.key);
  }

  /** Keeps the newly dispatched keys, each for its kind's lifetime, and drops what expired. */
  remember(dispatched: readonly { key: string; kind: NotificationKind }[], nowMs: number): void {
    if (!this.storage || dispatched.length === 0) return;
    const added = new Set(dispatched.map((entry) => entry.key));
    this.entries = [
      ...this.entries.filter((entry) => entry.until > nowMs && !added.has(entry.key)),
      ...dispatched.map(({ key, kind }) => ({ key, until: nowMs + dispatchedKeyLifetimeMs(kind) })),
    ].slice(-DISPATCHED_KEPT);
    try {
      this.storage.setItem(
        DISPATCHED_STORAGE_KEY,
        JSON.stringify({ version: VERSION, keys: this.entries.map((entry) => [entry.key, entry.until]) }),
      );
    } catch (error) {
      writeDiagnostic("warn", "[notification]", { stage: "dispatched-keys-not-stored", error });
    }
  }
}
